// Every cloud API path the pages call, as one table. Ids are encoded into their segment: an id holding "/"
// or ".." must not reach another path with the user's token. Pages import from here instead of writing
// paths by hand.

export type PathId = string | number

// One path segment, component-encoded. "." and ".." have no encoding that URL parsers leave alone (they
// treat "%2E%2E" as ".." too), and no record has such an id, so they are refused.
export function segment(id: PathId): string {
  const text = String(id)
  if (text === '' || text === '.' || text === '..') throw new Error(`invalid id for a path: "${text}"`)
  return encodeURIComponent(text)
}

const withId = (prefix: string, suffix = '') => (id: PathId) => `${prefix}/${segment(id)}${suffix}`

export const apiPaths = {
  auth: {
    sendCode: '/user/auth/sendCode',
    loginByCode: '/user/auth/loginByCode',
    login: '/user/auth/login',
    qrCreate: '/user/auth/qr/create',
    qrStatus: '/user/auth/qr/status',
    refresh: '/user/auth/refresh',
  },
  profile: '/user/profile',
  creator: {
    init: '/user/creator/init',
    checkLiveAuth: '/user/creator/checkliveauth',
    forceToExitView: '/user/creator/forcetoexitview',
    liveHeartbeat: '/user/creator/liveheartbeat',
    liveRelease: '/user/creator/liverelease',
  },
  live: {
    init: '/user/live/init',
    scene: '/user/live/scene',
    sceneById: withId('/user/live/scene'),
    sceneSwitch: '/user/live/scene/switch',
    material: '/user/live/material',
    materialById: withId('/user/live/material'),
    materialLock: withId('/user/live/material', '/lock'),
    materialStatus: withId('/user/live/material', '/status'),
    materialBatch: '/user/live/material/batch',
  },
  remote: {
    mainInitConnection: '/user/live/remote/main/init-connection',
    mainExchangeIceCandidate: '/user/live/remote/main/exchange-ice-candidate',
    hostList: '/user/live/remote/host/list',
    relayStart: '/user/live/remote/relay/start',
    relayStop: '/user/live/remote/relay/stop',
    indexInitConnection: '/user/live/remote/index/init-connection',
    indexSrtResponse: '/user/live/remote/index/srt-response',
    cameraPermission: '/user/live/remote/camera/permission',
  },
  event: {
    root: '/user/event',
    byId: withId('/user/event'),
    list: '/user/event/list',
  },
  match: {
    root: '/user/match',
    byId: withId('/user/match'),
    color: withId('/user/match', '/color'),
    stage: withId('/user/match', '/stage'),
    sync: withId('/user/match', '/sync'),
    list: '/user/match/list',
    status: '/user/match/status',
    participant: '/user/match/participant',
    playerStatus: '/user/match/player/status',
    playerSubstitute: '/user/match/player/substitute',
    record: '/user/match/record',
    recordById: withId('/user/match/record'),
    recordList: '/user/match/record/list',
    stat: '/user/match/stat',
  },
  participant: {
    root: '/user/participant',
    byId: withId('/user/participant'),
    list: '/user/participant/list',
    member: '/user/participant/member',
    memberList: '/user/participant/member/list',
  },
  sport: {
    list: '/user/sport/list',
  },
  market: {
    list: '/user/material-market/list',
    categoryList: '/user/material-market/category/list',
    fontList: '/user/material-market/font/list',
    detail: withId('/user/material-market/detail'),
    buy: withId('/user/material-market/buy'),
    use: withId('/user/material-market/use'),
    edit: withId('/user/material-market/edit'),
    publish: '/user/material-market/publish',
    myList: '/user/material-market/my/list',
    myDetail: withId('/user/material-market/my/detail'),
    purchasedList: '/user/material-market/purchased/list',
  },
  cashier: {
    order: withId('/user/pay/cashier'),
    pay: '/user/pay/cashier/pay',
    status: '/user/pay/cashier/status',
  },
  plaza: {
    events: '/front/plaza/events',
    favoriteIds: '/user/plaza/favorite/ids',
    favoriteList: '/user/plaza/favorite/list',
    favoriteToggle: '/user/plaza/favorite/toggle',
    mountEvents: '/user/plaza/mount/events',
    mountCameras: '/user/plaza/mount/cameras',
    cameraPushStart: withId('/user/plaza/camera', '/push-start'),
    cameraStreamPushEnd: withId('/user/plaza/camera-stream', '/push-end'),
    relayStart: '/user/plaza/relay/start',
    relayCameras: '/user/plaza/relay/cameras',
    relaySubscribeList: '/user/plaza/relay/subscribe-list',
    relayRecordCameraEnd: withId('/user/plaza/relay/record', '/camera-end'),
    relayRecordEnd: withId('/user/plaza/relay/record', '/end'),
  },
  traffic: {
    summary: '/user/plaza/traffic/summary',
    packages: '/user/plaza/traffic/packages',
    packageBuy: withId('/user/plaza/traffic/packages', '/buy'),
    pushChannelBuy: '/user/plaza/push-channel/buy',
  },
  certification: {
    my: '/user/certification/my',
    list: '/user/certification/list',
    apply: '/user/certification/apply',
    pay: '/user/certification/pay',
    cancel: '/user/certification/cancel',
    resubmit: '/user/certification/resubmit',
    byId: withId('/user/certification'),
  },
  mediaAccount: {
    root: '/user/media-account',
    byId: withId('/user/media-account'),
    list: '/user/media-account/list',
  },
  organization: {
    root: '/user/organization',
    apply: '/user/organization/apply',
    serviceList: '/user/organization/service/list',
    typeList: '/user/organization/type/list',
  },
  assistant: {
    root: '/user/assistant',
    byId: withId('/user/assistant'),
    list: '/user/assistant/list',
    remoteCps: '/user/assistant/remote-cps',
  },
  upload: '/user/upload',
} as const

// The cloud's scan-login page for one QR token, which the mobile app opens.
export function scanLoginAddress(webOrigin: string, qrToken: string): string {
  return `${webOrigin.replace(/\/+$/, '')}/scan-login?qrToken=${encodeURIComponent(qrToken)}`
}
