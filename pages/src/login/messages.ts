// Texts of this area, in both languages ("en" may leave keys out).
import { defineMessages } from '@/shell/messages'

export default defineMessages('login', {}, {})
