/// <reference types="vitest/config" />
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import { fileURLToPath, URL } from 'node:url'
import { precompiledCatalogue } from './precompiled-catalogue.ts'

const alias = { '@': fileURLToPath(new URL('./src', import.meta.url)) }

// The tests read local time in one zone wherever they run, so that `npx vitest` and `npm test` agree and
// local-time mistakes show: UTC+8 is the product's home zone, and there a date read as UTC moves by hours.
// Set before the test workers start, which inherit it.
process.env.TZ = 'Asia/Shanghai'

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
    setupFiles: ['src/area-texts.setup.ts'],
    // Checks about types alone live in *.test-d.ts: Vitest runs the type checker over them, so a green
    // run means they held (at run time they would pass whatever the types say).
    typecheck: { enabled: true, include: ['src/**/*.test-d.ts'], tsconfig: './tsconfig.json' },
  },
})
