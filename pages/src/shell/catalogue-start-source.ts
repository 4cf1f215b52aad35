// The texts every window has from its start. Data only: the build replaces this module with the same
// catalogue already compiled, so the windows carry no message compiler.
import { buildCatalogue } from './messages'
import { startGroups } from './catalogue-groups'

export const catalogue = buildCatalogue(startGroups)
