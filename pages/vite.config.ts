/// <reference types="vitest/config" />
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import { fileURLToPath, URL } from 'node:url'
import { precompiledCatalogue } from './precompiled-catalogue.ts'

const alias = { '@': fileURLToPath(new URL('./src', import.meta.url)) }

// The pages run in the host's Chromium 102 engine and are packed into the executable from ../dist.
export default defineConfig({
  base: './',
  plugins: [vue(), precompiledCatalogue(alias)],
  resolve: { alias },
  server: { port: 1420, strictPort: true },
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    target: 'chrome102',
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2048,
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.spec.ts'],
  },
})
