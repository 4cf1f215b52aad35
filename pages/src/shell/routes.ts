// Every hash route of the application. Each page is its own chunk, loaded when its route is first shown,
// so a window loads only the shell and its own page. `requiresAuth` routes wait for the account sync and
// send a signed-out window to sign-in.
import type { RouteRecordRaw } from 'vue-router'

declare module 'vue-router' {
  interface RouteMeta {
    requiresAuth?: boolean
    // The route shows only the texts every window starts with; any other route waits for the areas' texts.
    // main.ts names these routes too, to leave the areas' texts out of a window that starts at one.
    startTextsOnly?: boolean
  }
}

export const routes: RouteRecordRaw[] = [
  { path: '/launch', name: 'Launch', component: () => import('@/launch/Launch.vue'), meta: { startTextsOnly: true } },
  { path: '/', name: 'default', component: () => import('@/hall/Main.vue'), meta: { requiresAuth: true } },
  { path: '/login', name: 'Login', component: () => import('@/login/Login.vue'), meta: { startTextsOnly: true } },
  { path: '/help', name: 'Help', component: () => import('@/help/Help.vue') },
  { path: '/inform', name: 'Inform', component: () => import('@/inform/Inform.vue') },
  { path: '/updater', name: 'Updater', component: () => import('@/updater/Updater.vue') },
  {
    path: '/plugin/technical-statistics',
    name: 'TechnicalStatistics',
    component: () => import('@/techstats/TechnicalStatistics.vue'),
    meta: { requiresAuth: true },
  },
  {
    path: '/plugin/assistant',
    name: 'Assistant',
    component: () => import('@/assistants/Assistant.vue'),
    meta: { requiresAuth: true },
  },
  {
    path: '/plugin/games',
    name: 'Games',
    component: () => import('@/matches/GamesManager.vue'),
    meta: { requiresAuth: true },
  },
  {
    path: '/plugin/camera-position',
    name: 'CameraPosition',
    component: () => import('@/cameras/CameraPosition.vue'),
    meta: { requiresAuth: true },
  },
  {
    path: '/plugin/uploader',
    name: 'Uploader',
    component: () => import('@/uploader/Uploader.vue'),
    meta: { requiresAuth: true },
  },
  {
    path: '/plugin/material-designer',
    name: 'MaterialDesigner',
    component: () => import('@/designer/MaterialDesigner.vue'),
    meta: { requiresAuth: true },
  },
  {
    path: '/plugin/material-manager',
    name: 'MaterialManager',
    component: () => import('@/materials/MaterialManager.vue'),
    meta: { requiresAuth: true },
  },
  {
    path: '/plugin/user-center',
    name: 'UserCenter',
    component: () => import('@/user-center/UserCenter.vue'),
    meta: { requiresAuth: true },
  },
  {
    path: '/plugin/certification-center',
    name: 'CertificationCenter',
    component: () => import('@/certification/CertificationCenter.vue'),
    meta: { requiresAuth: true },
  },
]
