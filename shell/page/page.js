// The page side of the shell: stubs for the bound host methods, the window
// commands, drag to move, and the resize cursors of the edge band. Runs
// before the page's own scripts, right after channel.js.
(() => {
  "use strict";
  const channel = window.shellChannel;
  if (!channel) return;

  // Host methods: window.host.<object>.<Method>(...args) gives a promise that
  // resolves with the result or rejects with the error text.
  const pending = new Map();
  let lastId = 0;

  const call = (name, args) =>
    new Promise((resolve, reject) => {
      const id = String(++lastId);
      pending.set(id, { resolve, reject });
      try {
        channel.send({ id, type: "call", name, args });  // key and id first: see the README
      } catch (error) {
        pending.delete(id);
        throw error;
      }
    });

  channel.listen("replies", (replies) => {
    for (const reply of replies) {
      const waiting = pending.get(reply.id);
      if (!waiting) continue;
      pending.delete(reply.id);
      if (reply.error != null) waiting.reject(reply.error);
      else waiting.resolve(reply.result);
    }
  });

  const host = {};
  for (const qualifiedName of channel.methodNames) {
    const path = qualifiedName.split(".");
    const methodName = path.pop();
    let object = host;
    for (const part of path) object = object[part] ??= {};
    object[methodName] = (...args) => call(qualifiedName, args);
  }
  window.host = host;

  // Window commands.
  const command = (name, fields) => channel.send({ type: "window", command: name, ...fields });
  window.shell = Object.freeze({
    toggleMaximise: () => command("toggleMaximise"),
    quit: () => command("quit"),
  });

  // Drag to move: a primary-only first press on a drag region arms a move;
  // the first movement while armed asks the host to start it from the press
  // position, if a button is still held. Any other press and any release
  // disarm.
  const isDragRegion = (element) =>
    element instanceof Element &&
    getComputedStyle(element).getPropertyValue("--window-drag").trim() === "drag";
  let armedAt = null;

  window.addEventListener(
    "mousedown",
    (event) => {
      const armed = event.buttons === 1 && event.detail === 1 && isDragRegion(event.target);
      armedAt = armed ? { x: event.clientX, y: event.clientY } : null;
    },
    true,
  );
  window.addEventListener("mouseup", () => (armedAt = null), true);
  window.addEventListener(
    "mousemove",
    (event) => {
      if (!armedAt) return;
      const { x, y } = armedAt;
      armedAt = null;
      if (event.buttons !== 0) command("move", { x, y });
    },
    true,
  );

  // The edge band: the host takes presses in it and resizes the window; here
  // the document root shows the matching resize cursor.
  const band = 6;
  const cursors = {
    top: "n-resize",
    bottom: "s-resize",
    left: "w-resize",
    right: "e-resize",
    "top-left": "nw-resize",
    "top-right": "ne-resize",
    "bottom-left": "sw-resize",
    "bottom-right": "se-resize",
  };
  const edgeAt = (x, y) => {
    const row = y < band ? "top" : y >= innerHeight - band ? "bottom" : "";
    const column = x < band ? "left" : x >= innerWidth - band ? "right" : "";
    return row && column ? `${row}-${column}` : row || column;
  };

  channel.listen("edgeResize", () => {
    const root = document.documentElement;
    window.addEventListener(
      "mousemove",
      (event) => {
        const edge = edgeAt(event.clientX, event.clientY);
        if (edge) root.style.cursor = cursors[edge];
        else if (root.style.cursor) root.style.removeProperty("cursor");
      },
      true,
    );
  });
})();
