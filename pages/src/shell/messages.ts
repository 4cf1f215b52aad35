// The shape every area's message module follows, and the shell's own groups. An area keeps its texts in
// `<area>/messages.ts` as one group made with defineMessages, listed in `catalogue-groups.ts`; a route's
// texts are there before its view shows. "en" may leave keys out: they show the
// "zh-cn" text. Texts use vue-i18n syntax: "{name}" is a placeholder; write "{'@'}" and "{'|'}" for a
// literal "@" or "|".

export type Locale = 'zh-cn' | 'en'
export const locales: readonly Locale[] = ['zh-cn', 'en']

export interface MessageTree {
  [key: string]: string | MessageTree
}

export interface MessageGroup {
  name: string
  'zh-cn': MessageTree
  en: MessageTree
}

export function defineMessages<T extends MessageTree>(name: string, zhCn: T, en: MessageTree): MessageGroup {
  return { name, 'zh-cn': zhCn, en }
}

export const commonMessages = defineMessages(
  'common',
  {
    confirm: '确定',
    cancel: '取消',
    save: '保存',
    delete: '删除',
    edit: '编辑',
    confirmDelete: '确认删除？',
    close: '关闭',
    loading: '加载中…',
    success: '操作成功',
    failed: '操作失败',
    networkError: '网络请求错误',
    timeout: '请求超时，请稍后重试',
    serverError: '服务暂时不可用，请稍后重试',
    loginExpired: '登录过期，请重新登录',
    signingOut: '正在退出登录…',
    loadMore: '加载更多',
    retry: '重试',
    openLinkFailed: '无法打开链接：本机没有可用的浏览器',
    saveNotKnown: '未能确认是否已保存，已重新读取列表，请核对后再提交',
    numberMin: '不能小于 {limit}',
    numberMax: '不能大于 {limit}',
    numberMinOf: '{label}不能小于 {limit}',
    numberMaxOf: '{label}不能大于 {limit}',
    // The component kit's own texts, in our words.
    kit: {
      qrExpired: '二维码过期',
      qrRefresh: '点击刷新',
      qrScanned: '已扫描',
      pleaseSelect: '请选择',
      pleaseEnter: '请输入',
      selectDate: '请选择日期',
      selectMonth: '请选择月份',
      selectYear: '请选择年份',
      selectTime: '选择时间',
      noData: '暂无数据',
      loading: '加载中',
      imageFailed: '图片无法显示',
      imageLoading: '图片加载中',
    },
  },
  {
    confirm: 'OK',
    cancel: 'Cancel',
    save: 'Save',
    delete: 'Delete',
    edit: 'Edit',
    confirmDelete: 'Confirm delete?',
    close: 'Close',
    loading: 'Loading…',
    success: 'Success',
    failed: 'Failed',
    networkError: 'Network error',
    timeout: 'The request timed out, please try again later',
    serverError: 'The service is temporarily unavailable, please try again later',
    loginExpired: 'Session expired, please sign in again',
    signingOut: 'Signing out…',
    loadMore: 'Load More',
    retry: 'Retry',
    openLinkFailed: 'Could not open the link: no browser is available on this computer',
    saveNotKnown: 'Save not confirmed: the list was read again, check it before retrying',
    numberMin: 'Must be at least {limit}',
    numberMax: 'Must be at most {limit}',
    numberMinOf: '{label} must be at least {limit}',
    numberMaxOf: '{label} must be at most {limit}',
    kit: {
      qrExpired: 'QR code expired',
      qrRefresh: 'Refresh',
      qrScanned: 'Scanned',
      pleaseSelect: 'Please select',
      pleaseEnter: 'Please enter',
      selectDate: 'Select a date',
      selectMonth: 'Select a month',
      selectYear: 'Select a year',
      selectTime: 'Select a time',
      noData: 'No data',
      loading: 'Loading…',
      imageFailed: 'Image unavailable',
      imageLoading: 'Loading image…',
    },
  },
)

export const toolboxMessages = defineMessages(
  'toolbox',
  {
    checkUpdate: '检查更新',
    latest: '当前已是最新版本',
    newVersion: '发现新版本',
    checkFailed: '检查更新失败',
    version: '版本号',
    language: '切换语言',
    versionLine: '版本号(v{version})',
    languageLine: '切换语言：{name}',
    windows: {
      scorekeeper: '技术统计',
      assistant: '我的助理',
      games: '赛事管理',
      'camera-position': '机位管理',
      uploader: '上传管理',
      'material-designer': '素材设计器',
      'material-manager': '素材管理',
      'user-center': '用户中心',
      'certification-center': '认证中心',
    },
  },
  {
    checkUpdate: 'Check for updates',
    latest: 'You are up to date',
    newVersion: 'New version available',
    checkFailed: 'Failed to check for updates',
    version: 'Version',
    language: 'Language',
    versionLine: 'Version (v{version})',
    languageLine: 'Language: {name}',
    windows: {
      scorekeeper: 'Technical statistics',
      assistant: 'My assistants',
      games: 'Competitions',
      'camera-position': 'Camera positions',
      uploader: 'Uploads',
      'material-designer': 'Material designer',
      'material-manager': 'Materials',
      'user-center': 'User centre',
      'certification-center': 'Certification centre',
    },
  },
)

// One catalogue per language, each group under its own name. A group name used twice is a programming
// fault that would silently drop texts, so it throws.
export function buildCatalogue(groups: readonly MessageGroup[]): Record<Locale, MessageTree> {
  const catalogue: Record<Locale, MessageTree> = { 'zh-cn': {}, en: {} }
  for (const group of groups) {
    if (Object.hasOwn(catalogue['zh-cn'], group.name)) throw new Error(`message group ${group.name} defined twice`)
    for (const locale of locales) catalogue[locale][group.name] = group[locale]
  }
  return catalogue
}

// A stored language other than the two counts as absent.
export function resolveLocale(stored: unknown): Locale {
  return stored === 'en' || stored === 'zh-cn' ? stored : 'zh-cn'
}

export const localeNames: Record<Locale, string> = { 'zh-cn': '简体中文', en: 'English' }
