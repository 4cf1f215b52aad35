// Routes by method and path. Paths name their segments literally; "{id}" matches one segment and is handed
// to the route as params.id. A literal segment wins over "{id}" at the same place, so "/user/match/list"
// is never taken for "/user/match/{id}".
'use strict'

function compile(path) {
  const segments = path.split('/').filter(Boolean)
  return { path, segments, literals: segments.filter((s) => !/^\{\w+\}$/.test(s)).length }
}

function matchSegments(pattern, segments) {
  if (pattern.segments.length !== segments.length) return null
  const params = {}
  for (let i = 0; i < segments.length; i++) {
    const want = pattern.segments[i]
    const name = /^\{(\w+)\}$/.exec(want)
    if (name) params[name[1]] = decodeURIComponent(segments[i])
    else if (want !== segments[i]) return null
  }
  return params
}

class RouteTable {
  constructor() {
    this.routes = []
  }

  add(method, path, handler, options = {}) {
    const key = `${method.toUpperCase()} ${path}`
    if (this.routes.some((r) => r.key === key)) throw new Error(`route ${key} defined twice`)
    this.routes.push({ key, method: method.toUpperCase(), pattern: compile(path), handler, options })
  }

  find(method, pathname) {
    const segments = pathname.split('/').filter(Boolean)
    let best = null
    for (const route of this.routes) {
      if (route.method !== method) continue
      const params = matchSegments(route.pattern, segments)
      if (!params) continue
      if (!best || route.pattern.literals > best.route.pattern.literals) best = { route, params }
    }
    return best
  }

  // Whether any method serves this path (to tell 405 from 404).
  knows(pathname) {
    const segments = pathname.split('/').filter(Boolean)
    return this.routes.some((route) => matchSegments(route.pattern, segments))
  }
}

module.exports = { RouteTable }
