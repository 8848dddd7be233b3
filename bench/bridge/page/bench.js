// Warms up, then sequential calls (each waits for the previous reply; the
// host times them), then a burst of calls all sent at once (timed here).
window.addEventListener("load", async () => {
  const App = window.host.main.App;
  const Bench = window.host.bench.Bench;
  const calls = await Bench.Calls();
  const sequential = Math.max(2, calls >> 2);
  let posted = 0;
  const burst = () => {
    const started = performance.now();
    const promises = Array.from({ length: calls }, () => App.GetWindowSettings());
    posted = performance.now() - started;
    return Promise.allSettled(promises);
  };

  for (let i = 0; i < 1000; i++) await App.GetWindowSettings();
  await burst();

  await Bench.Record(1);
  for (let i = 0; i < sequential; i++) await App.GetWindowSettings();
  await Bench.Record(0);

  const started = performance.now();
  const settled = await burst();
  const micros = Math.round((performance.now() - started) * 1000);
  const answered = settled.filter((s) => s.status === "fulfilled" && s.value.width > 0).length;
  await Bench.Report(micros, Math.round(posted * 1000), answered, calls - answered);
  window.shell.quit();
});
