import { windowTaken } from '@/bridge'

// The application starts once the page has its window (at once, but in a spare view): nothing of it,
// not even its router or language, is read before that. A spare view meanwhile loads the areas' texts,
// which every tool window's route waits for.
void windowTaken(() => void import('@/shell/catalogue-area-source'))
  .then(() => import('@/shell/boot'))
  .then(({ startPages }) => startPages())
