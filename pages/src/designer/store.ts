// The designer's state: what the header, the layer list, the properties panel and the overlay show.
// The canvas itself lives in the canvas controller, which writes here after each change.
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { t } from '@/shell'
import type { AnimationClip } from '@/material-doc'
import type { Point } from './warp'
import type { LocalMaterial } from './save-rules'

export interface QuadOverlay {
  corners: Point[]
  mids: Point[]
  active: boolean
}

export interface RadiusOverlay {
  handles: Point[]
}

export const useDesignerStore = defineStore('material-designer', () => {
  const templateId = ref('')
  // The name before the window opens anything; opening clears it.
  const templateName = ref(t('designer.untitled'))
  const templateType = ref('score_bar')
  const templateCategoryId = ref<unknown>(undefined)
  const templateSportType = ref('')
  const templates = ref<LocalMaterial[]>([])
  const elementsVersion = ref(0)
  const selectedIds = ref<number[]>([])
  const previewing = ref(false)
  const zoomPercent = ref(100)
  const canvasWidth = ref(1920)
  const canvasHeight = ref(1080)
  const canvasScreen = ref({ x: 0, y: 0, w: 0, h: 0 })
  const animationClips = ref<AnimationClip[]>([])
  const canUndo = ref(false)
  const canRedo = ref(false)
  const selectMode = ref<'element' | 'group'>('element')
  const expandedGroups = ref<Record<number, boolean>>({})
  const fromScene = ref(false)
  const quadEditing = ref(false)
  const quadOverlay = ref<QuadOverlay | null>(null)
  const radiusHandlesEnabled = ref(false)
  const radiusOverlay = ref<RadiusOverlay | null>(null)

  /** A new design: everything as at the start, the name empty. */
  function resetNew(): void {
    templateId.value = ''
    templateName.value = ''
    templateType.value = 'score_bar'
    templateCategoryId.value = undefined
    templateSportType.value = ''
    previewing.value = false
    animationClips.value = []
    selectMode.value = 'element'
    expandedGroups.value = {}
    fromScene.value = false
    quadEditing.value = false
    quadOverlay.value = null
    radiusHandlesEnabled.value = false
    radiusOverlay.value = null
    selectedIds.value = []
  }

  return {
    templateId,
    templateName,
    templateType,
    templateCategoryId,
    templateSportType,
    templates,
    elementsVersion,
    selectedIds,
    previewing,
    zoomPercent,
    canvasWidth,
    canvasHeight,
    canvasScreen,
    animationClips,
    canUndo,
    canRedo,
    selectMode,
    expandedGroups,
    fromScene,
    quadEditing,
    quadOverlay,
    radiusHandlesEnabled,
    radiusOverlay,
    resetNew,
  }
})

export type DesignerStore = ReturnType<typeof useDesignerStore>
