// The material market's category and font lists that the material designer offers.
'use strict'

const categories = [
  { id: 1, name: '比分牌', code: 'score_board', status: 1 },
  { id: 2, name: '角标', code: 'corner_mark', status: 1 },
  { id: 3, name: '字幕条', code: 'lower_third', status: 1 },
]

// The first font's file is one the installation's fonts folder holds, so the designer draws it.
const fonts = [
  { family: 'YouSheBiaoTiHei', nameCn: '优设标题黑', fileName: '优设标题黑.ttf' },
  { family: 'DouyinSans', nameCn: '抖音美好体', fileName: 'DouyinSansBold.ttf' },
]

module.exports = function register(cloud) {
  cloud.api.get('/user/material-market/category/list', () => ({ list: categories, total: categories.length }))
  cloud.api.get('/user/material-market/font/list', () => ({ list: fonts, total: fonts.length }))
}
