import { windowTaken } from '@/bridge'

// The application starts once the page has its window (at once, but in a spare view): nothing of it,
// not even its router or language, is read before that.
void windowTaken()
  .then(() => import('@/shell/boot'))
  .then(({ startPages }) => startPages())
