import { afterEach, describe, expect, test, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import App from '../../frontend/src/App.vue'

// Stand-in for the objects the shell's page-side script defines.
function installShell(reply) {
  const shell = {
    GetUrl: vi.fn(() => reply),
    toggleMaximise: vi.fn(),
    quit: vi.fn(),
  }
  window.host = { main: { App: { GetUrl: shell.GetUrl } } }
  window.shell = { toggleMaximise: shell.toggleMaximise, quit: shell.quit }
  return shell
}

const pending = () => new Promise(() => {})

const scopeOf = (el) => el.getAttributeNames().find((n) => n.startsWith('data-v-'))
const noticeLines = (wrapper) => wrapper.findAll('.error-msg > p').map((p) => p.element)

afterEach(() => {
  delete window.host
  delete window.shell
  vi.restoreAllMocks()
  document.body.innerHTML = ''
})

describe('first render', () => {
  test('shows the notice with "無" while the reply is pending, having asked once', async () => {
    const shell = installShell(pending())
    const wrapper = mount(App)
    await flushPromises()

    expect(shell.GetUrl).toHaveBeenCalledTimes(1)
    expect(shell.GetUrl).toHaveBeenCalledWith()
    const lines = noticeLines(wrapper)
    expect(lines.map((p) => p.textContent)).toEqual(['未傳入有效的網址參數', '當前收到參數：無'])
    expect(wrapper.find('iframe').exists()).toBe(false)
    expect(shell.toggleMaximise).not.toHaveBeenCalled()
    expect(shell.quit).not.toHaveBeenCalled()
  })

  test('builds the title bar and content area with their exact elements and attributes', () => {
    installShell(pending())
    const root = mount(App).element
    const scope = scopeOf(root)
    expect(scope).toMatch(/^data-v-[0-9a-f]{8}$/)

    // Every rendered element carries the scope attribute, and nothing else beyond what is listed.
    const shape = (el) => ({
      tag: el.tagName.toLowerCase(),
      attrs: Object.fromEntries(
        el.getAttributeNames().filter((n) => n !== scope).map((n) => [n, el.getAttribute(n)]),
      ),
      scoped: el.hasAttribute(scope),
      text: el.children.length ? undefined : el.textContent,
      children: [...el.children].map(shape),
    })
    expect(shape(root)).toEqual({
      tag: 'div', attrs: { class: 'app-container' }, scoped: true, text: undefined,
      children: [
        {
          tag: 'div', attrs: { class: 'title-bar' }, scoped: true, text: undefined,
          children: [
            { tag: 'div', attrs: { class: 'title-text' }, scoped: true, text: '', children: [] },
            {
              tag: 'div', attrs: { class: 'window-controls' }, scoped: true, text: undefined,
              children: [
                { tag: 'button', attrs: { class: 'btn-window btn-max', 'aria-label': '放大或還原' }, scoped: true, text: '□', children: [] },
                { tag: 'button', attrs: { class: 'btn-window btn-close', 'aria-label': '關閉' }, scoped: true, text: '✕', children: [] },
              ],
            },
          ],
        },
        {
          tag: 'div', attrs: { class: 'content-area' }, scoped: true, text: undefined,
          children: [
            {
              tag: 'div', attrs: { class: 'error-msg' }, scoped: true, text: undefined,
              children: [
                { tag: 'p', attrs: {}, scoped: true, text: '未傳入有效的網址參數', children: [] },
                { tag: 'p', attrs: {}, scoped: true, text: '當前收到參數：無', children: [] },
              ],
            },
          ],
        },
      ],
    })
  })
})

describe('reply of GetUrl', () => {
  test.each([
    ['', false],
    ['http://', true],
    ['https://x', true],
    ['http://x/ ', true],
    ['HTTP://x', false],
    ['Https://x', false],
    ['HTTP://A', false],
    // Lower-case "http" alone is not enough: the whole scheme and both slashes must lead.
    ['http', false],
    ['https', false],
    ['http:', false],
    ['http:/', false],
    ['http:/a', false],
    ['https:a', false],
    ['https:/a', false],
    ['httpx://a', false],
    ['httpss://a', false],
    ['http:\\\\a', false],
    ['https://', true],
    ['http://a b', true],
    [' http://x', false],
    ['ftp://x', false],
    ['file:///etc/passwd', false],
    ['javascript:alert(1)', false],
    ['example.org', false],
    ['<b>&amp;"</b>', false],
    ['a <i>b</i> & \'c\'', false],
  ])('%j shows the frame: %s', async (reply, framed) => {
    installShell(Promise.resolve(reply))
    const wrapper = mount(App)
    await flushPromises()

    const area = wrapper.find('.content-area').element
    expect(area.children).toHaveLength(1)
    if (framed) {
      const frame = area.children[0]
      expect(frame.tagName).toBe('IFRAME')
      expect(frame.getAttributeNames().sort()).toEqual(['class', 'frameborder', scopeOf(frame), 'src'].sort())
      expect(frame.getAttribute('src')).toBe(reply)
      expect(frame.getAttribute('frameborder')).toBe('0')
      expect(frame.getAttribute('class')).toBe('web-frame')
    } else {
      const [first, second] = noticeLines(wrapper)
      expect(first.textContent).toBe('未傳入有效的網址參數')
      // Set as text: mark-up in the address stays characters, never elements.
      expect(second.textContent).toBe('當前收到參數：' + (reply || '無'))
      expect(second.children).toHaveLength(0)
    }
  })

  test('a usable reply replaces the notice by one frame that has its final src from the start', async () => {
    let answer
    installShell(new Promise((resolve) => { answer = resolve }))
    const wrapper = mount(App)
    const area = wrapper.find('.content-area').element
    const notice = area.firstElementChild
    const records = []
    const observer = new MutationObserver((list) => records.push(...list))
    observer.observe(area, { childList: true, subtree: true, attributes: true, characterData: true })

    answer('https://example.org/a b?c=<d>')
    await flushPromises()
    records.push(...observer.takeRecords())
    observer.disconnect()

    const frame = area.firstElementChild
    expect(frame.tagName).toBe('IFRAME')
    expect(frame.getAttribute('src')).toBe('https://example.org/a b?c=<d>')
    const added = records.flatMap((r) => [...r.addedNodes])
    const removed = records.flatMap((r) => [...r.removedNodes])
    expect(added).toEqual([frame])
    expect(removed).toEqual([notice])
    // No attribute of the frame changed once it was in the document.
    expect(records.filter((r) => r.type === 'attributes')).toEqual([])
  })

  test('a failing reply keeps the same notice element and changes only its second line', async () => {
    let answer
    installShell(new Promise((resolve) => { answer = resolve }))
    const wrapper = mount(App)
    const [firstBefore, secondBefore] = noticeLines(wrapper)
    answer('ftp://x')
    await flushPromises()
    const [first, second] = noticeLines(wrapper)
    expect(first).toBe(firstBefore)
    expect(second).toBe(secondBefore)
    expect(second.textContent).toBe('當前收到參數：ftp://x')
  })
})

describe('failed call', () => {
  const failures = {
    'a rejected call': () => installShell(Promise.reject('boom')),
    'a missing bridge': () => {
      window.shell = { toggleMaximise: vi.fn(), quit: vi.fn() }
    },
    'a throwing stub': () => installShell(undefined).GetUrl.mockImplementation(() => { throw new Error('gone') }),
  }
  test.each(Object.keys(failures))('%s logs one error and leaves the notice with "無"', async (name) => {
    failures[name]()
    const error = vi.spyOn(console, 'error').mockImplementation(() => {})
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const wrapper = mount(App)
    await flushPromises()

    expect(error).toHaveBeenCalledTimes(1)
    const [message, err] = error.mock.calls[0]
    expect(message).toBe('無法取得網址參數')
    if (name === 'a rejected call') expect(err).toBe('boom')
    else expect(err).toBeInstanceOf(Error)
    expect(warn).not.toHaveBeenCalled()
    expect(noticeLines(wrapper).map((p) => p.textContent)).toEqual(['未傳入有效的網址參數', '當前收到參數：無'])
    expect(wrapper.find('iframe').exists()).toBe(false)
  })
})

describe('window buttons', () => {
  test.each([
    ['.btn-max', 'toggleMaximise', 'quit'],
    ['.btn-close', 'quit', 'toggleMaximise'],
  ])('a click on %s sends %s once per click, with no arguments', async (selector, command, other) => {
    const shell = installShell(Promise.resolve('https://x'))
    const wrapper = mount(App)
    await flushPromises()
    await wrapper.find(selector).trigger('click')
    expect(shell[command]).toHaveBeenCalledTimes(1)
    expect(shell[command]).toHaveBeenCalledWith()
    await wrapper.find(selector).trigger('click')
    expect(shell[command]).toHaveBeenCalledTimes(2)
    expect(shell[other]).not.toHaveBeenCalled()
    // The buttons touch neither the frame nor the host call.
    expect(shell.GetUrl).toHaveBeenCalledTimes(1)
    expect(wrapper.find('iframe').attributes('src')).toBe('https://x')
  })
})
