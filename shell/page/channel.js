// The message channel: the page's one way to post messages that the host
// accepts. This file is a single function expression; the shell serves it
// called with this run's key and the bound methods' qualified names, and
// hands it out once per document it served. The key stays in this closure:
// nothing else in the page, and nothing in a framed site, can read it.
//
// The expression must not end in a semicolon: the shell wraps it in a call.
(key, methodNames) => {
  "use strict";
  const handler = window.webkit.messageHandlers.shell;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const assign = Object.assign;
  const listeners = Object.create(null);

  Object.defineProperty(window, "shellChannel", {
    value: Object.freeze({
      methodNames: Object.freeze(methodNames.slice()),
      send(message) {
        post(stringify(assign({ key }, message)));
      },
      // page.js registers what to do with what the host sends; once each.
      listen(name, listener) {
        if (!listeners[name]) listeners[name] = listener;
      },
      // Called by the host.
      receive(replies) {
        if (listeners.replies) listeners.replies(replies);
      },
      enableEdgeResize() {
        if (listeners.edgeResize) listeners.edgeResize();
      },
    }),
  });
}
