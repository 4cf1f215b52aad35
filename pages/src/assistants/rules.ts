// The assistants window's rules: the user-number check of the dialog and what an edit sends.

export interface AssistantRecord {
  id: number
  uid: string | number
  nickname: string
  avatar: string
  remark: string
  remoteCpPermission: number
}

export type DialogMode = 'add' | 'edit'

export interface AssistantForm {
  uid: string
  remark: string
  remote_cp_permission: number
}

export const minUidLength = 6

// The message key of the first rule the user number breaks, or '' when it passes. Length and duplicates
// matter only when adding; user numbers compare as text (the cloud may send them as numbers).
export function uidProblem(uid: string, mode: DialogMode, listed: readonly Pick<AssistantRecord, 'uid'>[]): string {
  if (!uid) return 'assistant.uidRequired'
  if (mode !== 'add') return ''
  if (uid.length < minUidLength) return 'assistant.uidTooShort'
  if (listed.some((item) => String(item.uid) === uid)) return 'assistant.alreadyAdded'
  return ''
}

export const findByUid = <T extends Pick<AssistantRecord, 'uid'>>(listed: readonly T[], uid: string): T | undefined =>
  listed.find((item) => String(item.uid) === uid)

export const permissionOf = (value: unknown): number => (Number(value) === 1 ? 1 : 0)

// The dialog's form for an assistant being edited: no note reads as empty, no permission as 0.
export function editForm(assistant: AssistantRecord): AssistantForm {
  return {
    uid: String(assistant.uid),
    remark: typeof assistant.remark === 'string' ? assistant.remark : '',
    remote_cp_permission: permissionOf(assistant.remoteCpPermission),
  }
}

// The body of an edit, or null when neither note nor permission changed.
export function editBody(assistant: AssistantRecord, form: AssistantForm): { remark: string; remoteCpPermission: number } | null {
  const before = editForm(assistant)
  const remark = form.remark ?? ''
  const remoteCpPermission = permissionOf(form.remote_cp_permission)
  if (remark === before.remark && remoteCpPermission === before.remote_cp_permission) return null
  return { remark, remoteCpPermission }
}

// The list of a reply: its `list` of records, else none.
export function assistantsFromReply(reply: unknown): AssistantRecord[] {
  const list = reply && typeof reply === 'object' ? (reply as { list?: unknown }).list : undefined
  return Array.isArray(list)
    ? list.filter((item): item is AssistantRecord => !!item && typeof item === 'object' && !Array.isArray(item))
    : []
}
