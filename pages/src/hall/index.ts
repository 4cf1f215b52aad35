// What other areas use from the main hall.
export { createLatestRequest, type LatestRequest } from './latest-request'
