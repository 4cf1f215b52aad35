// Texts of this area, in both languages ("en" may leave keys out).
import { defineMessages } from '@/shell/messages'

export default defineMessages(
  'remote',
  {
    // Sent to the phone when the host lists no window and no screen.
    noSources: '没有可共享的窗口或屏幕',
  },
  {
    noSources: 'No window or screen to share',
  },
)
