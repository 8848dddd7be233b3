import { fileURLToPath } from 'node:url'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

const here = (path) => fileURLToPath(new URL(path, import.meta.url))
const testsDir = here('../tests/page')

export default defineConfig({
  plugins: [vue()],
  publicDir: false,
  resolve: {
    alias: {
      // Templates are compiled at build time, so the runtime build is enough.
      vue: here('node_modules/vue/dist/vue.runtime.esm-bundler.js'),
      // The tests live outside this folder; their imports resolve from here.
      '@vue/test-utils': here('node_modules/@vue/test-utils'),
      'playwright-core': here('node_modules/playwright-core'),
    },
  },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
    sourcemap: false,
  },
  server: { fs: { allow: [here('.'), testsDir] } },
  test: {
    dir: testsDir,
    include: ['**/*.test.js'],
    environment: 'happy-dom',
    // Generous for a loaded machine: the layout tests drive a real browser.
    testTimeout: 20_000,
    expect: { poll: { timeout: 5_000 } },
    // Frames in the component tests must never reach the network.
    environmentOptions: { happyDOM: { settings: { disableIframePageLoading: true } } },
  },
})
