// @vitest-environment node
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import { dirname, extname, join, normalize } from 'node:path'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'
import { afterAll, beforeAll, beforeEach, describe, expect, test } from 'vitest'

// The built page in Debian's headless Chromium, served from 127.0.0.1 by a server of
// this test's own, with a stand-in for the shell's page-side objects.
const dist = join(dirname(fileURLToPath(import.meta.url)), '../../frontend/dist')
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8', '.woff2': 'font/woff2' }

let server, origin, context, profile
const requests = []

function serveDist(req, res) {
  const path = new URL(req.url, 'http://x').pathname
  requests.push(path)
  if (path === '/framed') {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' })
    return res.end('<!doctype html><body style="margin:0;background:#0a0">framed</body>')
  }
  const file = join(dist, normalize(path === '/' ? '/index.html' : path))
  if (!file.startsWith(dist) || !statSync(file, { throwIfNoEntry: false })?.isFile()) {
    res.writeHead(404)
    return res.end()
  }
  res.writeHead(200, { 'content-type': types[extname(file)] })
  res.end(readFileSync(file))
}

// Runs before the page's module: records the commands and answers GetUrl with `reply`.
function stubShell(reply) {
  window.__sent = []
  window.host = { main: { App: { GetUrl: () => { window.__sent.push('GetUrl'); return Promise.resolve(reply) } } } }
  window.shell = {
    toggleMaximise: () => window.__sent.push('toggleMaximise'),
    quit: () => window.__sent.push('quit'),
  }
}

async function openPage({ width, height }, reply = '') {
  const page = await context.newPage()
  await page.setViewportSize({ width, height })
  await page.addInitScript(stubShell, reply)
  await page.goto(`${origin}/`)
  await page.waitForFunction(() => window.__sent.includes('GetUrl'))
  await page.evaluate(() => document.fonts.ready)
  return page
}

beforeAll(async () => {
  server = createServer(serveDist)
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  origin = `http://127.0.0.1:${server.address().port}`
  profile = mkdtempSync(join(tmpdir(), 'page-layout-'))
  context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  })
}, 60_000)

afterAll(async () => {
  await context?.close()
  await new Promise((resolve) => server?.close(resolve))
  if (profile) rmSync(profile, { recursive: true, force: true })
})

beforeEach(() => { requests.length = 0 })

const sizes = [
  { width: 1024, height: 700 },
  { width: 320, height: 240 },
  { width: 1366, height: 1024 },
  { width: 200, height: 100 },
]

describe('layout', () => {
  test.each(sizes)('at $width x $height the root covers the viewport and the bar holds the buttons at the right', async (size) => {
    const page = await openPage(size)
    const m = await page.evaluate(() => {
      const box = (sel) => {
        const el = document.querySelector(sel)
        const r = el.getBoundingClientRect()
        return { x: r.x, y: r.y, w: r.width, h: r.height, ow: el.offsetWidth, oh: el.offsetHeight, ol: el.offsetLeft, ot: el.offsetTop }
      }
      const doc = document.scrollingElement
      return {
        root: box('.app-container'),
        bar: box('.title-bar'),
        max: box('.btn-max'),
        close: box('.btn-close'),
        title: box('.title-text'),
        area: box('.content-area'),
        scroll: { sw: doc.scrollWidth, sh: doc.scrollHeight, cw: doc.clientWidth, ch: doc.clientHeight },
        inner: { w: window.innerWidth, h: window.innerHeight },
        // Below the raised maximise button lies the controls row, which is no drag region.
        hits: [38.5, 39.5].map((y) => document.elementFromPoint(window.innerWidth - 69, y)?.className),
      }
    })
    const { width, height } = size
    expect(m.inner).toEqual({ w: width, h: height })
    // No scroll bars: the document is exactly the viewport, the root container too.
    expect(m.scroll).toEqual({ sw: width, sh: height, cw: width, ch: height })
    expect(m.root).toMatchObject({ x: 0, y: 0, w: width, h: height })
    expect(m.bar).toMatchObject({ x: 0, y: 0, w: width, h: 40 })
    expect(m.title).toMatchObject({ x: 0, w: 0, h: 0 })
    if (width >= 92) {
      expect(m.close).toMatchObject({ x: width - 46, y: 0, w: 46, h: 40 })
      // The maximise button is drawn 1 px up, its layout slot is the bar's full height.
      expect(m.max).toMatchObject({ x: width - 92, y: -1, w: 46, h: 40, ot: 0 })
      expect(m.hits).toEqual(['btn-window btn-max', 'window-controls'])
    }
    expect(m.area).toMatchObject({ x: 0, y: 40, w: width })
    // Where the notice does not fit, the area grows past the root, which clips it.
    if (height >= 240) expect(m.area.h).toBe(height - 40)
    else expect(m.area.h).toBeGreaterThan(height - 40)
    await page.close()
  })

  test('a usable address gives a frame filling the content area edge to edge', async () => {
    const page = await openPage({ width: 800, height: 500 }, `${origin}/framed`)
    const frame = page.locator('iframe.web-frame')
    await expect.poll(() => frame.count()).toBe(1)
    expect(await frame.boundingBox()).toEqual({ x: 0, y: 40, width: 800, height: 460 })
    await expect.poll(() => requests.includes('/framed')).toBe(true)
    expect(await page.locator('.error-msg').count()).toBe(0)
    await page.close()
  })
})

