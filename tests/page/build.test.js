// @vitest-environment node
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs'
import { dirname, join, relative } from 'node:path'
import { fileURLToPath } from 'node:url'
import { beforeAll, describe, expect, test } from 'vitest'

// Checks the page build that the host embeds: frontend/dist as `npm run build` left it.
const frontend = join(dirname(fileURLToPath(import.meta.url)), '../../frontend')
const dist = join(frontend, 'dist')

function filesUnder(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name)
    return statSync(path).isDirectory() ? filesUnder(path) : [relative(dist, path)]
  })
}

// Splits the flat stylesheet into [prelude, [[property, value], ...]] pairs.
function rulesOf(css) {
  expect(css).not.toMatch(/@media|@supports|@import|@layer/)
  return [...css.replace(/\/\*[^]*?\*\//g, '').matchAll(/([^{}]+)\{([^{}]*)\}/g)].map(([, prelude, body]) => [
    prelude.trim(),
    body.split(';').map((d) => d.trim()).filter(Boolean).map((d) => {
      const colon = d.indexOf(':')
      return [d.slice(0, colon).trim(), d.slice(colon + 1).trim()]
    }),
  ])
}

let files, html, css, js, names
beforeAll(() => {
  if (!existsSync(join(dist, 'index.html'))) throw new Error(`no page build in ${dist}: run npm run build first`)
  files = filesUnder(dist).sort()
  const pick = (re) => files.find((f) => re.test(f))
  names = {
    js: pick(/^assets\/index-.*\.js$/),
    css: pick(/^assets\/index-.*\.css$/),
    font: pick(/^assets\/nunito-v16-latin-regular-.*\.woff2$/),
  }
  html = readFileSync(join(dist, 'index.html'), 'utf8')
  css = readFileSync(join(dist, names.css), 'utf8')
  js = readFileSync(join(dist, names.js), 'utf8')
})

