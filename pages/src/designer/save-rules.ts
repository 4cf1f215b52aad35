// What stops a save, in the order the user meets the reasons, and the pieces of a save that need no canvas.

export interface LocalMaterial {
  id: string
  name: string
  mtr_type?: string
  thumbnail?: string
  [key: string]: unknown
}

export interface SaveCheck {
  name: string
  previewing: boolean
  elementCount: number
  templateId: string
  templateType: string
  templates: readonly LocalMaterial[]
  // The newest read of the local list answered: a list that could not be read says nothing about names.
  templatesKnown: boolean
}

/** The catalogue key of the first reason the save cannot go ahead, or null. */
export function saveRefusal(check: SaveCheck): string | null {
  const name = check.name.trim()
  if (!name) return 'designer.save.needName'
  if (check.previewing) return 'designer.save.leavePreview'
  if (check.elementCount === 0) return 'designer.save.noElements'
  // Only a new design can take another material's name: saving an open material overwrites itself.
  if (!check.templateId) {
    if (!check.templatesKnown) return 'designer.save.listNotRead'
    const taken = check.templates.some(
      (entry) => String(entry.name ?? '').trim() === name && (entry.mtr_type ?? 'score_bar') === check.templateType,
    )
    if (taken) return 'designer.save.duplicate'
  }
  return null
}

/** A new material's id: base-36 milliseconds, then six random base-36 characters. */
export function newMaterialId(now: number = Date.now(), random: () => number = Math.random): string {
  let tail = ''
  for (let i = 0; i < 6; i++) tail += Math.floor(random() * 36).toString(36)
  return Math.floor(now).toString(36) + tail
}

/** The category decides the type: the score-board category makes a score bar. */
export function typeForCategory(categories: readonly { id: unknown; code?: unknown }[], id: unknown): 'score_bar' | 'other' {
  const found = categories.find((category) => category.id === id)
  return found?.code === 'score_board' ? 'score_bar' : 'other'
}
