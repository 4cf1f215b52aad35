import { createRouter, createWebHashHistory, type RouteRecordRaw } from 'vue-router'

// Each page is loaded when its route is first shown, so a window loads only the shell and its own page.
export const routes: RouteRecordRaw[] = [
  { path: '/launch', name: 'Launch', component: () => import('@/views/Launch.vue'), meta: { title: 'Velko Sports' } },
  { path: '/', name: 'default', component: () => import('@/views/Main.vue') },
]

export const router = createRouter({
  history: createWebHashHistory(),
  routes,
})
