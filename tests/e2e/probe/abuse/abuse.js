// Loads the bridge for the test: random valid and invalid calls, saves among
// them, and malformed, huge and deeply nested messages posted on the channel.
// The host's address argument is the test's server: the plan and each go come
// from <address>/next, the figures go to <origin>/report/<phase>.
(async () => {
  const App = window.host.main.App;
  const channel = window.shellChannel;
  const base = await App.GetUrl();
  const origin = new URL(base).origin;
  const next = async () => (await fetch(base + "/next", { cache: "no-store" })).json();
  const report = (phase, value) =>
    fetch(`${origin}/report/${phase}`, { method: "POST", body: JSON.stringify(value) });
  const TOO_SMALL = "width/height too small (min 320x240)";
  const MiB = 1 << 20;

  const plan = await next();
  let state = plan.seed >>> 0;
  const random = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (lo, hi) => lo + Math.floor(random() * (hi - lo + 1));
  const pick = (list) => list[Math.floor(random() * list.length)];
  const nested = (depth) => {
    let value = [];
    for (let i = 0; i < depth; i++) value = [value];
    return value;
  };

  // Ids: page.js numbers its calls 1, 2, 3, ... in the order they are made,
  // and every call of this page goes through `made`. A raw message sent with
  // the id that the next call will get is answered (or not) before that
  // call's own reply, so that call's promise shows what the raw message got.
  let made = 1; // GetUrl above
  const call = (method, args) => {
    made++;
    return App[method](...args);
  };

  // Each case gives [method, args, expected]: expected is "resolve", a whole
  // error text, or ["reject", text the error must contain].
  const wrongValues = [800.5, "800", true, [800], { w: 800 }, 2 ** 31, -(2 ** 31) - 1, 1e300, "", -0.5];
  const width = () => int(320, 1500);
  const height = () => int(240, 1100);
  const saved = new Set();
  const cases = [
    [30, () => ["GetWindowSettings", [], "resolve"]],
    [15, () => ["GetUrl", [], "resolve"]],
    [2, () => {
      let w = width(), h = height();
      if (w === 321 && h === 241) w = 322; // 321 x 241 is the size only a dropped message asks for
      saved.add(`${w}x${h}`);
      return ["SaveWindowSettings", [w, h], "resolve"];
    }],
    [10, () => pick([
      () => ["SaveWindowSettings", [int(-(2 ** 31), 319), height()], TOO_SMALL],
      () => ["SaveWindowSettings", [width(), int(-(2 ** 31), 239)], TOO_SMALL],
      () => ["SaveWindowSettings", [null, height()], TOO_SMALL],
      () => ["SaveWindowSettings", [width(), NaN], TOO_SMALL], // null in JSON, so 0
    ])()],
    [15, () => {
      const args = [width(), height()];
      args[int(0, 1)] = pick(wrongValues);
      return ["SaveWindowSettings", args, ["reject", "SaveWindowSettings"]];
    }],
    [15, () => {
      const method = pick(["GetUrl", "GetWindowSettings", "SaveWindowSettings"]);
      const arity = method === "SaveWindowSettings" ? pick([0, 1, 3, 7]) : int(1, 4);
      return [method, Array.from({ length: arity }, () => int(0, 2000)), ["reject", method]];
    }],
    [13, () => [pick(["GetUrl", "GetWindowSettings"]), [pick(wrongValues)], ["reject", "main.App."]]],
    [0.3, () => pick([
      () => ["GetUrl", ["x".repeat(3 * MiB)], "message too large"],
      () => ["GetWindowSettings", [nested(int(17, 5000))], "message nested too deeply"],
      () => ["SaveWindowSettings", ["\ud800", 240], "message is not valid JSON"],
    ])()],
  ];
  const totalWeight = cases.reduce((sum, [weight]) => sum + weight, 0);
  const randomCase = () => {
    let r = random() * totalWeight;
    for (const [weight, make] of cases) {
      if ((r -= weight) < 0) return make();
    }
    return cases[0][1]();
  };

  // Raw messages with the key, each followed at once by a GetUrl that shows
  // whether it was answered and with what; "dropped" means the GetUrl got
  // its own reply. ID stands for the id of that GetUrl.
  const raw = [
    [{ id: "ID", type: "call", args: [] }, "call has no method name"],
    [{ id: "ID", type: "call", name: 5, args: [] }, "call has no method name"],
    [{ id: "ID", type: "call", name: "main.App.GetUrl", args: { 0: 1 } }, "call arguments are not an array"],
    [{ id: "ID", type: "call", name: "main.App.GetUrl" }, "call arguments are not an array"],
    [{ id: "ID", type: "bogus" }, "unknown message type"],
    [{ id: "ID" }, "unknown message type"],
    [{ id: "ID", type: "call", name: "main.App.GetUrl", args: [], pad: "y".repeat(4 * MiB) }, "message too large"],
    [{ id: "ID", type: "call", name: "main.App.GetUrl", args: nested(20000) }, "message nested too deeply"],
    [{ id: "ID", type: "call", name: "main.App.GetUrl", args: ["\udc00"] }, "message is not valid JSON"],
    [{ id: "ID", key: "0".repeat(32), type: "call", name: "main.App.SaveWindowSettings", args: [321, 241] }, "dropped"],
    [{ id: Number.NaN, type: "call", name: "main.App.SaveWindowSettings", args: [321, 241] }, "dropped"],
    [{ type: "call", name: "main.App.SaveWindowSettings", args: [321, 241] }, "dropped"],
    [{ type: "call", name: "main.App.SaveWindowSettings", args: [321, 241], pad: "z".repeat(2 * MiB) }, "dropped"],
    [{ id: "ID", type: "window", command: "explode" }, "dropped"],
    [{ id: "ID", type: "window", command: "move", x: "left" }, "dropped"],
  ];
  const postRaw = (message) => {
    const text = JSON.stringify(message).replaceAll('"ID"', JSON.stringify(String(made + 1)));
    channel.send(JSON.parse(text));
  };
  const handler = window.webkit.messageHandlers.shell;
  const unkeyed = [
    () => handler.postMessage("not json at all"),
    () => handler.postMessage({ id: "1", type: "call", name: "main.App.SaveWindowSettings", args: [321, 241] }),
    () => handler.postMessage(JSON.stringify({ id: "1", type: "call", name: "main.App.SaveWindowSettings", args: [321, 241] })),
    () => handler.postMessage(42),
    () => handler.postMessage("{".repeat(100000)),
  ];

  const tally = { made: 0, settled: 0, resolved: 0, rejected: 0, mismatched: 0, raw: 0, unkeyed: 0, hugeBytes: 0 };
  const mismatches = [];
  const judge = (what, expected, outcome, url) => {
    tally.settled++;
    let ok;
    if (outcome.status === "fulfilled") {
      tally.resolved++;
      const value = outcome.value;
      ok = expected === "resolve" &&
        (what === "GetUrl" ? value === url
          : what === "GetWindowSettings" ? Number.isInteger(value.width) && value.width >= 320 && Number.isInteger(value.height) && value.height >= 240 && Object.keys(value).length === 2
          : value === null);
    } else {
      tally.rejected++;
      const error = outcome.reason;
      ok = typeof error === "string" && error.length > 0 &&
        (Array.isArray(expected) ? error.includes(expected[1]) && error !== TOO_SMALL : error === expected);
    }
    if (!ok) {
      tally.mismatched++;
      if (mismatches.length < 20) {
        mismatches.push({ what, expected, status: outcome.status, got: String(outcome.value ?? outcome.reason).slice(0, 200) });
      }
    }
  };

  const run = async (calls) => {
    for (let done = 0; done < calls; ) {
      const size = Math.min(plan.chunk, calls - done);
      const pending = [];
      for (let i = 0; i < size; i++) {
        if (i % 997 === 500) {
          const [message, expected] = raw[tally.raw++ % raw.length];
          postRaw(message);
          tally.hugeBytes += message.pad ? message.pad.length : 0;
          pending.push(["GetUrl", expected === "dropped" ? "resolve" : expected, call("GetUrl", [])]);
        } else if (i % 997 === 800) {
          unkeyed[tally.unkeyed++ % unkeyed.length]();
          pending.push(["GetUrl", "resolve", call("GetUrl", [])]);
        } else {
          const [method, args, expected] = randomCase();
          if (typeof args[0] === "string" && args[0].length >= MiB) tally.hugeBytes += args[0].length;
          pending.push([method, expected, call(method, args)]);
        }
      }
      tally.made += pending.length;
      const outcomes = await Promise.allSettled(pending.map((p) => p[2]));
      outcomes.forEach((outcome, i) => judge(pending[i][0], pending[i][1], outcome, base));
      done += size;
    }
  };

  await run(plan.warmup);
  await report("warm", { ...tally });
  await next(); // the test has taken the host's memory

  // The run goes in rounds; after each but the last the test takes the
  // host's memory again before it gives the go.
  for (const key of Object.keys(tally)) tally[key] = 0;
  const rounds = plan.rounds || 1;
  for (let round = 1; round <= rounds; round++) {
    await run(plan.calls / rounds);
    if (round < rounds) {
      await report(`round-${round}`, { made: tally.made });
      await next();
    }
  }
  const final = await App.GetWindowSettings();
  await report("done", { ...tally, mismatches, saved: [...saved], final });
})();
