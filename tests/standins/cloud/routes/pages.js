// The scan-login listener's own pages: the customer-service chat the help window links to.
'use strict'

module.exports = function register(cloud) {
  cloud.scan.get('/customer-service', () =>
    cloud.raw(200, '<!doctype html><meta charset="utf-8"><title>客服</title><p>Velko Sports 客服（演示）</p>', {
      'Content-Type': 'text/html; charset=utf-8',
    }),
  )
}
