// The designer's async work and its failures: opening what the route asks for, the lists, the fonts,
// files, binding and saving. Components call these; only these talk to the host and the cloud.
import { reactive, ref, shallowRef } from 'vue'
import { emit, onRouteRepeated } from '@/bridge'
import { BINDING_ROLES, set_font_aliases, type MaterialDoc } from '@/material-doc'
import { isObject } from '@/material-doc/numbers'
import {
  closeWindow,
  cssUrl,
  decodeDocParam,
  fontFileUrl,
  listFontsOnce,
  t,
  requestHandedDoc,
  tell,
  toast,
} from '@/shell'
import { createReadTracker, unreadStatus } from '@/shell/read-state'
import type { IUI } from 'leafer-ui'
import {
  listMaterials,
  loadCategories,
  loadCloudFonts,
  loadMaterial,
  loadSports,
  saveMaterial,
  type MarketCategory,
  type Sport,
} from './designer-api'
import { DEFAULT_FONT_OPTIONS, SYSTEM_DEFAULT, fontChoicesFrom, type CloudFont, type FontOption, type HostFonts } from './font-options'
import { queryOfRoute, readDesignerQuery, takeSceneDoc } from './query'
import { newMaterialId, saveRefusal, typeForCategory } from './save-rules'
import { useDesignerStore } from './store'
import { fileRefusal } from './file-rules'
import { designFingerprint, type UnsavedAnswer } from './unsaved'
import type { DesignCanvas } from './canvas/design-canvas'
import { isInternal } from './canvas/design-canvas'

export function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(String(reader.result))
    reader.onerror = () => reject(reader.error ?? new Error('read failed'))
    reader.readAsDataURL(file)
  })
}

export const DESIGNER_WINDOW = 'material-designer'

const errorText = (reason: unknown) => (reason instanceof Error ? reason.message : String(reason))

