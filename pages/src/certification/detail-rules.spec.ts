import { describe, expect, it } from 'vitest'
import { detailRows, fieldKind, generalMask, maskEmail, maskIdNumber, maskPhoneNumber, serviceTitles } from './detail-rules'
import type { FormField } from './records'

const field = (key: string, label: string, type: FormField['type'] = 'text'): FormField => ({
  key,
  label,
  type,
  required: false,
  placeholder: '',
  options: [],
})

describe('masks', () => {
  it.each([
    ['', ''],
    ['a', '*'],
    ['ab', 'a*'],
    ['abc', 'a***c'],
    ['北京市朝阳区', '北***区'],
  ])('general %s → %s', (value, masked) => expect(generalMask(value)).toBe(masked))

  it.each([
    ['110101199003071234', '11**************34'],
    ['1234', '1***4'],
    ['12345', '12*45'],
  ])('ID number %s → %s', (value, masked) => expect(maskIdNumber(value)).toBe(masked))

  it.each([
    ['13812345678', '138****678'],
    ['138-1234-5678', '138****678'],
    ['123456', '1***6'],
  ])('phone %s → %s', (value, masked) => expect(maskPhoneNumber(value)).toBe(masked))

  it.each([
    ['zhangming@example.com', 'z***@example.com'],
    ['@example.com', '@***m'],
    ['name@', 'n***@'],
    ['plain', 'p***n'],
  ])('e-mail %s → %s', (value, masked) => expect(maskEmail(value)).toBe(masked))

  it.each([
    ['realName', '真实姓名', 'name'],
    ['REALNAME', '', 'name'],
    ['holderIdCard', '证件', 'id'],
    ['x', '身份证号', 'id'],
    ['backupContactPhone', '', 'phone'],
    ['contact', '手机', 'phone'],
    ['workEmail', '', 'email'],
    ['x', '邮件地址', 'email'],
    ['address', '地址', 'other'],
  ])('%s / %s is a %s field', (key, label, kind) => expect(fieldKind(key, label)).toBe(kind))
})

describe('detail rows', () => {
  const fields = [
    field('realName', '真实姓名'),
    field('idCard', '身份证号'),
    field('contactPhone', '联系电话'),
    field('email', '邮箱'),
    field('idCardFront', '身份证人像面', 'image'),
    field('frontPhoto', '身份证人像面', 'image'),
    field('photo', '工作照', 'image'),
    field('empty', '空'),
    field('intro', '简介'),
  ]
  const values = {
    realName: '张明',
    idCard: '110101199003071234',
    contactPhone: '13812345678',
    email: 'zhangming@example.com',
    idCardFront: '/uploads/a.png',
    frontPhoto: '/uploads/c.png',
    photo: '/uploads/b.png',
    empty: '',
    intro: '十年解说经验',
  }

  it('masks a passed application and leaves out its ID-card images, by key or by label', () => {
    expect(detailRows(fields, values, 2).map((row) => [row.key, row.value])).toEqual([
      ['realName', '张明'],
      ['idCard', '11**************34'],
      ['contactPhone', '138****678'],
      ['email', 'z***@example.com'],
      ['photo', '/uploads/b.png'],
      ['intro', '十***验'],
    ])
  })

  it('shows another status as it was written, images included', () => {
    const rows = detailRows(fields, values, 1)
    expect(rows.map((row) => row.key)).toEqual(['realName', 'idCard', 'contactPhone', 'email', 'idCardFront', 'frontPhoto', 'photo', 'intro'])
    expect(rows.find((row) => row.key === 'idCard')?.value).toBe('110101199003071234')
  })

  it('finds service titles anywhere in the tree', () => {
    const tree = [
      { id: 1, title: '赛事运营', children: [{ id: 11, title: '赛事策划', children: [] }] },
      { id: 3, title: '场馆租赁', children: [] },
    ]
    expect(serviceTitles(tree, [11, 3, 99])).toEqual(['赛事策划', '场馆租赁'])
  })
})
