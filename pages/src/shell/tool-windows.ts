// The tool windows that the main hall and the hub's clients open: label, title, route and window shape.
// Fixed at build time; the label of each window is its id.

export interface ToolWindowShape {
  width: number
  height: number
  // The smallest size the page's layout still holds at.
  minWidth: number
  minHeight: number
  resizable: boolean
  maximizable: boolean
  minimizable: boolean
  alwaysOnTop?: boolean
}

export interface ToolWindowEntry {
  id: string
  name: string
  route: string
  window: ToolWindowShape
}

const entry = (id: string, name: string, route: string, window: ToolWindowShape): ToolWindowEntry => ({
  id,
  name,
  route,
  window,
})

const shape = (
  [width, height]: [number, number],
  [minWidth, minHeight]: [number, number],
  maximizable: boolean,
  alwaysOnTop?: boolean,
): ToolWindowShape => ({
  width,
  height,
  minWidth,
  minHeight,
  resizable: true,
  maximizable,
  minimizable: true,
  ...(alwaysOnTop === undefined ? {} : { alwaysOnTop }),
})

export const toolWindows: Readonly<Record<string, ToolWindowEntry>> = Object.freeze({
  scorekeeper: entry('scorekeeper', '技术统计', '/plugin/technical-statistics', shape([430, 450], [400, 420], false, true)),
  assistant: entry('assistant', '我的助理', '/plugin/assistant', shape([550, 500], [480, 420], false)),
  games: entry('games', '赛事管理', '/plugin/games', shape([980, 700], [860, 560], true)),
  'camera-position': entry('camera-position', '机位管理', '/plugin/camera-position', shape([480, 550], [420, 460], false)),
  uploader: entry('uploader', '上传管理', '/plugin/uploader', shape([400, 500], [360, 420], false)),
  'material-designer': entry('material-designer', '素材设计器', '/plugin/material-designer', shape([1280, 800], [1024, 640], true)),
  'material-manager': entry('material-manager', '素材管理', '/plugin/material-manager', shape([1280, 800], [960, 600], true)),
  'user-center': entry('user-center', '用户中心', '/plugin/user-center', shape([560, 720], [480, 560], false)),
  'certification-center': entry(
    'certification-center',
    '认证中心',
    '/plugin/certification-center',
    shape([573, 480], [520, 440], true),
  ),
})

// Own keys only: "constructor" or "__proto__" name no tool.
export function toolWindowById(id: unknown): ToolWindowEntry | undefined {
  if (typeof id !== 'string' || !Object.hasOwn(toolWindows, id)) return undefined
  return toolWindows[id]
}

export type ToolBarIcon = 'help' | 'inform' | 'setting' | 'pin' | 'minus' | 'max' | 'close'

// The title-bar buttons a tool page draws from its registry entry.
export function toolBarIcons(entry: ToolWindowEntry): ToolBarIcon[] {
  const icons: ToolBarIcon[] = ['pin']
  if (entry.window.minimizable) icons.push('minus')
  if (entry.window.maximizable) icons.push('max')
  icons.push('close')
  return icons
}

// The window request that opens a tool window on route (its own route, or that route with a query).
export function toolWindowArgs(entry: ToolWindowEntry, route = entry.route) {
  return {
    name: entry.id,
    title: entry.name,
    route,
    width: entry.window.width,
    height: entry.window.height,
    minWidth: entry.window.minWidth,
    minHeight: entry.window.minHeight,
    resizable: entry.window.resizable,
    minimizable: entry.window.minimizable,
    maximizable: entry.window.maximizable,
    alwaysOnTop: entry.window.alwaysOnTop ?? false,
  }
}