describe('file set', () => {
  test('is exactly the document, one script, one stylesheet and the font, with hashed names', () => {
    expect(files).toHaveLength(4)
    expect(files).toContain('index.html')
    const hash = '[A-Za-z0-9_-]{8}'
    expect(names.js).toMatch(new RegExp(`^assets/index-${hash}\\.js$`))
    expect(names.css).toMatch(new RegExp(`^assets/index-${hash}\\.css$`))
    expect(names.font).toMatch(new RegExp(`^assets/nunito-v16-latin-regular-${hash}\\.woff2$`))
  })

  test('the font is the published Nunito regular Latin WOFF2', () => {
    const published = join(frontend, 'node_modules/@fontsource/nunito/files/nunito-latin-400-normal.woff2')
    const font = readFileSync(join(dist, names.font))
    expect(font.subarray(0, 4).toString('latin1')).toBe('wOF2')
    expect(font.equals(readFileSync(published))).toBe(true)
  })

  test('nothing is inlined and no source map is emitted or referenced', () => {
    for (const [name, text] of Object.entries({ html, css, js })) {
      expect(/sourceMappingURL/.test(text), `${name} references a source map`).toBe(false)
    }
    expect(/data:/.test(html + css), 'a data URL in the document or stylesheet').toBe(false)
    expect(/\burl\(\s*["']?data:/.test(js), 'a data URL in the script').toBe(false)
  })
})

describe('document', () => {
  test('has the doctype, lang "en", the five head elements in order and only the mount element', () => {
    // Whitespace between tags aside, the document is exactly this: no comment, icon, base or inline code.
    expect(html.replace(/>\s+</g, '><').trim()).toBe(
      '<!DOCTYPE html><html lang="en"><head><meta charset="UTF-8" />' +
        '<meta name="viewport" content="width=device-width, initial-scale=1.0" /><title>Tolvarn</title>' +
        `<script type="module" crossorigin src="/${names.js}"></script>` +
        `<link rel="stylesheet" crossorigin href="/${names.css}"></head>` +
        '<body><div id="app"></div></body></html>',
    )
  })

  test('the script module imports, exports and loads nothing and ends by mounting on #app', () => {
    // Tested as booleans so that a failure does not print the whole bundle.
    const has = (re) => re.test(js)
    expect(has(/^\s*import[\s{*"'`]|[;}\s]export[\s{*]|\bimport\s*\(/), 'import or export').toBe(false)
    expect(has(/\/assets\/|\/__shell\//), 'a path of another file').toBe(false)
    expect(has(/\.mount\(["'`]#app["'`]\);?\s*$/), 'mounting on #app at the end').toBe(true)
    // The runtime build only: the template compiler would bring its directive names along.
    expect(has(/[`"']v-(if|else-if|for)[`"']/), 'the template compiler').toBe(false)
  })
})

describe('stylesheet', () => {
  const expected = [
    ['.app-container', [
      ['background-color', '#f0f2f5'], ['flex-direction', 'column'], ['width', '100vw'], ['height', '100vh'],
      ['display', 'flex'], ['overflow', 'hidden'],
    ]],
    ['.title-bar', [
      ['color', '#ecf0f1'], ['box-sizing', 'border-box'], ['--window-drag', 'drag'], ['background-color', '#2c3e50'],
      ['justify-content', 'flex-end'], ['align-items', 'center'], ['height', '40px'], ['padding', '0'],
      ['display', 'flex'], ['position', 'relative'],
    ]],
    ['.window-controls', [['--window-drag', 'no-drag'], ['margin-left', 'auto'], ['display', 'flex']]],
    ['.btn-window', [
      ['--window-drag', 'no-drag'], ['color', '#fff'], ['cursor', 'pointer'], ['background', '0 0'], ['border', 'none'],
      ['border-radius', '0'], ['justify-content', 'center'], ['align-items', 'center'], ['width', '46px'],
      ['height', '40px'], ['margin', '0'], ['font-size', '14px'], ['line-height', '1'],
      ['transition', 'background .15s'], ['display', 'flex'],
    ]],
    ['.btn-min', [['font-size', '20px'], ['transform', 'translateY(-1px)']]],
    ['.btn-max', [['font-size', '16px'], ['transform', 'translateY(-1px)']]],
    ['.btn-min:hover,.btn-max:hover', [['background', '#4f657d']]],
    ['.btn-close', [['background', '0 0'], ['font-size', '15px']]],
    ['.btn-close:hover', [['background', '#e81123']]],
    ['.content-area', [
      ['background-color', '#fff'], ['flex-grow', '1'], ['justify-content', 'center'], ['align-items', 'center'],
      ['width', '100%'], ['display', 'flex'],
    ]],
    ['.web-frame', [['width', '100%'], ['height', '100%']]],
    ['.error-msg', [['color', '#7f8c8d'], ['text-align', 'center'], ['font-size', '20px']]],
    ['html', [['text-align', 'center'], ['color', '#fff'], ['background-color', '#1b2636']]],
    ['body', [['color', '#fff'], ['margin', '0'], ['font-family', 'FONT_LIST']]],
    ['@font-face', [['font-family', 'Nunito'], ['font-style', 'normal'], ['font-weight', '400'], ['src', 'FONT_SRC']]],
    ['#app', [['text-align', 'center'], ['height', '100vh']]],
  ]
  const fontList = [
    'Nunito', '-apple-system', 'BlinkMacSystemFont', 'Segoe UI', 'Roboto', 'Oxygen', 'Ubuntu', 'Cantarell',
    'Fira Sans', 'Droid Sans', 'Helvetica Neue', 'sans-serif',
  ]

  test('holds the scoped rules, then html, body, @font-face and #app, each declaration in order', () => {
    const rules = rulesOf(css)
    const scopes = new Set()
    const actual = rules.map(([prelude, decls], i) => {
      const scoped = i < 12
      const selectors = prelude.split(',').map((s) => {
        const m = s.match(/^(\.[a-z-]+)\[(data-v-[0-9a-f]{8})\](:hover)?$/)
        if (!scoped) return s
        expect(m, `selector ${s} is not scoped`).not.toBeNull()
        scopes.add(m[2])
        return m[1] + (m[3] ?? '')
      })
      return [selectors.join(','), decls.map(([p, v]) => {
        if (p === 'font-family' && prelude === 'body') {
          expect(v.split(',').map((f) => f.trim().replace(/^["']|["']$/g, ''))).toEqual(fontList)
          return [p, 'FONT_LIST']
        }
        if (p === 'src') {
          expect(v.replace(/\s+/g, '')).toBe(`local(""),url(/${names.font})format("woff2")`)
          return [p, 'FONT_SRC']
        }
        return [p, v]
      })]
    })
    expect(actual).toEqual(expected)
    // One scope attribute for the component, the same one the script module gives its elements.
    expect(scopes.size).toBe(1)
    expect(js.includes([...scopes][0]), 'the same scope id in the script').toBe(true)
  })

  test('marks nothing outside the title bar as a drag region', () => {
    const marked = rulesOf(css).filter(([, decls]) => decls.some(([p]) => p === '--window-drag'))
    expect(marked.map(([prelude]) => prelude.replace(/\[data-v-[0-9a-f]{8}\]/g, ''))).toEqual([
      '.title-bar', '.window-controls', '.btn-window',
    ])
  })
})
