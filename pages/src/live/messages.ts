// Interface texts of the live director, in both interface languages.
import { defineMessages } from '@/shell/messages'

const zhCn = {
  pleaseLogin: '请先登录',
  noLivePermission: '您没有开播权限，暂无可用场景',
  directorInitFailed: '导播台初始化失败，请重试',
  liveRunningTitle: '检测到正在运行的直播',
  liveRunningBody: '您当前账号下已有正在运行的直播界面，请先退出后再开播。',
  liveRunningCancel: '取消',
  forceExitLive: '强制退出',
  forceExitLiveDone: '已强制退出，请重新点击开播',
  forceExitLiveFailed: '强制退出失败，请稍后重试',
  pcCertRequiredTitle: '电脑端开播需先认证',
  pcCertRequiredBody:
    '电脑端开播仅对已认证用户开放（自媒体 / 专业自媒体 / 机构认证均可），请在手机端完成认证后再使用。',
  pcCertRequiredConfirm: '知道了',
  liveSeatLostTitle: '直播已中断',
  liveSeatLostBody: '本账号的直播已在其他直播界面继续，当前导播台将退出。',
  liveSeatLostConfirm: '知道了',
}

const en = {
  pleaseLogin: 'Please sign in first',
  noLivePermission: 'No live permission: no available scenes',
  directorInitFailed: 'Failed to initialize director, please retry',
  liveRunningTitle: 'A live view is already running',
  liveRunningBody: 'A live view is running under your account. Please exit it before starting a new one.',
  liveRunningCancel: 'Cancel',
  forceExitLive: 'Force Exit',
  forceExitLiveDone: 'Force exit succeeded, please click Start Live again',
  forceExitLiveFailed: 'Force exit failed, please retry later',
  pcCertRequiredTitle: 'Certification required for PC live',
  pcCertRequiredBody:
    'PC live is only available to certified accounts (media, pro media or organization). Please complete certification in the mobile app first.',
  pcCertRequiredConfirm: 'OK',
  liveSeatLostTitle: 'Live interrupted',
  liveSeatLostBody: "This account's live session continued in another view. The current director will exit.",
  liveSeatLostConfirm: 'OK',
}

export const liveMessages = defineMessages('live', zhCn, en)

export default liveMessages
