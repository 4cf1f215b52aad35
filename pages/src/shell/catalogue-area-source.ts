// The areas' texts, loaded after a window's first paint. Data only: the build replaces this module with
// the same catalogue already compiled.
import { buildCatalogue } from './messages'
import { areaGroups } from './catalogue-groups'

export const catalogue = buildCatalogue(areaGroups)
