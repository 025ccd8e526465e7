"""provider_checks.py — the web provider's checklist, checked in the browser
on the probe (tests/web/probe/web_probe.cpp, loaded by probe.html beside the
published game), where the game's own run (page_test.py) does not already
show it: the render scale chosen from the page and the canvas it draws, the
title, the clock and the local time, the keys through the shared table, the
pointer and the wheel in game pixels at render scale 2, a tap and a long
press of a finger, the game's MP3 files decoded and heard through WebAudio, a
hidden tab, and the end of the program. The probe draws on a screen of two
device pixels a pixel, so every position is checked at render scale 2."""
import datetime
import json
import time

from devtools import Failure, poll_until

SCALE = 2
PROBE_TITLE = "ウェブの試験"  # what the probe sets, in Shift-JIS
RED, GREEN, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 0)
# The probe's two flips: the red box, then a green square that changes only itself.
KNOWN_PIXELS = [((100, 50), RED), ((299, 249), RED), ((99, 49), BLACK), ((300, 250), BLACK),
                ((500, 400), GREEN), ((519, 419), GREEN), ((520, 420), BLACK), ((499, 399), BLACK)]
# The browser's key (DevTools' description of it) -> the kit's DirectInput code.
KEYS = [("Return", dict(key="Enter", code="Enter", windowsVirtualKeyCode=13), 0x1C),
        ("keypad Enter", dict(key="Enter", code="NumpadEnter", windowsVirtualKeyCode=13, location=3), 0x9C),
        ("Space", dict(key=" ", code="Space", windowsVirtualKeyCode=32), 0x39),
        ("left Shift", dict(key="Shift", code="ShiftLeft", windowsVirtualKeyCode=16, location=1), 0x2A),
        ("Escape", dict(key="Escape", code="Escape", windowsVirtualKeyCode=27), 0x01),
        ("left arrow", dict(key="ArrowLeft", code="ArrowLeft", windowsVirtualKeyCode=37), 0xCB),
        ("A", dict(key="a", code="KeyA", windowsVirtualKeyCode=65), 0x1E)]
CAPS_LOCK = dict(key="CapsLock", code="CapsLock", windowsVirtualKeyCode=20)
POINTS = [(0, 0), (799, 599), (400, 300), (123, 456)]
MENU_STRIP_RIGHT = 60  # the pointer opens the side menu at x <= 60
LONG_PRESS = 0.8       # s, past the provider's half second

# What WebAudio is given to play: the loudest sample of the blocks since the
# last reset, taken from the buffer SDL's script processor fills.
LISTEN = """(() => {
    const node = Module.SDL2.audio.scriptProcessorNode;
    if (node.velmoraHeard) return 0;
    const feed = node.onaudioprocess;
    window.heard = {blocks: 0, peak: 0};
    node.onaudioprocess = (e) => {
        feed(e);
        let peak = 0;
        for (let c = 0; c < e.outputBuffer.numberOfChannels; c++)
            for (const v of e.outputBuffer.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
        heard.blocks++;
        heard.peak = Math.max(heard.peak, peak);
    };
    node.velmoraHeard = true;
    return 0; })()"""


def report(page):
    return json.loads(page.js("Module.probeReport"))


def command(page, text):
    page.js(f"(Module.probeCommands = Module.probeCommands || []).push({json.dumps(text)})")


def expect(what, have, want):
    if have != want:
        raise Failure(f"{what}: {have}, not {want}")


def until(page, what, check, seconds=10):
    poll_until(seconds, what, lambda: check(report(page)), every=0.05)


def canvas_pixel(page, x, y):
    return tuple(page.js(f"Array.from(Module.canvas.getContext('2d').getImageData({x}, {y}, 1, 1).data.slice(0, 3))"))


