#!/usr/bin/python3
"""page_test.py PUBLISHED_DIR — the demo game published for the web, read in
headless Chromium driven through its DevTools protocol, served from 127.0.0.1:
the first page's text appears, a click moves it on, the side menu opens at the
left edge, a save into slot 1 survives a reload of the page and loads back
pixel for pixel, and the console shows no error. Then the web provider's
checklist on the probe beside it (probe.html, provider_checks.py). Exit
status 0 is a pass.

The canvas is read as the window tests read the window: a character is shown
when the 28 x 28 square of its place reaches white; a screen of the menu is up
when its own picture (read from the packed game) shows exactly.
Set WEB_TEST_CHROMIUM to use another browser binary, WEB_TEST_SHOTS to a
folder to keep a screenshot of the page where the test failed."""
import base64
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "web"))
from devtools import Failure, poll_until  # noqa: E402
import devtools  # noqa: E402
import provider_checks  # noqa: E402

GAME_W, GAME_H = 800, 600
# Where the demo's pages wait for the reader: the column and place of the last
# character before the wait (as tests/window/desktop_session.sh lists them).
PAGE1_CLICK, PAGE1_END, PAGE2_END = (8, 15), (10, 9), (9, 19)


def text_place(column, place):
    return 740 - 44 * (column - 1), 30 + 28 * (place - 1)


class Page(devtools.Page):
    """The game's tab: the canvas read and the mouse moved in game pixels."""

    def __init__(self, ws_url):
        super().__init__(ws_url)
        self.held = False  # the left button, as the page last saw it

    # ---- the canvas

    def to_client(self, x, y):
        r = self.js("(() => { const r = Module.canvas.getBoundingClientRect();"
                    " return [r.left, r.top, r.width, r.height]; })()")
        return r[0] + (x + 0.5) * r[2] / GAME_W, r[1] + (y + 0.5) * r[3] / GAME_H

    def mouse(self, kind, x, y):
        cx, cy = self.to_client(x, y)
        if kind != "mouseMoved":
            self.held = kind == "mousePressed"
            extra = {"button": "left", "clickCount": 1, "buttons": 1 if self.held else 0}
        else:
            extra = {"button": "left", "buttons": 1} if self.held else {}
        self.call("Input.dispatchMouseEvent", type=kind, x=cx, y=cy, **extra)

    def brightest(self, x, y, w=28, h=28):
        return self.js(f"""(() => {{
            const d = Module.canvas.getContext('2d').getImageData({x}, {y}, {w}, {h}).data;
            let m = 0;
            for (let i = 0; i < d.length; i += 4) m = Math.max(m, d[i], d[i + 1], d[i + 2]);
            return m; }})()""")

    def canvas_hash(self):
        return self.js("""(() => {
            const d = Module.canvas.getContext('2d').getImageData(0, 0, 800, 600).data;
            let h = 2166136261;
            for (let i = 0; i < d.length; i++) h = Math.imul(h ^ d[i], 16777619) >>> 0;
            return h; })()""")

    def canvas_png(self):
        return self.js("Module.canvas.toDataURL('image/png')")

    def differing_pixels(self, png_url):
        """Pixels of the canvas that differ from a picture taken of it before."""
        return self.js(f"""(async () => {{
            const image = await createImageBitmap(await (await fetch({json.dumps(png_url)})).blob(),
                                                  {{colorSpaceConversion: 'none'}});
            const off = new OffscreenCanvas(800, 600);
            const c = off.getContext('2d');
            c.drawImage(image, 0, 0);
            const want = c.getImageData(0, 0, 800, 600).data;
            const have = Module.canvas.getContext('2d').getImageData(0, 0, 800, 600).data;
            let n = 0;
            for (let i = 0; i < want.length; i += 4)
                if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) n++;
            return n; }})()""")

    def shows_picture(self, path, x=0, y=0, band_h=None, opaque_only=False):
        """True when the packed picture (its top band_h rows) is on the canvas at
        (x, y) pixel for pixel (only its opaque pixels with opaque_only)."""
        return self.js(f"""(async () => {{
            const bytes = FS.readFile({json.dumps(path)});
            const image = await createImageBitmap(new Blob([bytes]), {{premultiplyAlpha: 'none', colorSpaceConversion: 'none'}});
            const h = {band_h if band_h else 'image.height'};
            const off = new OffscreenCanvas(image.width, h);
            const c = off.getContext('2d');
            c.drawImage(image, 0, 0);
            const want = c.getImageData(0, 0, image.width, h).data;
            const have = Module.canvas.getContext('2d').getImageData({x}, {y}, image.width, h).data;
            for (let i = 0; i < want.length; i += 4) {{
                if ({'true' if opaque_only else 'false'} && want[i + 3] < 255) continue;
                if (want[i] !== have[i] || want[i + 1] !== have[i + 1] || want[i + 2] !== have[i + 2]) return false;
            }}
            return true; }})()""")


