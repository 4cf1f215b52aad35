// The display fonts of the installation's "fonts" folder, registered with every page. Faces the pages
// carry themselves load from the page's own assets; the rest from the folder through the asset scheme.
// Faces are added with the FontFace API so that any family or file name (quotes, backslashes) works.
import { convertFileSrc, invoke } from '@/bridge'

export interface FontFileEntry {
  file: string
  families: string[]
}

export interface FontList {
  dir: string
  fonts: FontFileEntry[]
}

// The product's display fonts that the pages carry as assets, by file name, each with the stand-in face
// that plays it (tools/make_fonts.py makes the faces and keeps the same table for the fonts folder).
const assetFontFaces: Readonly<Record<string, string>> = Object.freeze({
  'AaJianHaoTi-2.ttf': 'standin-serif-bold.otf',
  'ChuangKeTieJinGangTi-2.otf': 'standin-sans-bold.otf',
  'DS-DIGI-1.ttf': 'standin-digits.ttf',
  'DouyinSansBold.ttf': 'standin-sans-bold.otf',
  'Frick0.3-Condensed-2.otf': 'standin-condensed.ttf',
  'HuXiaoBoNanShenTi-2.otf': 'standin-sans-bold.otf',
  'LianMengQiYiLuShuaiZhengRuiHeiTi-2.ttf': 'standin-sans-bold.otf',
  'QianTuBiFengShouXieTi-2.ttf': 'standin-brush.ttf',
  'QianTuMaKeShouXieTi-2.ttf': 'standin-hand.ttf',
  'QianTuXiaoTuTi-2.ttf': 'standin-hand.ttf',
  'Slidefu-Regular-2.ttf': 'standin-condensed.ttf',
  'YeZiGongChangXiaoShiTou-2.ttf': 'standin-hand.ttf',
  'YouSheBiaoTiYuan-2.otf': 'standin-sans-bold.otf',
  'ZiHunBianTaoTi-2.ttf': 'standin-serif-bold.otf',
  'ZiKuJiangHuGuFengTi-2.ttf': 'standin-brush.ttf',
  'ZiKuXingQiuFeiYangTi-2.ttf': 'standin-sans-bold.otf',
  'ZiZhiQuXiMaiTi-2.ttf': 'standin-hand.ttf',
  'dingliexidafont-20250329V2-2.ttf': 'standin-serif-bold.otf',
  '优设标题黑.ttf': 'standin-sans-bold.otf',
  '斗鱼追光体.otf': 'standin-sans-bold.otf',
})

export const assetFontNames: readonly string[] = Object.keys(assetFontFaces)

// The faces the page build placed among the assets (none when the build machine lacks the source fonts).
const packed = import.meta.glob('../assets/fonts/standin-*', { query: '?url', import: 'default', eager: true }) as Record<
  string,
  string
>
const packedByFile = new Map(Object.entries(packed).map(([path, url]) => [path.slice(path.lastIndexOf('/') + 1), url]))

export const assetFontUrls: Readonly<Record<string, string>> = Object.freeze(
  Object.fromEntries(
    Object.entries(assetFontFaces)
      .filter(([, face]) => packedByFile.has(face))
      .map(([file, face]) => [file, packedByFile.get(face)!]),
  ),
)

export function trimFolder(dir: string): string {
  return dir.replace(/[/\\]+$/, '')
}

// The page asset for one of the carried faces, else the folder file through the asset scheme.
export function fontFileUrl(
  file: string,
  dir: string,
  assets: Readonly<Record<string, string>> = assetFontUrls,
  toAssetScheme: (path: string) => string = convertFileSrc,
): string {
  if (Object.hasOwn(assets, file)) return assets[file]
  return toAssetScheme(`${trimFolder(dir)}/${file}`)
}

export function fileStem(file: string): string {
  return file.replace(/\.(ttf|otf|ttc|otc)$/i, '')
}

export interface FontFaceSource {
  name: string
  url: string
}

// One (name, URL) pair per name a file answers to: its families first, then its file stem, each once.
export function fontFaceSources(
  list: FontList,
  assets: Readonly<Record<string, string>> = assetFontUrls,
  toAssetScheme: (path: string) => string = convertFileSrc,
): FontFaceSource[] {
  const sources: FontFaceSource[] = []
  for (const entry of list.fonts ?? []) {
    if (!entry || typeof entry.file !== 'string') continue
    const url = fontFileUrl(entry.file, list.dir ?? '', assets, toAssetScheme)
    const families = Array.isArray(entry.families) ? entry.families.filter((f) => typeof f === 'string') : []
    const names: string[] = []
    for (const name of [...families, fileStem(entry.file)]) {
      if (name && !names.includes(name)) names.push(name)
    }
    for (const name of names) sources.push({ name, url })
  }
  return sources
}

// The `src` descriptor of a face: the URL quoted, with quotes, backslashes and line breaks escaped.
export function cssUrl(url: string): string {
  return `url("${url.replace(/["\\\n\r\f]/g, (c) => (c === '"' || c === '\\' ? `\\${c}` : `\\${c.charCodeAt(0).toString(16)} `))}")`
}

let listing: Promise<FontList> | undefined

// All callers of a page share one question; a failed one is forgotten so the next caller asks again.
export function listFontsOnce(): Promise<FontList> {
  listing ??= invoke<FontList>('list_fonts').catch((error: Error) => {
    listing = undefined
    throw error
  })
  return listing
}

let registered: FontFace[] = []

// Registers every face of the fonts folder; a second call replaces the whole set. Resolves to the number
// of faces registered, 0 when the folder cannot be listed.
export async function loadDynamicFonts(): Promise<number> {
  let list: FontList
  try {
    list = await listFontsOnce()
  } catch {
    return 0
  }
  const faces = fontFaceSources(list).map(({ name, url }) => new FontFace(name, cssUrl(url)))
  for (const face of registered) document.fonts.delete(face)
  registered = faces
  for (const face of faces) document.fonts.add(face)
  return faces.length
}
