// Texts of the camera-position window, in both languages. Camera and group names the store builds
// ("机位{id}", "（直播中）", "广场赛事") are data the live director hands on as well and stay with the store;
// the window shows them in the interface language.
import { defineMessages } from '@/shell/messages'

export default defineMessages(
  'cameras',
  {
    title: '机位管理',
    filter: { all: ' 全部 ', remote: ' 远控 ', market: ' 广场 ' },
    tag: { remote: ' 远控 ', market: ' 广场 ' },
    unknownOwner: '未知用户',
    empty: ' 暂无机位 ',
    remoteFailed: '获取机位列表失败',
    plazaFailed: '获取广场赛事列表失败',
    remoteNotRead: '机位列表未能读取',
    plazaNotRead: '广场机位未能读取',
    defaultName: '机位{id}',
    living: '{name}（直播中）',
    plazaGroup: '广场赛事',
  },
  {
    title: 'Camera positions',
    filter: { all: 'All', remote: 'Remote', market: 'Event square' },
    tag: { remote: 'Remote', market: 'Square' },
    unknownOwner: 'Unknown user',
    empty: 'No camera positions',
    remoteFailed: 'Could not load the camera positions',
    plazaFailed: 'Could not load the event-square events',
    remoteNotRead: 'The camera positions could not be read',
    plazaNotRead: 'The event-square cameras could not be read',
    defaultName: 'Camera {id}',
    living: '{name} (live)',
    plazaGroup: 'Event square',
  },
)
