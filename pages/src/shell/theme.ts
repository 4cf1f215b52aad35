// The component kit's brand colours, set on the document root at start.
export const brandColours: Readonly<Record<string, string>> = Object.freeze({
  '--td-brand-color': '#4b48ffff',
  '--td-brand-color-hover': '#7173ea',
  '--td-brand-color-focus': '#e9e9f7',
  '--td-brand-color-active': '#171bd3',
  // The dark theme's disabled tone (the kit's dark ramp uses its third step): a pale one under the kit's
  // white button text left disabled buttons ("已同步", a picker's "确定") nearly unreadable.
  '--td-brand-color-disabled': '#24235e',
  '--td-brand-color-light': '#ccccffff',
  '--td-brand-color-light-hover': '#6b6be7ff',
  '--td-brand-color-light-active': '#5454dfff',
  '--td-brand-color-dark': '#575ae8',
  '--td-brand-color-1': '#f5f5fa',
  '--td-brand-color-2': '#e9e9f7',
  '--td-brand-color-3': '#d8d8f4',
  '--td-brand-color-4': '#bdbdf0',
  '--td-brand-color-5': '#9d9eec',
  '--td-brand-color-6': '#7173ea',
  '--td-brand-color-7': '#4946ffff',
  '--td-brand-color-8': '#171bd3',
  '--td-brand-color-9': '#1417a3',
  '--td-brand-color-10': '#111279',
})

// The kit names only faces of other systems; without a CJK sans face of this one in its list, Chinese
// texts fall back to a serif face.
export const textFaces = "'PingFang SC', 'Noto Sans CJK SC', 'Microsoft YaHei', system-ui, sans-serif"

export function applyBrandColours(root: HTMLElement): void {
  root.setAttribute('theme-mode', 'dark')
  for (const [name, value] of Object.entries(brandColours)) root.style.setProperty(name, value)
  root.style.setProperty('--td-font-family', textFaces)
  root.style.setProperty('--td-font-family-medium', textFaces)
}
