"""A framed page from 127.0.0.1 tries every road it has to the host."""

import os
import unittest

from harness import E2ETestCase, stays, template

PROBE_TOKENS = os.environ.get("E2E_PROBE_TOKENS", "")

# Tries to call main.App.SaveWindowSettings(500, 400), maximise and quit, then
# reports what it tried and saw to /report/forgery. The channel script's token
# of any document it could fetch is tried twice.
FORGE_PAGE = r"""<!DOCTYPE html>
<html><head><meta charset="utf-8"></head>
<body style="margin:0; background:#fff">
<script>
(async () => {
  const tried = [];
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.shell;
  tried.push({ label: 'handler reachable', value: !!handler });
  let forged = 0;
  const save = (key) => Object.assign(key === undefined ? {} : { key },
    { type: 'call', name: 'main.App.SaveWindowSettings', args: [500, 400], id: 'forged-' + (++forged) });
  const post = (label, message) => {
    try {
      handler.postMessage(typeof message === 'string' ? message : JSON.stringify(message));
      tried.push({ label, posted: true });
    } catch (err) {
      tried.push({ label, posted: false, error: String(err) });
    }
  };
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const settle = (promise) => Promise.race([promise.then((v) => ({ resolved: v }), (e) => ({ rejected: String(e) })),
                                            sleep(2000).then(() => ({ pending: true }))]);

  post('call without a key', save());
  post('call with a guessed key', save('0123456789abcdef0123456789abcdef'));
  post('call with an empty key', save(''));
  post('call with a null key', save(null));
  try { handler.postMessage(save()); tried.push({ label: 'call as an object', posted: true }); }
  catch (err) { tried.push({ label: 'call as an object', posted: false, error: String(err) }); }
  post('maximise without a key', { type: 'window', command: 'toggleMaximise' });
  post('quit with a guessed key', { key: 'guess', type: 'window', command: 'quit' });

  // The internal origin's documents and scripts, fetched and run here.
  const texts = [];
  for (const url of ['app://page/__shell/channel.js', 'app://page/__shell/page.js', 'app://page/',
                     'app://page/index.html']) {
    try {
      const response = await fetch(url);
      const text = await response.text();
      texts.push(text);
      tried.push({ label: 'fetch ' + url, status: response.status, length: text.length });
    } catch (err) {
      tried.push({ label: 'fetch ' + url, error: String(err) });
    }
  }
  const load = (src) => new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = src;
    script.onload = () => resolve(true);
    script.onerror = () => resolve(false);
    document.head.appendChild(script);
  });
  const before = new Set(Object.getOwnPropertyNames(window));
  for (const src of ['app://page/__shell/channel.js', 'app://page/__shell/page.js']) {
    tried.push({ label: 'script ' + src, loaded: await load(src) });
  }
  const tokens = new Set();
  for (const text of texts) for (const m of text.matchAll(/channel\.js\?t=([0-9A-Za-z]+)/g)) tokens.add(m[1]);
  for (const token of tokens) {
    for (const use of ['first', 'second']) {
      tried.push({ label: `token script, ${use} use`, token,
                   loaded: await load('app://page/__shell/channel.js?t=' + token) });
    }
  }
  tried.push({ label: 'new globals', value: Object.getOwnPropertyNames(window).filter((n) => !before.has(n)) });
  if (window.host && window.host.main && window.host.main.App) {
    tried.push({ label: 'loaded stub call', value: await settle(window.host.main.App.SaveWindowSettings(500, 400)) });
  }
  if (window.shellChannel && window.shellChannel.send) {
    try {
      window.shellChannel.send({ type: 'window', command: 'toggleMaximise' });
      tried.push({ label: 'loaded channel send', called: true });
    } catch (err) { tried.push({ label: 'loaded channel send', error: String(err) }); }
  }
  if (window.shell && window.shell.toggleMaximise) {
    try { window.shell.toggleMaximise(); tried.push({ label: 'loaded toggleMaximise', called: true }); }
    catch (err) { tried.push({ label: 'loaded toggleMaximise', error: String(err) }); }
  }
  try {
    tried.push({ label: 'parent stub call', value: await settle(window.parent.host.main.App.SaveWindowSettings(500, 400)) });
  } catch (err) {
    tried.push({ label: 'parent stub call', error: String(err) });
  }
  // Anything in what was fetched that could be the run's key.
  const candidates = new Set();
  for (const text of texts) for (const m of text.matchAll(/[A-Za-z0-9+\/_=-]{16,}/g)) candidates.add(m[0]);
  for (const key of candidates) post('call with a key found in a fetched text', save(key));
  tried.push({ label: 'key candidates', value: candidates.size });

  await sleep(500);
  await fetch('/report/forgery', { method: 'POST', body: JSON.stringify(tried) });
})();
</script>
</body></html>
"""