export function useDesigner(canvas: () => DesignCanvas | null) {
  const store = useDesignerStore()
  const categories = shallowRef<MarketCategory[]>([])
  const sports = shallowRef<Sport[]>([])
  const fontOptions = ref<FontOption[]>([...DEFAULT_FONT_OPTIONS, { label: t('designer.props.systemDefault'), value: SYSTEM_DEFAULT }])
  const saving = ref(false)
  const registeredFaces: FontFace[] = []
  // The design as it was last opened or saved, to tell whether closing or opening another loses work.
  let savedFingerprint = ''
  /** Set while the unsaved-changes question is open: called with the user's answer. */
  const unsavedQuestion = shallowRef<((answer: UnsavedAnswer) => void) | null>(null)

  // Each list knows whether it has been read: one that could not be read keeps what it showed and is never
  // taken for a list of none (an empty select, the duplicate-name check passing on no materials).
  const templatesRead = createReadTracker(reactive(unreadStatus()))
  const categoriesRead = createReadTracker(reactive(unreadStatus()))
  const sportsRead = createReadTracker(reactive(unreadStatus()))
  const fontsRead = createReadTracker(reactive(unreadStatus()))

  async function refreshTemplates(): Promise<void> {
    await templatesRead.run(listMaterials, (list) => (store.templates = Array.isArray(list) ? list : []))
  }

  const readCategories = () => categoriesRead.run(loadCategories, (list) => (categories.value = list))
  const readSports = () => sportsRead.run(loadSports, (list) => (sports.value = list))

  async function loadLists(): Promise<void> {
    await Promise.all([readCategories(), readSports(), refreshTemplates()])
  }

  /** Reads again the cloud lists that could not be read; the others stay as they are. */
  async function retryLists(): Promise<void> {
    await Promise.all([
      categoriesRead.status.failed ? readCategories() : undefined,
      sportsRead.status.failed ? readSports() : undefined,
    ])
  }

  // ------------------------------------------------------------------ fonts

  // The newest answers of the two font lists: a read that fails for one keeps the other's answer and what
  // the earlier read of it brought.
  let knownCloudFonts: CloudFont[] | undefined
  let knownHostFonts: HostFonts | undefined

  function installFonts(): void {
    const systemDefault = { label: t('designer.props.systemDefault'), value: SYSTEM_DEFAULT }
    const choices = fontChoicesFrom(knownCloudFonts, knownHostFonts, (file, dir) => fontFileUrl(file, dir))
    dropFonts()
    for (const face of choices.faces) {
      // Families are registered as they are: a face object needs no quoting, unlike a style-sheet rule.
      const fontFace = new FontFace(face.family, cssUrl(face.url))
      document.fonts.add(fontFace)
      registeredFaces.push(fontFace)
    }
    fontOptions.value = [...choices.options, systemDefault]
    set_font_aliases(choices.aliases)
  }

  /**
   * The cloud's font list with the host's files for their faces. When the cloud's list cannot be read the
   * select still offers what is known (the installed families, or the two shipped fonts) and says that the
   * cloud's list could not be read, with a retry that reads both again and registers the faces.
   */
  async function loadFonts(): Promise<void> {
    await fontsRead.run(
      async () => {
        const [cloud, host] = await Promise.allSettled([loadCloudFonts(), listFontsOnce()])
        if (cloud.status === 'fulfilled') knownCloudFonts = cloud.value
        if (host.status === 'fulfilled') knownHostFonts = host.value
        // Without the host's list (an installation without a fonts folder) the cloud's fonts are offered
        // all the same, drawn by the fallback face: the list is whole, only the faces are missing.
        if (cloud.status === 'rejected') throw cloud.reason
      },
      installFonts,
      installFonts,
    )
  }

  function dropFonts(): void {
    for (const face of registeredFaces) document.fonts.delete(face)
    registeredFaces.length = 0
  }

  // ------------------------------------------------------------------ unsaved changes

  function fingerprint(): string {
    const nodes = canvas()?.designNodes() ?? []
    return designFingerprint(nodes, {
      name: store.templateName,
      type: store.templateType,
      categoryId: store.templateCategoryId,
      sportType: store.templateSportType,
    })
  }

  /** The design as it is now counts as saved. */
  function markSaved(): void {
    savedFingerprint = fingerprint()
  }

  function hasUnsavedChanges(): boolean {
    return fingerprint() !== savedFingerprint
  }

  function answerUnsaved(answer: UnsavedAnswer): void {
    const resolve = unsavedQuestion.value
    unsavedQuestion.value = null
    resolve?.(answer)
  }

  /**
   * Whether the design may be closed or replaced now. A changed design asks first: saving keeps the
   * window when the save is refused or fails, cancelling keeps the design.
   */
  async function mayLeave(): Promise<boolean> {
    if (!hasUnsavedChanges()) return true
    if (unsavedQuestion.value) return false
    const answer = await new Promise<UnsavedAnswer>((resolve) => (unsavedQuestion.value = resolve))
    if (answer === 'cancel') return false
    if (answer === 'discard') return true
    await save()
    return !hasUnsavedChanges()
  }

  async function close(): Promise<void> {
    if (await mayLeave()) await closeWindow(DESIGNER_WINDOW).catch(() => undefined)
  }

  // ------------------------------------------------------------------ opening

  function adoptDoc(doc: MaterialDoc, id: string, fromScene: boolean): void {
    store.templateId = id
    store.templateName = typeof doc.name === 'string' ? doc.name : ''
    store.templateType = typeof doc.mtrType === 'string' && doc.mtrType ? doc.mtrType : 'score_bar'
    store.templateCategoryId = doc.categoryId ?? undefined
    store.templateSportType = typeof doc.sportType === 'string' ? doc.sportType : ''
    if (store.previewing) canvas()?.stopPreview()
    store.fromScene = fromScene
    canvas()?.loadDoc(doc)
    markSaved()
  }

  function showParseFailure(): void {
    tell({
      theme: 'danger',
      header: t('designer.open.parseHeader'),
      body: t('designer.open.parseBody'),
      confirmText: t('designer.open.parseOk'),
    })
  }

  async function openFromQuery(query: Record<string, unknown>): Promise<void> {
    const request = readDesignerQuery(query)
    // A request for a new design while one is being drawn shows that one: nothing of it is lost.
    if (request.kind === 'new' && !store.templateId && !store.fromScene) return
    if (!(await mayLeave())) return
    if (request.kind === 'new') {
      if (store.previewing) canvas()?.stopPreview()
      store.resetNew()
      canvas()?.reset()
      markSaved()
      return
    }
    if (request.kind === 'scene') {
      // The opener holds the document in memory and hands it over once, on request.
      const text = await requestHandedDoc(request.docKey)
      const doc = takeSceneDoc(request.docKey, () => text, decodeDocParam)
      if (!doc) return showParseFailure()
      adoptDoc(doc, request.id, true)
      return
    }
    if (request.kind === 'local') {
      try {
        const doc = await loadMaterial(request.id)
        if (!isObject(doc) || !Array.isArray(doc.elements)) throw new Error('not a document')
        const material = doc as unknown as MaterialDoc
        const entry = store.templates.find((item) => item.id === request.id)
        adoptDoc({ ...material, name: typeof material.name === 'string' ? material.name : (entry?.name ?? '') }, request.id, false)
      } catch {
        toast.error(t('designer.open.missing'))
        void refreshTemplates()
      }
    }
  }

  /** The route asked for again (no hash change reaches the router) opens what it names again. */
  function followRepeatedRoutes(): () => void {
    return onRouteRepeated((route) => void openFromQuery(queryOfRoute(route)))
  }

  // ------------------------------------------------------------------ categories

  function chooseCategory(id: unknown): void {
    store.templateCategoryId = id ?? undefined
    store.templateType = typeForCategory(categories.value, id)
  }

  // ------------------------------------------------------------------ files

  function pickFile(accept: string): Promise<File | null> {
    return new Promise((resolve) => {
      const input = document.createElement('input')
      input.type = 'file'
      input.accept = accept
      input.onchange = () => resolve(input.files?.[0] ?? null)
      input.click()
    })
  }

  async function addFile(kind: 'Image' | 'SVG'): Promise<void> {
    if (store.previewing) return
    const file = await pickFile(kind === 'SVG' ? '.svg,image/svg+xml' : 'image/jpeg,image/png')
    if (!file) return
    const refusal = fileRefusal(file, kind === 'SVG' ? 'svg' : 'image')
    if (refusal) return void toast.warning(t(refusal))
    canvas()?.add(kind, await readAsDataUrl(file))
  }

  async function replacePicture(): Promise<void> {
    const target = canvas()?.first()
    if (!target || store.previewing) return
    const svg = (target.data as { matType?: unknown } | undefined)?.matType === 'svg'
    const file = await pickFile(svg ? '.svg,image/svg+xml' : 'image/*')
    if (!file) return
    const refusal = fileRefusal(file, 'replace')
    if (refusal) return void toast.warning(t(svg ? 'designer.files.svgSize' : refusal))
    canvas()?.edit({ url: await readAsDataUrl(file) }, target)
  }

  // ------------------------------------------------------------------ binding

  function bind(role: string | undefined): void {
    const design = canvas()
    const target = design?.first()
    if (!design || !target || store.previewing) return
    if (!role) {
      design.change('解绑角色', (node) => (node.className = ''), target)
      return
    }
    const entry = BINDING_ROLES.find((item) => item.role === role)
    design.change('绑定角色', (node) => {
      if (entry && !entry.several) {
        const others: IUI[] = []
        const visit = (parent: IUI) =>
          ((parent.children ?? []) as IUI[]).forEach((child) => {
            if (isInternal(child)) return
            if (child !== node && child.className === role) others.push(child)
            visit(child)
          })
        visit(design.frame)
        for (const other of others) {
          other.className = ''
          toast.info(t('designer.props.transferred', { role: t('designer.roles.' + role) }))
        }
      }
      node.className = role
    }, target)
  }

  // ------------------------------------------------------------------ saving

  async function save(): Promise<void> {
    const design = canvas()
    if (!design || saving.value) return
    saving.value = true
    try {
      // A new design's name is checked against the local list: one that could not be read is read again first.
      const listUnread = () => !templatesRead.status.known || templatesRead.status.failed
      if (!store.templateId && listUnread()) await refreshTemplates()
      const refusal = saveRefusal({
        name: store.templateName,
        previewing: store.previewing,
        elementCount: design.userChildren().length,
        templateId: store.templateId,
        templateType: store.templateType,
        templates: store.templates,
        templatesKnown: !listUnread(),
      })
      if (refusal) return void toast.warning(t(refusal))
      const name = store.templateName.trim()
      const built = await design.buildDoc(name, store.templateType)
      if (!built) return void toast.warning(t('designer.save.empty'))
      const doc: MaterialDoc = { ...built.doc, name, animationClips: store.animationClips }
      if (store.templateSportType) doc.sportType = store.templateSportType
      else delete doc.sportType
      doc.categoryId = store.templateCategoryId as MaterialDoc['categoryId']
      // A failed first save keeps this id: the retry overwrites the same material.
      if (!store.templateId) store.templateId = newMaterialId()
      const id = store.templateId
      let answered: { name?: unknown } | null
      try {
        answered = await saveMaterial({ id, name, mtrType: store.templateType, doc, ...(built.thumbnail ? { thumbnail: built.thumbnail } : {}) })
      } catch (reason) {
        return void toast.error(t('designer.save.failed', { reason: errorText(reason) }))
      }
      if (answered && typeof answered.name === 'string') store.templateName = answered.name
      markSaved()
      await refreshTemplates()
      toast.success(t('designer.save.saved'))
      if (store.fromScene) {
        await emit('designer-material-saved', { id, doc }).catch(() => undefined)
        await closeWindow(DESIGNER_WINDOW).catch(() => undefined)
      }
    } finally {
      saving.value = false
    }
  }

  return {
    store,
    categories,
    sports,
    categoriesRead: categoriesRead.status,
    sportsRead: sportsRead.status,
    fontsRead: fontsRead.status,
    fontOptions,
    saving,
    loadLists,
    retryLists,
    loadFonts,
    dropFonts,
    openFromQuery,
    followRepeatedRoutes,
    markSaved,
    unsavedQuestion,
    answerUnsaved,
    close,
    chooseCategory,
    addFile,
    replacePicture,
    bind,
    save,
  }
}
