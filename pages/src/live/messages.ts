// Interface texts of the live director, in both interface languages.
import { defineMessages } from '@/shell/messages'

const zhCn = {
  pleaseLogin: '请先登录',
  noLivePermission: '您没有开播权限，暂无可用场景',
  proPermissionNotRead: '专业机位权限未能读取，导播台未更改；重新开播可再次读取',
  directorInitFailed: '导播台初始化失败，请重试',
  consoleExitedDuringStart: '导播台已退出，直播未开始',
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
  console: {
    streamError: '直播流拉流失败',
    imageSceneMissing: '图片素材上传失败：当前场景未同步到服务器',
    imageEmpty: '图片素材上传失败：文件内容为空',
    imageNoAddress: '图片上传失败：服务器未返回文件地址',
    imageFailed: '图片上传失败，请检查网络或重试',
    switchOutputFailed: '切换场景未能同步到云端，云端仍为原场景，请重新切换',
    switchEditingFailed: '切换编辑场景未能同步到云端，请重新切换',
  },
  shortcut: {
    noMatch: '导播台尚未同步赛程，技术统计快捷键不可用',
    nothingToUndo: '暂无可撤销的记录',
    notStarted: '比赛尚未开始，请先进入首阶段开始比赛',
    notConfigured: '当前运动项目未配置该统计项',
    failed: '技术统计记录失败，请重试',
  },
  sources: {
    targetHostMissing: '请先在设置 → 直播中选择目标主机',
    directPushFailed: '远程主机直连推流启动失败，请检查网络或改用云端中继',
    relayPushFailed: '远程主机推流启动失败，请稍后重试',
    plazaCameraMissing: '直播广场未挂载机位：请在设置 → 直播 → 直播广场中选择赛事与机位',
    plazaPushFailed: '直播广场推流启动失败，请稍后重试',
    platformUnsupported: '该直播平台类型暂不支持',
    natSymmetric:
      '机位 {camera} 当前网络为对称型 NAT（symmetric），P2P 打洞大概率失败。建议调整网络（如切换到移动热点/路由器开启端口映射）后再推流。',
    natOpen: '机位 {camera} 网络可打洞（非对称 NAT），正在建立直连…',
    mountEventsFailed: '获取可挂载的广场赛事失败，请检查网络或登录状态',
    mountCamerasFailed: '获取机位列表失败，请稍后重试',
    mountCameraAddFailed: '新增机位失败，请检查机位名称是否重复',
    mountCameraAddNotDone: '新增机位未能完成，请稍后重试',
    plazaRelayUnpaid: '广场机位 {camera} 转播费未支付，暂不拉流',
    plazaRelayFailed: '广场机位 {camera} 拉流失败，请重试',
  },
}

const en = {
  pleaseLogin: 'Please sign in first',
  noLivePermission: 'No live permission: no available scenes',
  proPermissionNotRead: 'The pro camera permission could not be read and the console was left as it was; start the broadcast again to read it again',
  directorInitFailed: 'Failed to initialize director, please retry',
  consoleExitedDuringStart: 'The director console exited; the broadcast did not start',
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
  console: {
    streamError: 'The live stream could not be pulled',
    imageSceneMissing: 'Image upload failed: the current scene is not synced to the server yet',
    imageEmpty: 'Image upload failed: the file is empty',
    imageNoAddress: 'Image upload failed: the server returned no file address',
    imageFailed: 'Image upload failed. Check the network and try again',
    switchOutputFailed: 'The scene switch did not reach the cloud, which still has the previous scene. Switch again',
    switchEditingFailed: 'The editing scene switch did not reach the cloud. Switch again',
  },
  shortcut: {
    noMatch: 'The director has no match yet: statistics shortcuts are unavailable',
    nothingToUndo: 'Nothing to undo',
    notStarted: 'The match has not started: enter the first period to start it',
    notConfigured: 'This statistic is not set up for the current sport',
    failed: 'Could not record the statistic, please retry',
  },
  sources: {
    targetHostMissing: 'Choose a target host first in Settings → Live',
    directPushFailed: 'Direct push to the remote host failed to start. Check the network or use the cloud relay',
    relayPushFailed: 'Push to the remote host failed to start, please retry later',
    plazaCameraMissing: 'No live plaza camera mounted: choose an event and a camera in Settings → Live → Live plaza',
    plazaPushFailed: 'Live plaza push failed to start, please retry later',
    platformUnsupported: 'This live platform type is not supported yet',
    natSymmetric:
      'Camera {camera} is behind a symmetric NAT, so P2P hole punching will most likely fail. Change the network (for example a mobile hotspot, or port forwarding on the router) before pushing.',
    natOpen: 'Camera {camera} can be reached (non-symmetric NAT), connecting directly…',
    mountEventsFailed: 'Failed to load the plaza events you can mount to. Check the network or your sign-in',
    mountCamerasFailed: 'Failed to load the camera list, please retry later',
    mountCameraAddFailed: 'Failed to add the camera. Check whether the camera name is already taken',
    mountCameraAddNotDone: 'Adding the camera did not complete, please try again later',
    plazaRelayUnpaid: 'Plaza camera {camera}: relay fee not paid, not pulling',
    plazaRelayFailed: 'Plaza camera {camera} failed to pull, please retry',
  },
}

export const liveMessages = defineMessages('live', zhCn, en)

export default liveMessages
