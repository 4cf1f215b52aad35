// Builds the designer benchmark into one classic script that sets window.__designerBench.
import { fileURLToPath } from 'node:url'

const pages = fileURLToPath(new URL('../../pages/', import.meta.url))

export default {
  root: pages,
  // The entry lies outside the pages: its own imports of the canvas library resolve in the pages' packages.
  resolve: { alias: { '@': `${pages}src`, 'leafer-ui': `${pages}node_modules/leafer-ui`, '@leafer-in': `${pages}node_modules/@leafer-in` } },
  build: {
    target: 'chrome102',
    lib: {
      entry: fileURLToPath(new URL('./canvas.entry.ts', import.meta.url)),
      name: '__designerBench',
      formats: ['iife'],
      fileName: () => 'designer-bench.js',
    },
  },
}