def check_canvas(page):
    expect("render scale chosen from the page", report(page)["scale"], SCALE)
    expect("canvas size", page.js("[Module.canvas.width, Module.canvas.height]"), [800 * SCALE, 600 * SCALE])
    for (x, y), colour in KNOWN_PIXELS:
        for cx, cy in ((SCALE * x, SCALE * y), (SCALE * x + SCALE - 1, SCALE * y + SCALE - 1)):
            expect(f"canvas pixel ({cx}, {cy}) of game pixel ({x}, {y})", canvas_pixel(page, cx, cy), colour)
    expect("title", page.js("document.title"), PROBE_TITLE)


def check_clock(page):
    def both():
        return page.js("[performance.now(), JSON.parse(Module.probeReport).now, Date.now()]")
    page_0, probe_0, _ = both()
    time.sleep(1)
    page_1, probe_1, wall = both()
    if not 0 <= probe_0 <= probe_1 < 2 ** 31:
        raise Failure(f"the clock read {probe_0} ms, then {probe_1} ms")
    if abs((probe_1 - probe_0) - (page_1 - page_0)) > 100:
        raise Failure(f"the clock moved {probe_1 - probe_0} ms while the page's moved {page_1 - page_0:.0f} ms")
    local = report(page)["time"]
    shown = datetime.datetime.strptime(local, "%Y-%m-%d %H:%M:%S").timestamp()
    if abs(shown - wall / 1000) > 3:
        raise Failure(f"the local time reads {local}")


def check_keys(page):
    codes = [str(code) for _, _, code in KEYS]
    for name, key, code in KEYS:
        page.call("Input.dispatchKeyEvent", type="rawKeyDown", **key)
        until(page, f"{name} held (code {code:#x}) and no other",
              lambda r: [r["keys"][c][0] for c in codes] == [int(c == str(code)) for c in codes] and r["any"] == 1)
        page.call("Input.dispatchKeyEvent", type="keyUp", **key)
        until(page, f"{name} let go", lambda r: r["keys"][str(code)][0] == 0 and r["any"] == 0)
    # A tap shorter than a pump is still seen, once.
    before = report(page)["keys"]["28"][1]
    page.call("Input.dispatchKeyEvent", type="rawKeyDown", **KEYS[0][1])
    page.call("Input.dispatchKeyEvent", type="keyUp", **KEYS[0][1])
    until(page, "a quick tap of Return seen once", lambda r: r["keys"]["28"] == [0, before + 1])
    page.call("Input.dispatchKeyEvent", type="rawKeyDown", **CAPS_LOCK)
    time.sleep(0.3)
    expect("any input while only Caps Lock is held", report(page)["any"], 0)
    page.call("Input.dispatchKeyEvent", type="keyUp", **CAPS_LOCK)


def mouse(page, kind, x, y, **extra):
    page.call("Input.dispatchMouseEvent", type=kind, x=x + 0.5, y=y + 0.5, **extra)


def check_pointer(page):
    for x, y in POINTS:
        mouse(page, "mouseMoved", x, y)
        until(page, f"the pointer at game pixel ({x}, {y})", lambda r: (r["x"], r["y"]) == (x, y))
    clicks = report(page)["clicks"]
    for button, bit in (("left", 1), ("right", 2), ("middle", 4)):
        mouse(page, "mousePressed", 400, 300, button=button, clickCount=1)
        until(page, f"the {button} button held", lambda r: r["buttons"] == bit)
        mouse(page, "mouseReleased", 400, 300, button=button, clickCount=1)
        until(page, f"the {button} button let go", lambda r: r["buttons"] == 0)
    expect("left clicks", report(page)["clicks"], clicks + 1)
    wheel = report(page)["wheel"]
    for delta_y in (-100, -100, 100):  # two steps up (away from the reader), one down
        mouse(page, "mouseWheel", 400, 300, deltaX=0, deltaY=delta_y)
    until(page, "the wheel one step up in all", lambda r: r["wheel"] == wheel + 1)


def touch(page, kind, x=None, y=None):
    points = [] if x is None else [dict(x=x + 0.5, y=y + 0.5)]
    page.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)


