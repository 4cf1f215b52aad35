// The start of every window's page script, in order: catalogue, routes and stores are defined by the
// imports; then the context menu is suppressed, the brand colours set, the fonts registered without
// waiting, and the application mounted.
import { createApp } from 'vue'
import { createPinia } from 'pinia'
import App from './App.vue'
import { i18n } from './catalogue'
import { router } from './router'
import { applyBrandColours } from './theme'
import { loadDynamicFonts } from './fonts'
import { installAccountHooks } from '@/cloud/account'
import './base.css'

export function startPages(): void {
  // Every right-click, before any element sees it.
  document.addEventListener('contextmenu', (event) => event.preventDefault(), { capture: true })
  applyBrandColours(document.documentElement)
  void loadDynamicFonts()
  const app = createApp(App)
  app.use(createPinia())
  installAccountHooks()
  app.use(i18n)
  // The component kit registers per page: each page imports the components it draws.
  app.use(router)
  app.mount('#app')
}
