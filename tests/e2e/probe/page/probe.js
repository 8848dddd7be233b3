// Calls bound host methods, or sends window commands, on the test's behalf.
// The host's address argument is the test's server: each step comes from
// <address>/next, and each outcome goes back to <address>/result, exactly as
// the promise settled.
(async () => {
  const App = window.host.main.App;
  const base = await App.GetUrl();
  const post = (outcome) => fetch(base + '/result', { method: 'POST', body: JSON.stringify(outcome) });
  for (;;) {
    let step;
    try {
      step = await (await fetch(base + '/next', { cache: 'no-store' })).json();
    } catch (err) {
      await new Promise((resolve) => setTimeout(resolve, 200));
      continue;
    }
    if (step.done) break;
    if (step.window) {
      // A window command has no answer; report that it was sent.
      window.shell[step.window]();
      await post({ resolved: true, sent: step.window });
      continue;
    }
    try {
      const value = await App[step.method](...step.args);
      // A missing "value" member means the promise resolved with undefined.
      await post({ resolved: true, value, json: JSON.stringify(value) });
    } catch (err) {
      await post({ resolved: false, type: typeof err, error: String(err) });
    }
  }
})();
