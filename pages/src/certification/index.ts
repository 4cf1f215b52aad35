// What other areas use of certifications: the rules, the account's own certifications and the badge.
export {
  bestCertification,
  certificationChipStyle,
  certificationColour,
  certificationDate,
  certificationRank,
  heldFromReply,
  isCertificationValid,
  type ChipStyle,
  type HeldCertification,
} from './rules'
export { heldShown } from './list-rules'
export { getMyCertifications } from './api'
export { default as CertChip } from './CertChip.vue'
