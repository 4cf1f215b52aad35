// What the designer accepts as a picture or an SVG file: files are embedded in the material, so size counts.

export const FILE_LIMIT = 1.5 * 1024 * 1024
export type FilePurpose = 'image' | 'svg' | 'replace'

/** The catalogue key of what is wrong with a picked file, or null. Replacing a picture checks the size only. */
export function fileRefusal(file: { type: string; name: string; size: number }, purpose: FilePurpose): string | null {
  if (purpose === 'image' && file.type !== 'image/jpeg' && file.type !== 'image/png') return 'designer.files.imageType'
  if (purpose === 'svg' && file.type !== 'image/svg+xml' && !/\.svg$/i.test(file.name)) return 'designer.files.svgType'
  if (file.size > FILE_LIMIT) return purpose === 'svg' ? 'designer.files.svgSize' : 'designer.files.imageSize'
  return null
}
