import { describe, expect, it } from 'vitest'
import { apiPaths, scanLoginAddress, segment } from './paths'

// Every path the pages may call, written out; the table must produce exactly these and nothing else.
const expected = `
/user/auth/sendCode /user/auth/loginByCode /user/auth/login /user/auth/qr/create /user/auth/qr/status
/user/auth/refresh /user/profile /user/creator/init /user/creator/checkliveauth /user/creator/forcetoexitview
/user/creator/liveheartbeat /user/creator/liverelease /user/live/init /user/live/scene /user/live/scene/{id}
/user/live/scene/switch /user/live/material /user/live/material/{id} /user/live/material/{id}/lock
/user/live/material/{id}/status /user/live/material/batch /user/live/remote/main/init-connection
/user/live/remote/main/exchange-ice-candidate /user/live/remote/host/list /user/live/remote/relay/start
/user/live/remote/relay/stop /user/live/remote/index/init-connection /user/live/remote/index/srt-response
/user/live/remote/camera/permission /user/event /user/event/{id} /user/event/list /user/match /user/match/{id}
/user/match/{id}/color /user/match/{id}/stage /user/match/{id}/sync /user/match/list /user/match/status
/user/match/participant /user/match/player/status /user/match/player/substitute /user/match/record
/user/match/record/{id} /user/match/record/list /user/match/stat /user/participant /user/participant/{id}
/user/participant/list /user/participant/member /user/participant/member/list /user/sport/list
/user/material-market/list /user/material-market/category/list /user/material-market/font/list
/user/material-market/detail/{id} /user/material-market/buy/{id} /user/material-market/use/{id}
/user/material-market/edit/{id} /user/material-market/publish /user/material-market/my/list
/user/material-market/my/detail/{id} /user/material-market/purchased/list /user/pay/cashier/{id}
/user/pay/cashier/pay /user/pay/cashier/status /front/plaza/events /user/plaza/favorite/ids
/user/plaza/favorite/list /user/plaza/favorite/toggle /user/plaza/mount/events /user/plaza/mount/cameras
/user/plaza/camera/{id}/push-start /user/plaza/camera-stream/{id}/push-end /user/plaza/relay/start
/user/plaza/relay/cameras /user/plaza/relay/subscribe-list /user/plaza/relay/record/{id}/camera-end
/user/plaza/relay/record/{id}/end /user/plaza/traffic/summary /user/plaza/traffic/packages
/user/plaza/traffic/packages/{id}/buy /user/plaza/push-channel/buy /user/certification/my
/user/certification/list /user/certification/apply /user/certification/pay /user/certification/cancel
/user/certification/resubmit /user/certification/{id} /user/media-account /user/media-account/{id}
/user/media-account/list /user/organization /user/organization/apply /user/organization/service/list
/user/organization/type/list /user/assistant /user/assistant/{id} /user/assistant/list
/user/assistant/remote-cps /user/upload
`
  .trim()
  .split(/\s+/)

function allPaths(node: unknown): string[] {
  if (typeof node === 'string') return [node]
  if (typeof node === 'function') return [(node as (id: string) => string)('{id}').replace('%7Bid%7D', '{id}')]
  return Object.values(node as Record<string, unknown>).flatMap(allPaths)
}

describe('apiPaths', () => {
  it('holds every path once', () => {
    const produced = allPaths(apiPaths)
    expect(new Set(produced).size).toBe(produced.length)
    expect([...produced].sort()).toEqual([...expected].sort())
  })

  it.each([
    [42, '/user/match/42'],
    ['a/b', '/user/match/a%2Fb'],
    ['../profile', '/user/match/..%2Fprofile'],
    ['1.5', '/user/match/1.5'],
    ['x?y#z', '/user/match/x%3Fy%23z'],
  ])('encodes the id %s', (id, path) => {
    expect(apiPaths.match.byId(id)).toBe(path)
    expect(new URL(path, 'http://api.test').pathname).toBe(path)
  })

  it('keeps suffixes after the encoded id', () => {
    expect(apiPaths.live.materialLock('a/b')).toBe('/user/live/material/a%2Fb/lock')
  })

  it.each(['', '.', '..'])('refuses the id "%s", which would name another path', (id) => {
    expect(() => apiPaths.match.byId(id)).toThrow()
    expect(() => segment(id)).toThrow()
  })

  it.each([
    ['abc', 'http://scan.test/scan-login?qrToken=abc'],
    ['a&b=c d', 'http://scan.test/scan-login?qrToken=a%26b%3Dc%20d'],
  ])('scan address for %s', (token, address) => {
    expect(scanLoginAddress('http://scan.test/', token)).toBe(address)
  })
})
