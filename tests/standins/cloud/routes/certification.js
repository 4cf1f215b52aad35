// The certification centre's calls: products and their forms, the account's certifications and
// applications, apply, resubmit, pay (through the cashier) and cancel, the organisation's onboarding,
// self-media accounts, and the control "certification-review" that plays the hand review.
// state.certification comes from seed/certification.json; seeded expiries are days from now.
'use strict'

const { CloudError, idOf, seededArea } = require('../envelope')

const two = (n) => String(n).padStart(2, '0')

// Local time the way the cloud writes it: "YYYY-MM-DD hh:mm:ss".
function localText(date) {
  return (
    `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())} ` +
    `${two(date.getHours())}:${two(date.getMinutes())}:${two(date.getSeconds())}`
  )
}

const daysFromNow = (days) => localText(new Date(Date.now() + days * 86400000))

const platforms = ['douyin', 'kuaishou', 'shipinhao', 'bilibili', 'toutiao', 'xiaohongshu', 'other']

module.exports = function register(cloud) {
  const area = () => seededArea(cloud.state, 'certification', 'certification')
  const nextId = () => {
    const state = area()
    state.nextId = (state.nextId || 100) + 1
    return state.nextId
  }
  const own = (key, user) => {
    const map = area()[key] || (area()[key] = {})
    if (!Object.hasOwn(map, String(user.id))) map[String(user.id)] = []
    return map[String(user.id)]
  }

  const heldView = (item) => {
    const { expiresInDays, ...shown } = item
    if (expiresInDays !== undefined) shown.expireTime = daysFromNow(Number(expiresInDays))
    return shown
  }

  const productOf = (id) => {
    const product = area().products.find((p) => p.id === id)
    if (!product) throw new CloudError(404, '认证产品不存在')
    return product
  }
  const summary = ({ id, name, price, subjectType, benefits }) => ({ id, name, price, subjectType, benefits })
  const detail = (product) => ({
    ...summary(product),
    description: product.description,
    types: product.types,
    formFields: product.subjectType === 'org' ? area().orgFields : area().personalFields,
  })

  const applicationOf = (user, id) => {
    const found = own('applications', user).find((a) => a.id === idOf(id, '申请'))
    if (!found) throw new CloudError(404, '认证申请不存在')
    return found
  }

  // An order for the application's fee; paying it sends the application to review.
  const orderFor = (user, application) =>
    cloud.cashier.createOrder({
      userId: user.id,
      title: `${application.certificationName}审核服务费`,
      amount: application.payAmount,
      onPaid: () => {
        application.payStatus = 1
        if (application.status === 0) application.status = 1
      },
    })

  const formDataOf = (value) => (typeof value === 'string' ? value : JSON.stringify(value || {}))
  const idList = (value) => (Array.isArray(value) ? value.map(Number).filter((n) => Number.isInteger(n) && n > 0) : [])
  const textList = (value) => (Array.isArray(value) ? value.map(String) : [])

  cloud.api.get('/user/certification/my', ({ user }) => ({
    certifications: own('held', user).map(heldView),
    applications: own('applications', user),
  }))

  cloud.api.get('/user/certification/list', ({ query }) => {
    let list = area().products
    if (query.subjectType) list = list.filter((p) => (query.subjectType === 'org' ? p.subjectType === 'org' : p.subjectType !== 'org'))
    return { list: list.map(summary), total: list.length }
  })

  cloud.api.get('/user/certification/{id}', ({ params }) => detail(productOf(idOf(params.id, '认证产品'))))

  cloud.api.post('/user/certification/apply', ({ body, user }) => {
    const product = productOf(idOf(body && body.certificationId, '认证产品'))
    const codes = textList(body.typeCodes)
    const typeCode = String(body.typeCode || '')
    const chosen = product.types.filter((type) => type.code === typeCode || codes.includes(type.code))
    if (!chosen.length) throw new CloudError(400, '请选择认证类型')
    const isOrg = product.subjectType === 'org'
    if (isOrg && !Number(body.organizationId) && !Number(body.organizationApplicationId)) throw new CloudError(400, '请先提交机构入驻申请')
    const payAmount = product.price + chosen.reduce((sum, type) => sum + Number(type.certPrice || 0), 0)
    const application = {
      id: nextId(),
      certificationId: product.id,
      certificationName: product.name,
      subjectType: isOrg ? 'org' : 'personal',
      status: payAmount > 0 ? 0 : 1,
      payStatus: payAmount > 0 ? 0 : 1,
      payAmount,
      applyType: 'initial',
      typeName: chosen.map((type) => type.name).join('、'),
      typeCode,
      typeCodes: codes,
      formData: formDataOf(body.formData),
      serviceIds: idList(body.serviceIds),
      sportIds: idList(body.sportIds),
      organizationId: Number(body.organizationId) || 0,
      organizationApplicationId: Number(body.organizationApplicationId) || 0,
      rejectReason: '',
      remainingChances: 3,
      expireTime: '',
      createTime: localText(new Date()),
    }
    own('applications', user).unshift(application)
    const order = payAmount > 0 ? orderFor(user, application) : null
    return { id: application.id, cashierOrderNo: order ? order.orderNo : '', payAmount }
  })

  cloud.api.post('/user/certification/resubmit', ({ body, user }) => {
    const application = applicationOf(user, body && body.id)
    if (application.status !== 3 || application.remainingChances <= 0) throw new CloudError(400, '该申请当前不可修改')
    Object.assign(application, {
      typeCode: String(body.typeCode || ''),
      typeCodes: textList(body.typeCodes),
      formData: formDataOf(body.formData),
      serviceIds: idList(body.serviceIds),
      sportIds: idList(body.sportIds),
      status: 1,
      remainingChances: application.remainingChances - 1,
    })
    return null
  })

  cloud.api.post('/user/certification/pay', ({ body, user }) => {
    const application = applicationOf(user, body && body.id)
    if (application.payStatus === 1) return { payStatus: 1, cashierOrderNo: '' }
    if (application.status !== 0) throw new CloudError(400, '该申请当前不可支付')
    return { payStatus: 0, cashierOrderNo: application.payAmount > 0 ? orderFor(user, application).orderNo : '' }
  })

  cloud.api.post('/user/certification/cancel', ({ body, user }) => {
    const application = applicationOf(user, body && body.id)
    if (application.status !== 0) throw new CloudError(400, '该申请当前不可撤销')
    application.status = 4
    return null
  })

  cloud.api.get('/user/organization', ({ user }) => {
    const key = String(user.id)
    const organizations = area().organizations || {}
    const applications = area().organizationApplications || {}
    return {
      organization: Object.hasOwn(organizations, key) ? organizations[key] : {},
      application: Object.hasOwn(applications, key) ? { id: applications[key].id, status: applications[key].status } : null,
    }
  })

  cloud.api.get('/user/organization/type/list', () => ({ list: area().organizationTypes }))
  cloud.api.get('/user/organization/service/list', () => ({ list: area().services }))

  cloud.api.post('/user/organization/apply', ({ body, user }) => {
    const text = (key) => String((body && body[key]) || '').trim()
    for (const [key, message] of [['name', '请输入机构名称'], ['type', '请选择机构类型'], ['contactName', '请输入联系人'], ['contactPhone', '请输入联系电话']]) {
      if (!text(key)) throw new CloudError(400, message)
    }
    if (!area().organizationTypes.some((type) => type.code === text('type'))) throw new CloudError(400, '机构类型无效')
    const application = { id: nextId(), status: 0 }
    for (const key of ['name', 'type', 'contactName', 'contactPhone', 'licenseNo', 'licenseFile', 'logo', 'address']) application[key] = text(key)
    area().organizationApplications = area().organizationApplications || {}
    area().organizationApplications[String(user.id)] = application
    return { id: application.id }
  })

  cloud.api.get('/user/media-account/list', ({ user }) => {
    const list = own('mediaAccounts', user)
    return { list, total: list.length }
  })

  cloud.api.post('/user/media-account', ({ body, user }) => {
    const platform = String((body && body.platform) || '')
    const accountId = String((body && body.accountId) || '').trim()
    if (!platforms.includes(platform)) throw new CloudError(400, '请选择平台')
    if (!accountId) throw new CloudError(400, '请输入平台账号')
    const account = {
      id: nextId(),
      platform,
      accountId,
      nickname: String(body.nickname || '').trim(),
      fansCount: Math.max(0, Math.floor(Number(body.fansCount) || 0)),
      screenshot: String(body.screenshot || ''),
    }
    own('mediaAccounts', user).push(account)
    return { id: account.id }
  })

  cloud.api.delete('/user/media-account/{id}', ({ params, user }) => {
    const id = idOf(params.id, '账号')
    const list = own('mediaAccounts', user)
    const at = list.findIndex((a) => a.id === id)
    if (at < 0) throw new CloudError(404, '账号不存在')
    list.splice(at, 1)
    return null
  })

  // {id, pass, rejectReason, userId?}: a pass sets status 2 and gives a certification for a year; a refusal
  // sends it back for changes while chances are left, else fails it.
  cloud.control('certification-review', (body) => {
    const user = { id: Number((body && body.userId) || 1001) }
    const application = applicationOf(user, body && body.id)
    if (body.pass) {
      const product = productOf(application.certificationId)
      const expireTime = daysFromNow(365)
      application.status = 2
      application.expireTime = expireTime
      own('held', user).push({
        id: nextId(),
        certificationId: product.id,
        code: product.code,
        certificationName: product.name,
        status: 1,
        expireTime,
      })
    } else {
      application.status = application.remainingChances > 0 ? 3 : 5
      application.rejectReason = String(body.rejectReason || '')
    }
    return application
  })
}
