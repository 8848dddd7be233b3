// Asks for the location, notifications, the camera and the microphone, and
// reports how each request was answered: to the host's address argument when
// run as the shell's own page, to its own server when framed. A request that
// never settles is "no answer" (a denial answers).
(async () => {
  const base = window.host ? await window.host.main.App.GetUrl() : '';
  const answer = (promise) => Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve('no answer'), 8000))]);
  const seen = {};
  seen.geolocation = await answer(new Promise((resolve) => navigator.geolocation.getCurrentPosition(
    () => resolve('position'), (err) => resolve('error ' + err.code))));
  seen.notification = await answer(Notification.requestPermission());
  seen.media = navigator.mediaDevices
    ? await answer(navigator.mediaDevices.getUserMedia({ audio: true, video: true }).then(() => 'stream', (err) => err.name))
    : 'no media devices';
  await fetch(base + '/report/permissions', { method: 'POST', body: JSON.stringify(seen) });
})();
