// Texts of the update window, in both languages.
import { defineMessages } from '@/shell/messages'

export default defineMessages(
  'updater',
  {
    title: '发现新版本',
    currentVersion: '当前版本：',
    newVersion: '更新版本：',
    releaseDate: '发布日期：',
    later: '稍后更新',
    updateNow: '立即更新',
    downloading: '下载中',
    downloaded: '下载完成等待安装',
    installLater: '稍后安装',
    restartInstall: '重启应用完成安装({seconds}s)',
    downloadFailed: '下载失败，请重试',
  },
  {
    title: 'New version available',
    currentVersion: 'Current version: ',
    newVersion: 'New version: ',
    releaseDate: 'Release date: ',
    later: 'Later',
    updateNow: 'Update now',
    downloading: 'Downloading',
    downloaded: 'Download complete, waiting to install',
    installLater: 'Install later',
    restartInstall: 'Restart & install ({seconds}s)',
    downloadFailed: 'Download failed, please retry',
  },
)