def wait_for_text(page, column_place, seconds=60):
    x, y = text_place(*column_place)
    poll_until(seconds, f"the character at column {column_place[0]}, place {column_place[1]}",
               lambda: page.brightest(x, y) >= 250)


def press_until(page, x, y, seconds, what, check):
    """A click the program may drop (a transition still ran): again, at most three times."""
    for _ in range(3):
        page.mouse("mouseMoved", x, y)
        page.mouse("mousePressed", x, y)
        time.sleep(0.15)
        page.mouse("mouseReleased", x, y)
        try:
            poll_until(seconds, what, check)
            return
        except Failure:
            pass
    raise Failure(f"clicked three times at ({x}, {y}), waiting for {what}")


# The program reads the button as held or not at each pump: a release and the
# next press closer together than a pump read as one long hold, which a screen
# that waits for the button to be let go first never takes.
RELEASE_GAP = 0.3


def hold_until(page, x, y, seconds, what, check):
    """The left button held at a place until the check holds (the menu's items
    act on a hold), then let go; pressed again, at most three times in all."""
    page.mouse("mouseMoved", x, y)
    for _ in range(3):
        page.mouse("mousePressed", x, y)
        try:
            poll_until(seconds / 3, what, check)
            return
        except Failure:
            pass
        finally:
            page.mouse("mouseReleased", x, y)
            time.sleep(RELEASE_GAP)
    raise Failure(f"held the button three times at ({x}, {y}), waiting for {what}")


def read_on(page):
    before = page.canvas_hash()
    press_until(page, 400, 300, 10, "the text to move on", lambda: page.canvas_hash() != before)


def settled_png(page, seconds=30):
    """The canvas once it has stood still for half a second: a page still
    being set, or a character still fading in, is not yet the page a save
    keeps."""
    last = [page.canvas_hash()]

    def unchanged():
        time.sleep(0.5)
        now = page.canvas_hash()
        same, last[0] = now == last[0], now
        return same

    poll_until(seconds, "the page to stand still", unchanged)
    return page.canvas_png()


def open_menu(page):
    before = page.canvas_hash()
    page.mouse("mouseMoved", 20, 300)
    poll_until(30, "the side menu to open", lambda: page.canvas_hash() != before)


HOME_FILES = """(() => {
    const found = [];
    const walk = (dir) => {
        for (const name of FS.readdir(dir)) {
            if (name === '.' || name === '..') continue;
            const path = dir + '/' + name;
            const st = FS.stat(path);
            if (FS.isDir(st.mode)) walk(path); else found.push(path + ' ' + st.size);
        }
    };
    walk('/home/web_user');
    return found.join(', ');
})()"""

SLOT1_STATE = """(() => {
    const found = [];
    const walk = (dir) => {
        for (const name of FS.readdir(dir)) {
            if (name === '.' || name === '..') continue;
            const path = dir + '/' + name;
            if (FS.isDir(FS.stat(path).mode)) walk(path); else if (name === 'save_01.txt') found.push(dir);
        }
    };
    walk('/home/web_user');
    if (!found.length) return 'no save_01.txt';
    const dir = found[0];
    const text = new TextDecoder('latin1').decode(FS.readFile(dir + '/save_01.txt'));
    const exists = (p) => FS.analyzePath(p).exists;
    if (!text.includes('data/000_0001.txt')) return 'save_01.txt names no script';
    if (!exists(dir + '/save01.bmp') || !exists(dir + '/save_list_01.txt')) return 'a file of slot 1 is missing';
    if (exists(dir + '/save_01.commit')) return 'the save is not committed';
    return 'saved';
})()"""


# The program's marks of its start, in ms from the navigation's start.
START_MARKS = """['velmora:main', 'velmora:canvas-ready', 'velmora:first-present']
    .map((name) => { const m = performance.getEntriesByName(name)[0];
                     return name.slice(8) + ' ' + (m ? Math.round(m.startTime) + ' ms' : '-'); }).join(', ')"""


