// Every text of the application, both parts of the catalogue together: what the tests read to check the
// catalogue whole. The windows load the two parts apart (`catalogue.ts`).
import { buildCatalogue } from './messages'
import { areaGroups, startGroups } from './catalogue-groups'

export const catalogue = buildCatalogue([...startGroups, ...areaGroups])