def check_fingers(page):
    for x, y, lands in ((200, 100, (200, 100)), (10, 300, None)):
        clicks = report(page)["clicks"]
        touch(page, "touchStart", x, y)
        touch(page, "touchEnd")
        until(page, f"a tap at ({x}, {y}) read as a click", lambda r: r["clicks"] == clicks + 1)
        r = report(page)
        if lands and (r["x"], r["y"]) != lands:
            raise Failure(f"a tap at ({x}, {y}) put the pointer at ({r['x']}, {r['y']})")
        if not lands and not (r["x"] > MENU_STRIP_RIGHT and r["y"] == y):
            raise Failure(f"a quick tap at the left edge put the pointer into the menu's strip ({r['x']}, {r['y']})")
    clicks = report(page)["clicks"]
    touch(page, "touchStart", 10, 400)
    time.sleep(LONG_PRESS)
    until(page, "a long press reaching the left edge", lambda r: (r["x"], r["y"]) == (10, 400) and r["buttons"] == 0)
    touch(page, "touchEnd")
    time.sleep(0.3)
    expect("clicks after a long press", report(page)["clicks"], clicks)


def heard_peak(page, blocks=5):
    page.js("heard.blocks = 0, heard.peak = 0")
    poll_until(10, f"{blocks} blocks played", lambda: page.js("heard.blocks") >= blocks, every=0.05)
    return page.js("heard.peak")


def check_mp3(page):
    poll_until(10, "the audio running (since the first tap)",
               lambda: page.js("Module.SDL2.audioContext.state") == "running")
    page.js(LISTEN)
    expect("loudest sample played while nothing sounds", heard_peak(page), 0)
    files = page.js("FS.readdir('/game/data').filter((n) => n.toLowerCase().endsWith('.mp3'))")
    if not files:
        raise Failure("the published game has no MP3 file")
    for name in files:
        command(page, f"play data/{name}")
        until(page, f"{name} decoded and its voice moving on",
              lambda r: r["sound"]["frames"] > 0 and r["sound"]["position"] > 0)
        peak = heard_peak(page)
        if not peak > 0.01:
            raise Failure(f"{name} plays, but WebAudio was given nothing louder than {peak}")
        command(page, "stop")
        until(page, f"{name} stopped", lambda r: r["sound"]["position"] == -1)
    expect("loudest sample played once stopped", heard_peak(page), 0)


SET_HIDDEN = """(() => {
    if (%s) Object.defineProperty(document, 'hidden', {configurable: true, get: () => true});
    else delete document.hidden;
    document.dispatchEvent(new Event('visibilitychange'));
    return document.hidden; })()"""


def check_hidden(page):
    page.js(SET_HIDDEN % "true")
    until(page, "the hidden tab inactive, its pumps a quarter second",
          lambda r: r["active"] == 0 and r["pump_ms"] >= 240)
    expect("audio while hidden", page.js("Module.SDL2.audioContext.state"), "suspended")
    page.js(SET_HIDDEN % "false")
    until(page, "the tab active again", lambda r: r["active"] == 1 and r["pump_ms"] < 240)
    poll_until(10, "the audio running again", lambda: page.js("Module.SDL2.audioContext.state") == "running")


def check_exit(page):
    command(page, "exit 3")
    poll_until(10, "the page told of the end", lambda: page.js("window.probeEnded") == 3)


def run(page, url):
    page.call("Emulation.setDeviceMetricsOverride", width=1024, height=717, deviceScaleFactor=SCALE, mobile=False)
    page.call("Page.navigate", url=url)
    poll_until(60, "the probe to start", lambda: page.js("typeof Module !== 'undefined' && !!Module.probeReport"))
    for check in (check_canvas, check_clock, check_keys, check_pointer, check_fingers, check_mp3,
                  check_hidden, check_exit):
        check(page)
    expect("steps back of the clock", report(page)["backward"], 0)
