// Texts of the help, notification and upload windows, in both languages.
import { defineMessages } from '@/shell/messages'

export default defineMessages(
  'tools',
  {
    help: {
      title: '帮助中心',
      cardTitle: '客户服务与帮助中心',
      text: '点击右上角联系客服，立即获取帮助',
      contact: '联系客服',
    },
    inform: { title: '通知中心', all: '全部', task: '任务通知', letter: '站内信' },
    uploader: { title: '上传任务', empty: '暂无上传任务', all: '全部', replay: '回放', highlight: '集锦' },
  },
  {
    help: {
      title: 'Help centre',
      cardTitle: 'Customer service and help',
      text: 'Contact customer service for help right away',
      contact: 'Contact us',
    },
    inform: { title: 'Notifications', all: 'All', task: 'Tasks', letter: 'Messages' },
    uploader: { title: 'Upload tasks', empty: 'No upload tasks', all: 'All', replay: 'Replays', highlight: 'Highlights' },
  },
)
