// The assistants store: the list and the add, edit and delete actions, each reloading the list.
import { defineStore } from 'pinia'
import { reactive, ref } from 'vue'
import { outcomeUnknown, toldByClient, userText } from '@/cloud/api'
import { resetOnAccountLeft } from '@/cloud/account-boundary'
import { t } from '@/shell/catalogue'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import { toast } from '@/shell/toast'
import { addAssistantCall, deleteAssistantCall, editAssistantCall, loadAssistants } from './api'
import { assistantsFromReply, permissionOf, type AssistantRecord } from './rules'

// Ids go into a path: only positive integers are sent.
function linkId(value: unknown): number | null {
  const id = Number(value)
  return Number.isInteger(id) && id > 0 ? id : null
}

export const useAssistantStore = defineStore('assistant', () => {
  const isLoading = ref(false)
  const isAddLoading = ref(false)
  const assistants = ref<AssistantRecord[]>([])
  // A list that could not be read keeps what it showed and is told as not read.
  const listRead = createReadTracker(reactive(unreadStatus()))

  resetOnAccountLeft(() => {
    isLoading.value = false
    isAddLoading.value = false
    assistants.value = []
    listRead.forget()
  })

  async function refreshAssistantList(): Promise<void> {
    isLoading.value = true
    const outcome = await listRead.run(loadAssistants, (reply) => (assistants.value = assistantsFromReply(reply)), (error) => {
      // The client has already shown the cloud's text or the lost sign-in: one message, not two.
      if (!toldByClient(error)) toast.error(t('assistant.listFailed'))
    })
    if (outcome !== 'overtaken') isLoading.value = false
  }

  // Runs one change; true when it succeeded.
  async function change(work: () => Promise<unknown>, done: string, failed?: (error: unknown) => void): Promise<boolean> {
    isAddLoading.value = true
    try {
      await work()
    } catch (error) {
      failed?.(error)
      return false
    } finally {
      isAddLoading.value = false
    }
    void refreshAssistantList()
    toast.success(t(done))
    return true
  }

  // `notKnown` hears of an add whose outcome is not known (no answer, the cloud's own fault): the dialog
  // reads the list again before it lets the same user number be sent twice.
  const addAssistant = (uid: string, remark: string, remoteCpPermission: unknown, notKnown?: () => void) =>
    change(() => addAssistantCall(uid, remark ?? '', permissionOf(remoteCpPermission)), 'assistant.added', (error) => {
      if (outcomeUnknown(error)) notKnown?.()
    })

  function editAssistant(id: unknown, remark: string, remoteCpPermission: unknown): Promise<boolean> {
    const safe = linkId(id)
    if (safe === null) return Promise.resolve(false)
    return change(
      () => editAssistantCall(safe, remark ?? '', permissionOf(remoteCpPermission)),
      'assistant.edited',
      (error) => {
        // The cloud's or the client's words for the failure; never what the transport said.
        if (!toldByClient(error)) toast.error(userText(error, t('assistant.editFailed')))
      },
    )
  }

  function deleteAssistant(id: unknown): Promise<boolean> {
    const safe = linkId(id)
    if (safe === null) return Promise.resolve(false)
    return change(() => deleteAssistantCall(safe), 'assistant.deleted')
  }

  return {
    listRead: listRead.status,
    isLoading,
    isAddLoading,
    assistants,
    refreshAssistantList,
    addAssistant,
    editAssistant,
    deleteAssistant,
  }
})
