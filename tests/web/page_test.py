#!/usr/bin/python3
"""page_test.py PUBLISHED_DIR — the demo game published for the web, read in
headless Chromium driven through its DevTools protocol, served from 127.0.0.1:
the first page's text appears, a click moves it on, the side menu opens at the
left edge, a save into slot 1 survives a reload of the page and loads back
pixel for pixel, and the console shows no error. Exit status 0 is a pass.

The canvas is read as the window tests read the window: a character is shown
when the 28 x 28 square of its place reaches white; a screen of the menu is up
when its own picture (read from the packed game) shows exactly.
Set WEB_TEST_CHROMIUM to use another browser binary, WEB_TEST_SHOTS to a
folder to keep a screenshot of the page where the test failed."""
import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket  # python3-websocket

GAME_W, GAME_H = 800, 600
# Where the demo's pages wait for the reader: the column and place of the last
# character before the wait (as tests/window/desktop_session.sh lists them).
PAGE1_CLICK, PAGE1_END, PAGE2_END = (8, 15), (10, 9), (9, 19)


class Failure(Exception):
    pass


def text_place(column, place):
    return 740 - 44 * (column - 1), 30 + 28 * (place - 1)


class Page:
    """One tab over the DevTools protocol: commands, and the console kept."""

    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.errors = []
        self.console = []  # every line, told when the test fails
        self.held = False  # the left button, as the page last saw it

    def _event(self, message):
        method, params = message.get("method"), message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            self.console.append(params.get("type") + ": " + " ".join(
                str(a.get("value", a.get("description", ""))) for a in params.get("args", []))[:300])
        if method == "Runtime.exceptionThrown":
            self.errors.append("exception: " + json.dumps(params["exceptionDetails"].get("exception", params["exceptionDetails"]))[:600])
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            self.errors.append("console.error: " + json.dumps(params.get("args"))[:400])
        elif method == "Log.entryAdded" and params["entry"].get("level") == "error":
            self.errors.append("log: " + params["entry"].get("text", "")[:200] + " " + params["entry"].get("url", ""))

    def call(self, method, **params):
        self.next_id += 1
        wanted = self.next_id
        self.ws.send(json.dumps({"id": wanted, "method": method, "params": params}))
        while True:
            message = json.loads(self.ws.recv())
            if message.get("id") == wanted:
                if "error" in message:
                    raise Failure(f"{method}: {message['error']}")
                return message.get("result", {})
            self._event(message)

    def js(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise Failure("page script failed: " + json.dumps(result["exceptionDetails"].get("exception", {}).get("description", result["exceptionDetails"]))[:400])
        return result["result"].get("value")

    def drain(self):
        """Reads the events that came while nothing was asked."""
        self.call("Runtime.evaluate", expression="0")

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


def poll_until(seconds, what, check):
    """Until check() holds; a page script that fails (a page between two
    documents has no Module yet) counts as not yet, and is told at the end."""
    end = time.monotonic() + seconds
    last_problem = ""
    while time.monotonic() < end:
        try:
            if check():
                return
        except Failure as problem:
            last_problem = f" (last: {problem})"
        time.sleep(0.1)
    raise Failure(f"waited {seconds} s for {what}{last_problem}")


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


def hold_until(page, x, y, seconds, what, check):
    """The left button held at a place until the check holds (the menu's items act on a hold)."""
    page.mouse("mouseMoved", x, y)
    for _ in range(3):
        page.mouse("mousePressed", x, y)
        try:
            poll_until(seconds, what, check)
            page.mouse("mouseReleased", x, y)
            return
        except Failure:
            page.mouse("mouseReleased", x, y)
            time.sleep(0.2)
    raise Failure(f"held the button three times at ({x}, {y}), waiting for {what}")


def read_on(page):
    before = page.canvas_hash()
    press_until(page, 400, 300, 10, "the text to move on", lambda: page.canvas_hash() != before)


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


def synced_after_save(page, count_before):
    return page.js("Module.velmoraSyncs || 0") >= count_before + 2 and not page.js("!!Module.velmoraSyncing")


def run(page, url):
    start = time.monotonic()
    page.call("Page.navigate", url=url)
    poll_until(60, "the page's canvas to draw", lambda: page.js("typeof Module !== 'undefined' && "
                                                                "!!Module.calledRun") and page.brightest(0, 0, 800, 600) > 0)
    print(f"first frame {time.monotonic() - start:.2f} s after the page was asked for")
    data = "/game/data"
    wait_for_text(page, PAGE1_CLICK)
    read_on(page)
    wait_for_text(page, PAGE1_END)
    read_on(page)
    wait_for_text(page, PAGE2_END)
    saved_page = page.canvas_png()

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


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".data": "application/octet-stream"})

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a reload drops the transfers of the page before: nothing to tell


def serve(folder):
    server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    if len(sys.argv) != 2:
        print("usage: page_test.py PUBLISHED_DIR", file=sys.stderr)
        return 2
    folder = os.path.abspath(sys.argv[1])
    server = serve(folder)
    profile = tempfile.mkdtemp(prefix="velmora-web-test-")
    browser = subprocess.Popen(
        [os.environ.get("WEB_TEST_CHROMIUM", "chromium"), "--headless=new", "--no-sandbox", "--disable-gpu",
         "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--mute-audio",
         "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0", f"--user-data-dir={profile}",
         "--window-size=1024,860", "about:blank"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    page = None
    try:
        port_file = os.path.join(profile, "DevToolsActivePort")
        poll_until(60, "the browser's DevTools port", lambda: os.path.exists(port_file) and
                   open(port_file).read().count("\n") >= 1)
        port = int(open(port_file).read().split()[0])
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = Page(next(t for t in targets if t["type"] == "page")["webSocketDebuggerUrl"])
        for domain in ("Runtime", "Log", "Page"):
            page.call(f"{domain}.enable")
        run(page, f"http://127.0.0.1:{server.server_address[1]}/index.html")
        print("PASS [web page]")
        return 0
    except Failure as failure:
        if page:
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
        print(f"FAIL [web page]: {failure}", file=sys.stderr)
        return 1
    finally:
        browser.terminate()
        try:
            browser.wait(timeout=20)
        except subprocess.TimeoutExpired:
            browser.kill()
        server.shutdown()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
