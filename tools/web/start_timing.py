#!/usr/bin/python3
"""start_timing.py PUBLISHED_DIR [--runs N] [--window W,H] [--profile [--top N]]

How long a published game takes from the page being asked for to its first
frames, and where that time goes, in headless Chromium on 127.0.0.1. Each run
starts a fresh browser (nothing cached: a reader's first visit), then loads
the page a second time in it (a return visit: the browser's caches warm).
Prints every stage of every run, then the medians.

The stages, in milliseconds from the navigation's start:
  html            the page itself received
  <file>          each file the page fetches, received (its size beside it)
  wasm            the engine compiled and instantiated (the browser compiles
                  while the file arrives when it is served as application/wasm)
  storage         the reader's folder read back from IndexedDB (web_pre.js)
  main            every file in and the program's main starts
  canvas          the kit started: the canvas at its size, black
  present         the program's first frame shown (black until a picture comes)
  picture         the first frame that is not black
  text            the first column's first character shown
The program's own stages are User Timing marks it sets (velmora:*); the
wasm, picture and text stages are observed by a script this tool adds to
the page. --profile samples the CPU of the first visit until the first
character and lists where it went by function (names need a player linked
with --profiling-funcs: VELMORA_WEB_PROFILING=1 tools/build-web.sh ...).

A hand tool, like the benchmarks: it measures and judges nothing."""
import argparse
import collections
import json
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools  # noqa: E402

GAME_W = 800
# The first character of the demo's first page: column 1, place 4 (three
# ideographic spaces come first), and the square of its place.
FIRST_CHARACTER = (740, 30 + 28 * 3, 28)

OBSERVER = """(() => {
  const mark = (name) => { if (!performance.getEntriesByName(name).length) performance.mark(name); };
  for (const name of ['instantiateStreaming', 'instantiate']) {
    const original = WebAssembly[name];
    WebAssembly[name] = function (...args) {
      return original.apply(this, args).then((result) => { mark('observed:wasm'); return result; });
    };
  }
  // The canvas's ImageData always holds the whole frame; a put may name the
  // rectangle that changed (dirty x, y, w, h after the position).
  const put = CanvasRenderingContext2D.prototype.putImageData;
  const [cx, cy, cs] = %s;
  let picture = false, text = false;
  CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
    const result = put.call(this, image, ...rest);
    const d = image.data, w = image.width;
    const [x0, y0, rw, rh] = rest.length === 6 ? rest.slice(2) : [0, 0, w, image.height];
    const bright = (x1, y1, x2, y2, level, all) => {
      for (let y = y1; y < y2; y++)
        for (let x = x1; x < x2; x++) {
          const i = 4 * (y * w + x);
          if (all ? d[i] >= level && d[i + 1] >= level && d[i + 2] >= level : (d[i] | d[i + 1] | d[i + 2]) >= level) return true;
        }
      return false;
    };
    if (!picture && bright(x0, y0, x0 + rw, y0 + rh, 1, false)) { picture = true; mark('observed:picture'); }
    const k = w / %d;
    if (picture && !text && bright(Math.round(cx * k), Math.round(cy * k), Math.round((cx + cs) * k), Math.round((cy + cs) * k), 250, true)) {
      text = true;
      mark('observed:text');
    }
    return result;
  };
})();""" % (json.dumps(FIRST_CHARACTER), GAME_W)

MARKS = [("wasm", "observed:wasm"), ("storage", "velmora:storage-read"), ("main", "velmora:main"),
         ("canvas", "velmora:canvas-ready"), ("present", "velmora:first-present"),
         ("picture", "observed:picture"), ("text", "observed:text")]

READ_TIMINGS = """JSON.stringify({
  html: performance.getEntriesByType('navigation')[0].responseEnd,
  files: performance.getEntriesByType('resource').map((e) => [e.name.split('/').pop().split('?')[0], e.responseEnd, e.encodedBodySize]),
  marks: performance.getEntriesByType('mark').map((m) => [m.name, m.startTime]),
  scale: Module.canvas.width / %d })""" % GAME_W