describe('look and feel', () => {
  test('colours, the notice, the font and the drag marks as the web view computes them', async () => {
    const page = await openPage({ width: 640, height: 400 }, 'ftp://x')
    const styles = await page.evaluate(() => {
      const cs = (sel) => getComputedStyle(document.querySelector(sel))
      const drag = (sel) => cs(sel).getPropertyValue('--window-drag').trim()
      return {
        html: cs('html').backgroundColor,
        bar: [cs('.title-bar').backgroundColor, cs('.title-bar').cursor],
        area: cs('.content-area').backgroundColor,
        notice: [cs('.error-msg').color, cs('.error-msg').fontSize, document.querySelector('.error-msg').innerText],
        buttons: [cs('.btn-max').color, cs('.btn-max').backgroundColor, cs('.btn-max').cursor, cs('.btn-close').backgroundColor],
        drag: ['.title-bar', '.title-text', '.window-controls', '.btn-max', '.btn-close', 'html', 'body', '#app',
          '.app-container', '.content-area', '.error-msg'].map(drag),
        font: document.fonts.check('16px Nunito') && [...document.fonts].some((f) => f.family === 'Nunito' && f.status === 'loaded'),
      }
    })
    expect(styles).toEqual({
      html: 'rgb(27, 38, 54)',
      bar: ['rgb(44, 62, 80)', 'auto'],
      area: 'rgb(255, 255, 255)',
      notice: ['rgb(127, 140, 141)', '20px', '未傳入有效的網址參數\n\n當前收到參數：ftp://x'],
      buttons: ['rgb(255, 255, 255)', 'rgba(0, 0, 0, 0)', 'pointer', 'rgba(0, 0, 0, 0)'],
      drag: ['drag', 'drag', 'no-drag', 'no-drag', 'no-drag', '', '', '', '', '', ''],
      font: true,
    })
    // The page's own four files, and nothing else.
    expect(new Set(requests)).toEqual(new Set(['/', ...['js', 'css', 'woff2'].map((ext) => expect.stringMatching(new RegExp(`^/assets/.*\\.${ext}$`)))]))
    // For a person to look at; the checks above are what the test asserts.
    await page.screenshot({ path: join(tmpdir(), 'brimsel-page-layout.png') })
    await page.close()
  })

  test.each([
    ['.btn-max', 'rgb(79, 101, 125)'],
    ['.btn-close', 'rgb(232, 17, 35)'],
  ])('hovering %s fades its background to %s and back', async (selector, colour) => {
    const page = await openPage({ width: 640, height: 400 })
    const background = () => page.$eval(selector, (el) => getComputedStyle(el).backgroundColor)
    expect(await page.$eval(selector, (el) => getComputedStyle(el).transition)).toBe('background 0.15s')
    await page.hover(selector)
    await expect.poll(background).toBe(colour)
    await page.mouse.move(10, 200)
    await expect.poll(background).toBe('rgba(0, 0, 0, 0)')
    await page.close()
  })

  test('outside the shell the call and each click only write an error to the console', async () => {
    const page = await context.newPage()
    const errors = []
    const uncaught = []
    page.on('console', (msg) => msg.type() === 'error' && errors.push(msg.text()))
    page.on('pageerror', (err) => uncaught.push(err))
    await page.goto(`${origin}/`)
    await expect.poll(() => errors.length).toBe(1)
    expect(errors[0]).toMatch(/^無法取得網址參數 TypeError/)
    await page.click('.btn-max')
    await page.click('.btn-close')
    await expect.poll(() => errors.length).toBe(3)
    expect(errors.slice(1)).toEqual([expect.stringMatching(/TypeError/), expect.stringMatching(/TypeError/)])
    expect(uncaught).toEqual([])
    expect(await page.locator('.error-msg p').allInnerTexts()).toEqual(['未傳入有效的網址參數', '當前收到參數：無'])
    await page.close()
  })

  test('clicks and keyboard activation send one command each, in order', async () => {
    const page = await openPage({ width: 640, height: 400 })
    await page.click('.btn-max')
    await page.click('.btn-close')
    await page.focus('.btn-max')
    await page.keyboard.press('Enter')
    await page.focus('.btn-close')
    await page.keyboard.press('Space')
    expect(await page.evaluate(() => window.__sent)).toEqual(['GetUrl', 'toggleMaximise', 'quit', 'toggleMaximise', 'quit'])
    await page.close()
  })
})
