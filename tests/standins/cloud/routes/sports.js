// The sport list that event, certification and material pages offer.
'use strict'

module.exports = function register(cloud) {
  cloud.api.get('/user/sport/list', ({ state }) => {
    const list = ((state.matches && state.matches.sports) || []).map(({ id, name }) => ({ id, name }))
    return { list, total: list.length }
  })
}
