import { startPages } from '@/shell/boot'

startPages()
