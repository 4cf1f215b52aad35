// The documents the sign-in page opens in the browser, on the web origin beside the scan-login page.
'use strict'

const documents = {
  '/service-agreement': ['服务协议', 'Velko Sports 服务协议（演示）'],
  '/privacy-policy': ['隐私政策', 'Velko Sports 隐私政策（演示）'],
  '/login-help': ['登录帮助', '无法登录时，请确认手机号无误并检查短信，或改用扫码登录（演示）'],
}

module.exports = function register(cloud) {
  for (const [path, [title, text]] of Object.entries(documents)) {
    cloud.scan.get(path, () =>
      cloud.raw(200, `<!doctype html><meta charset="utf-8"><title>${title}</title><h1>${title}</h1><p>${text}</p>`, {
        'Content-Type': 'text/html; charset=utf-8',
      }),
    )
  }
}
