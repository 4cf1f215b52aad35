// Error and success toasts of the match and camera pages, through the shell's one toast.
import { toast } from '@/shell/toast'

export const toastError = (text: string): void => toast.error(text)
export const toastSuccess = (text: string): void => toast.success(text)
export const toastWarning = (text: string): void => toast.warning(text)
