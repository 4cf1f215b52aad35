import { windowTaken } from '@/bridge'

// The areas' texts, which every route but the main window's first ones and the launch view waits for.
const loadAreaTexts = () => void import('@/shell/catalogue-area-source')

// A tool window asks for them alongside the start bundle; the main window loads them once it has painted.
// The paths are the `startTextsOnly` routes' and the main window's ('' and '/'), written out here: reading
// them from the route table would bring that table, and a new split of the start chunks, into this script.
if (!['', '/', '/launch', '/login'].includes(location.hash.slice(1).split('?')[0])) loadAreaTexts()

// The application starts once the page has its window (at once, but in a spare view): nothing of it,
// not even its router or language, is read before that. A spare view meanwhile loads the areas' texts.
void windowTaken(loadAreaTexts)
  .then(() => import('@/shell/boot'))
  .then(({ startPages }) => startPages())
