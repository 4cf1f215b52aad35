import { describe, expect, it } from 'vitest'
import { assistantsFromReply, editBody, findByUid, uidProblem, type AssistantRecord } from './rules'

const listed: AssistantRecord[] = [
  { id: 1, uid: 880002, nickname: '机位老李', avatar: '', remark: '主机位', remoteCpPermission: 1 },
  { id: 2, uid: '880003', nickname: 'B', avatar: '', remark: '', remoteCpPermission: 0 },
]

describe('the user-number rule', () => {
  it.each([
    ['', 'add', 'assistant.uidRequired'],
    ['', 'edit', 'assistant.uidRequired'],
    ['12345', 'add', 'assistant.uidTooShort'],
    ['12345', 'edit', ''],
    ['880002', 'add', 'assistant.alreadyAdded'],
    ['880003', 'add', 'assistant.alreadyAdded'],
    ['880002', 'edit', ''],
    ['880001', 'add', ''],
    ['8800020', 'add', ''],
  ] as const)('%j when %s gives %j', (uid, mode, problem) => {
    expect(uidProblem(uid, mode, listed)).toBe(problem)
  })

  it('finds assistants by user number as text', () => {
    expect(findByUid(listed, '880002')?.id).toBe(1)
    expect(findByUid(listed, '88000')).toBeUndefined()
  })
})

describe('an edit', () => {
  const bare = { id: 3, uid: '880004', nickname: 'C', avatar: '' } as unknown as AssistantRecord
  it.each([
    [listed[0], { remark: '主机位', remote_cp_permission: 1 }, null],
    [listed[0], { remark: '副机位', remote_cp_permission: 1 }, { remark: '副机位', remoteCpPermission: 1 }],
    [listed[0], { remark: '主机位', remote_cp_permission: 0 }, { remark: '主机位', remoteCpPermission: 0 }],
    [bare, { remark: '', remote_cp_permission: 0 }, null],
    [bare, { remark: 'x', remote_cp_permission: 0 }, { remark: 'x', remoteCpPermission: 0 }],
  ])('of %j to %j sends %j', (assistant, form, body) => {
    expect(editBody(assistant, { uid: String(assistant.uid), ...form })).toEqual(body)
  })
})

it('reads the list of a reply and nothing else', () => {
  expect(assistantsFromReply({ list: [listed[0], null, 'x', [1]] })).toEqual([listed[0]])
  expect(assistantsFromReply({ list: 'none' })).toEqual([])
  expect(assistantsFromReply(null)).toEqual([])
})
