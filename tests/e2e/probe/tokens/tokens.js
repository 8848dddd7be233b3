// Asks for the channel script again from the viewer's own origin, with this
// document's token (already spent by its own script element), with the token
// of a document fetched here (once, then again), with a token never issued
// and with none, and reports each answer to <origin>/report/tokens.
(async () => {
  const base = await window.host.main.App.GetUrl();
  const ask = async (url) => {
    try {
      const response = await fetch(url, { cache: "no-store" });
      const text = await response.text();
      return { url, status: response.status, length: text.length };
    } catch (err) {
      return { url, error: String(err) };
    }
  };
  const tokenIn = (html) => (html.match(/\/__shell\/channel\.js\?t=([0-9a-f]+)/) || [])[1] || null;

  const own = document.querySelector('script[src^="/__shell/channel.js"]');
  const ownToken = own ? tokenIn(own.outerHTML) : null;
  const fetchedToken = tokenIn(await (await fetch("/", { cache: "no-store" })).text());
  const channel = (token) => "/__shell/channel.js?t=" + token;
  const result = {
    ownToken,
    fetchedToken,
    ownAgain: await ask(channel(ownToken)),
    fetchedFirst: await ask(channel(fetchedToken)),
    fetchedAgain: await ask(channel(fetchedToken)),
    neverIssued: await ask(channel("0".repeat(32))),
    noToken: await ask("/__shell/channel.js"),
  };
  await fetch(new URL(base).origin + "/report/tokens", { method: "POST", body: JSON.stringify(result) });
})();
