// The sport list that event, certification and material pages offer.
'use strict'

module.exports = function register(cloud) {
  cloud.api.get('/user/sport/list', ({ state }) => {
    // `key` is what the material designer's sport select stores as a material's sport.
    const list = ((state.matches && state.matches.sports) || []).map(({ id, name, sport_key: key }) => ({ id, name, key }))
    return { list, total: list.length }
  })
}
