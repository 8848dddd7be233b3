// Sequential calls (each waits for the previous reply), then the same number
// sent at once; the host times the sequential ones itself.
window.addEventListener("load", async () => {
  const Bench = window.host.bench.Bench;
  const calls = await Bench.Calls();
  for (let i = 0; i < calls; i++) await Bench.Echo(i);
  const started = performance.now();
  await Promise.all(Array.from({ length: calls }, (_, i) => Bench.Echo(i)));
  await Bench.Burst(Math.round((performance.now() - started) * 1000));
  window.shell.quit();
});