def synced_after_save(page, count_before):
    return page.js("Module.velmoraSyncs || 0") >= count_before + 2 and not page.js("!!Module.velmoraSyncing")


def run(page, url):
    page.call("Page.navigate", url=url)
    poll_until(60, "the page's canvas to draw", lambda: page.js("typeof Module !== 'undefined' && "
                                                                "!!Module.calledRun") and page.brightest(0, 0, 800, 600) > 0)
    # Told, never judged: tools/web/start_timing.py measures the start.
    print("start: " + page.js(START_MARKS))
    data = "/game/data"
    wait_for_text(page, PAGE1_CLICK)
    read_on(page)
    wait_for_text(page, PAGE1_END)
    read_on(page)
    wait_for_text(page, PAGE2_END)
    saved_page = settled_png(page)

    # The save: the menu at the left edge, Save, slot 1, yes.
    open_menu(page)
    hold_until(page, 50, 150, 30, "the save screen",
               lambda: page.shows_picture(f"{data}/save_menu.png", band_h=60))
    syncs = page.js("Module.velmoraSyncs || 0")
    hold_until(page, 300, 100, 30, "the question to save into slot 1",
               lambda: page.shows_picture(f"{data}/yes_no_dialog.png", 136, 225, opaque_only=True))
    hold_until(page, 290, 330, 30, "slot 1's files", lambda: page.js(SLOT1_STATE) == "saved")
    poll_until(30, "the browser's store to take the save", lambda: synced_after_save(page, syncs))

    # The reload: the page from the start, the save still there.
    page.js("window.before_reload = true")
    page.call("Page.reload", ignoreCache=True)
    poll_until(60, "the reloaded page to start", lambda: page.js(
        "!window.before_reload && typeof Module !== 'undefined' && !!Module.calledRun"))
    # The browser's store may have been written between two steps of the
    # save's commit: the program completes it as it starts, before the page.
    wait_for_text(page, PAGE1_CLICK)
    slot1 = page.js(SLOT1_STATE)
    if slot1 != "saved":
        raise Failure(f"slot 1 after the reload: {slot1}")

    # The load: the menu, Load, slot 1, yes; the saved page comes back.
    open_menu(page)
    hold_until(page, 50, 110, 30, "the load screen",
               lambda: page.shows_picture(f"{data}/load_menu.png", band_h=60))
    load_screen = page.canvas_hash()
    hold_until(page, 300, 100, 30, "the question to load slot 1",
               lambda: page.shows_picture(f"{data}/yes_no_dialog.png", 136, 225, opaque_only=True))
    hold_until(page, 290, 330, 30, "the dialog to close", lambda: page.canvas_hash() == load_screen)
    page.mouse("mouseMoved", 400, 300)
    wait_for_text(page, PAGE2_END)
    try:
        poll_until(10, "the saved page back", lambda: page.differing_pixels(saved_page) == 0)
    except Failure:
        raise Failure(f"the restored page differs from the saved one in {page.differing_pixels(saved_page)} pixels")

    page.drain()
    if page.errors:
        raise Failure("the console shows errors:\n  " + "\n  ".join(page.errors))


def report_failure(page, failure):
    page.drain()
    print("the page's console:\n  " + "\n  ".join(page.console[-40:]), file=sys.stderr)
    if os.environ.get("WEB_TEST_SHOTS"):
        shot = os.path.join(os.environ["WEB_TEST_SHOTS"], "web_page_failure.png")
        with open(shot, "wb") as f:
            f.write(base64.b64decode(page.call("Page.captureScreenshot")["data"]))
        print(f"the page at the failure: {shot}", file=sys.stderr)
    try:
        print("the reader's folder: " + page.js(HOME_FILES), file=sys.stderr)
    except Failure as no_listing:
        print(f"the reader's folder cannot be listed: {no_listing}", file=sys.stderr)


def main():
    if len(sys.argv) != 2:
        print("usage: page_test.py PUBLISHED_DIR", file=sys.stderr)
        return 2
    try:
        with devtools.served(os.path.abspath(sys.argv[1])) as base, \
                devtools.browser((1024, 860), ["--mute-audio"], Page) as page:
            try:
                run(page, f"{base}/index.html")
                provider_checks.run(page, f"{base}/probe.html")
                page.drain()
                if page.errors:
                    raise Failure("the probe's console shows errors:\n  " + "\n  ".join(page.errors))
            except Failure as failure:
                report_failure(page, failure)
                raise
        print("PASS [web page]")
        return 0
    except Failure as failure:
        print(f"FAIL [web page]: {failure}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
