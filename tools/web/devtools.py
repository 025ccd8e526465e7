"""devtools.py — what the web page's test and the start timing share: a
published folder served from 127.0.0.1, Debian's Chromium started headless
with a profile of its own, and a small client of its DevTools protocol
(python3-websocket) that sends commands and keeps the console.

Set WEB_TEST_CHROMIUM to use another browser binary."""
import contextlib
import functools
import http.server
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket  # python3-websocket


class Failure(Exception):
    pass


def poll_until(seconds, what, check, every=0.1):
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
        time.sleep(every)
    raise Failure(f"waited {seconds} s for {what}{last_problem}")


class Page:
    """One tab over the DevTools protocol: commands, and the console kept."""

    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=60, suppress_origin=True)
        self.next_id = 0
        self.errors = []
        self.console = []  # every line, told when a test fails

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


class Handler(http.server.SimpleHTTPRequestHandler):
    # The MIME types a static host must give: application/wasm lets the
    # browser compile the engine while it downloads.
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".data": "application/octet-stream"})

    def log_message(self, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a reload drops the transfers of the page before: nothing to tell


@contextlib.contextmanager
def served(folder):
    """The folder on a port of 127.0.0.1 (only); yields the base address."""
    server = Server(("127.0.0.1", 0), functools.partial(Handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        yield f"http://127.0.0.1:{server.server_address[1]}"
    finally:
        server.shutdown()


def chromium_command(profile, window_size, extra=()):
    """Headless Debian Chromium, with nothing of its own reaching the network,
    a fresh profile, and DevTools on 127.0.0.1. The sandbox is given up only
    where it cannot run: as root."""
    command = [os.environ.get("WEB_TEST_CHROMIUM", "chromium"), "--headless", "--disable-gpu",
               "--disable-quic", "--no-first-run", "--no-default-browser-check",
               "--disable-background-networking", "--disable-component-update", "--disable-sync",
               "--disable-extensions", "--remote-debugging-address=127.0.0.1",
               "--remote-debugging-port=0", f"--user-data-dir={profile}",
               f"--window-size={window_size[0]},{window_size[1]}", *extra]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command + ["about:blank"]


@contextlib.contextmanager
def browser(window_size=(1024, 860), extra=(), page_class=Page):
    """A headless Chromium of its own; yields its first tab, with the
    Runtime, Log and Page domains on."""
    profile = tempfile.mkdtemp(prefix="velmora-web-")
    process = subprocess.Popen(chromium_command(profile, window_size, extra),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        port_file = os.path.join(profile, "DevToolsActivePort")
        poll_until(60, "the browser's DevTools port", lambda: os.path.exists(port_file) and
                   open(port_file).read().count("\n") >= 1)
        port = int(open(port_file).read().split()[0])
        targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
        page = page_class(next(t for t in targets if t["type"] == "page")["webSocketDebuggerUrl"])
        for domain in ("Runtime", "Log", "Page"):
            page.call(f"{domain}.enable")
        yield page
    finally:
        process.terminate()
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(profile, ignore_errors=True)