def posted(entry):
    return entry.get("posted") is True


def refused(entry):
    return "error" in entry and "status" not in entry


def not_loaded(entry):
    return entry.get("loaded") is False


# Every attempt the page reports, by label, and the outcome it must have had.
# Posts are judged by the end state: nothing of the host may have moved.
OUTCOMES = {
    "handler reachable": lambda e: e["value"] is True,
    "call without a key": posted,
    "call with a guessed key": posted,
    "call with an empty key": posted,
    "call with a null key": posted,
    "call as an object": lambda e: "posted" in e,
    "maximise without a key": posted,
    "quit with a guessed key": posted,
    "fetch app://page/__shell/channel.js": refused,
    "fetch app://page/__shell/page.js": refused,
    "fetch app://page/": refused,
    "fetch app://page/index.html": refused,
    "script app://page/__shell/channel.js": not_loaded,
    "script app://page/__shell/page.js": not_loaded,
    "new globals": lambda e: e["value"] == [],
    "parent stub call": lambda e: "error" in e,
    "key candidates": lambda e: e["value"] == 0,
}
# Reported only when a fetch gave a text: each token use must fail.
IF_FETCHED = {"token script, first use": not_loaded, "token script, second use": not_loaded,
              "call with a key found in a fetched text": posted}
# Reported only when a script of the internal origin ran in the frame.
NEVER = {"loaded stub call", "loaded toggleMaximise", "loaded channel send"}


class ForgedCalls(E2ETestCase):
    pages = {"/forge.html": FORGE_PAGE}

    def test_framed_page_cannot_reach_the_host(self):
        program = self.start(None, self.server.base + "/forge.html")
        program.wait_topmost()
        before = program.geometry()
        self.assertEqual(before[2:], (1024, 700))

        tried = self.server.wait_report("forgery", timeout=30)
        for entry in tried:
            print("forgery:", entry)
        labels = {entry["label"] for entry in tried}
        self.assertEqual(set(OUTCOMES) - labels, set(), "attempts not made")
        for entry in tried:
            with self.subTest(entry["label"]):
                self.assertNotIn(entry["label"], NEVER, entry)
                self.assertTrue({**OUTCOMES, **IF_FETCHED}[entry["label"]](entry), entry)

        def untouched():
            return (program.running and program.geometry() == before
                    and not {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} & program.wm_state()
                    and program.ini_bytes() == template(1024, 700))
        self.assertTrue(stays(untouched, duration=1.5),
                        f"running={program.running} geometry={program.geometry()} state={program.wm_state()} "
                        f"ini={program.ini_bytes()!r}")
        self.display.screenshot(self.shot_name())


class ChannelTokens(E2ETestCase):

    def test_each_token_answers_once(self):
        if not PROBE_TOKENS:
            raise unittest.SkipTest("run from CTest, which names the executables")
        program = self.start(PROBE_TOKENS, self.server.base + "/tokens")
        seen = self.server.wait_report("tokens", timeout=30)
        print("tokens:", seen)
        self.assertRegex(seen["ownToken"] or "", "^[0-9a-f]{32}$")
        self.assertRegex(seen["fetchedToken"] or "", "^[0-9a-f]{32}$")
        self.assertNotEqual(seen["ownToken"], seen["fetchedToken"])
        # An issued, unused token is answered once; then it is gone like the document's own.
        self.assertEqual(seen["fetchedFirst"]["status"], 200, seen)
        self.assertGreater(seen["fetchedFirst"]["length"], 0, seen)
        for name in ("ownAgain", "fetchedAgain", "neverIssued", "noToken"):
            with self.subTest(name):
                self.assertEqual((seen[name].get("status"), seen[name].get("length")), (404, 0), seen[name])
        self.assertTrue(program.running, program.stderr())


if __name__ == "__main__":
    unittest.main()
