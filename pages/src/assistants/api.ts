// The assistants' cloud calls.
import { cloudApi } from '@/cloud/api'
import { apiPaths } from '@/cloud/paths'

export const loadAssistants = () => cloudApi.get<unknown>(apiPaths.assistant.list, { params: { page: 1, size: 100 } })

export const addAssistantCall = (uid: string, remark: string, remoteCpPermission: number) =>
  cloudApi.post<unknown>(apiPaths.assistant.root, { uid, remark, remoteCpPermission })

// Quiet: the window shows the failure's own text once.
export const editAssistantCall = (id: number, remark: string, remoteCpPermission: number) =>
  cloudApi.put<unknown>(apiPaths.assistant.byId(id), { remark, remoteCpPermission }, { showErrorMessage: false })

export const deleteAssistantCall = (id: number) => cloudApi.delete<unknown>(apiPaths.assistant.byId(id))