def one_load(page, url, profile):
    if profile:
        page.call("Profiler.enable")
        page.call("Profiler.setSamplingInterval", interval=500)
        page.call("Profiler.start")
    page.call("Page.navigate", url=url)
    devtools.poll_until(60, "the first character", lambda: page.js(
        "performance.getEntriesByName('observed:text').length > 0"), every=0.02)
    samples = page.call("Profiler.stop")["profile"] if profile else None
    timings = json.loads(page.js(READ_TIMINGS))
    stages = {"html": timings["html"]}
    sizes = {}
    for name, end, size in timings["files"]:
        stages[name] = end
        sizes[name] = size
    marks = dict((name, at) for name, at in timings["marks"])
    for stage, mark in MARKS:
        if mark in marks:
            stages[stage] = marks[mark]
    return stages, sizes, timings["scale"], samples


def by_function(samples, top):
    """Milliseconds of CPU by function (self time) and including callees."""
    nodes = {n["id"]: n for n in samples["nodes"]}
    parent = {c: n["id"] for n in samples["nodes"] for c in n.get("children", [])}
    own, total = collections.Counter(), collections.Counter()
    deltas = samples["timeDeltas"][1:] + [0]
    for sample, dt in zip(samples["samples"], deltas):
        own[nodes[sample]["callFrame"]["functionName"] or "(anonymous)"] += dt / 1000
        seen, at = set(), sample
        while at is not None:
            name = nodes[at]["callFrame"]["functionName"] or "(anonymous)"
            if name not in seen:
                total[name] += dt / 1000
                seen.add(name)
            at = parent.get(at)
    return own.most_common(top), total.most_common(top)


def print_table(title, runs):
    names = []
    for stages, _ in runs:
        for name in sorted(stages, key=stages.get):
            if name not in names:
                names.append(name)
    names.sort(key=lambda n: statistics.median(s[n] for s, _ in runs if n in s))
    print(title)
    for name in names:
        values = [s[name] for s, _ in runs if name in s]
        size = next((z[name] for _, z in runs if name in z), None)
        shown = " ".join(f"{v:7.0f}" for v in values)
        print(f"  {name:14s} median {statistics.median(values):7.0f} ms   runs: {shown}" +
              (f"   ({size} bytes)" if size else ""))


def main():
    parser = argparse.ArgumentParser(description="Start-up timing of a published game in headless Chromium.")
    parser.add_argument("published")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--window", default="1024,860", help="the browser window, W,H (the render scale follows)")
    parser.add_argument("--profile", action="store_true", help="list where the CPU went until the first character")
    parser.add_argument("--top", type=int, default=25, help="functions listed by --profile")
    args = parser.parse_args()
    window = tuple(int(v) for v in args.window.split(","))
    first_visits, return_visits = [], []
    with devtools.served(os.path.abspath(args.published)) as base:
        for run in range(args.runs):
            with devtools.browser(window) as page:
                page.call("Page.addScriptToEvaluateOnNewDocument", source=OBSERVER)
                for visits in (first_visits, return_visits):
                    stages, sizes, scale, samples = one_load(page, f"{base}/index.html", args.profile and run == 0)
                    visits.append((stages, sizes))
                    if samples and visits is first_visits:
                        own, total = by_function(samples, args.top)
                        print("CPU by function until the first character (first visit), ms: self")
                        for name, ms in own:
                            print(f"  {ms:8.1f}  {name[:100]}")
                        print("  ... and including what each calls")
                        for name, ms in total:
                            print(f"  {ms:8.1f}  {name[:100]}")
    print(f"window {window[0]} x {window[1]}, render scale {scale:g}, {args.runs} runs")
    print_table("first visit (a fresh browser)", first_visits)
    print_table("return visit (the same browser, loaded again)", return_visits)
    return 0


if __name__ == "__main__":
    sys.exit(main())
