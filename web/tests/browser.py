"""Headless Chromium driven over the DevTools protocol on loopback, for the
page's test and benchmark.

Debian's chromium (found on PATH, or named by --chromium or VESK_CHROMIUM),
started with this machine's rules: headless, no GPU, no QUIC, no first-run,
background networking, component updates or sync, a fresh profile, and
--no-sandbox only when running as root. One websocket to the browser; the
page and its workers are sessions on it (flat mode), every request any of
them makes is recorded, and downloads go to a folder of the caller's."""

import json
import os
import shutil
import subprocess
import tempfile
import time

import websocket  # python3-websocket


class Failure(Exception):
    pass


def find_chromium(named=None):
    for candidate in (named, os.environ.get("VESK_CHROMIUM"), shutil.which("chromium"),
                      shutil.which("chromium-browser")):
        if candidate and os.access(candidate, os.X_OK):
            return candidate
    raise Failure("chromium not found: install Debian's chromium, or name it with "
                  "--chromium or VESK_CHROMIUM")


class Browser:
    def __init__(self, chromium=None, lang="en-US", downloads=None, width=1280, height=900):
        self.profile = tempfile.mkdtemp(prefix="vesk-chromium-")
        self.downloads = downloads or os.path.join(self.profile, "downloads")
        os.makedirs(self.downloads, exist_ok=True)
        args = [find_chromium(chromium), "--headless", "--disable-gpu", "--disable-quic",
                "--no-first-run", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", f"--user-data-dir={self.profile}", "--remote-debugging-port=0",
                f"--lang={lang}", f"--window-size={width},{height}", "about:blank"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        env=dict(os.environ, LANGUAGE=lang.replace("-", "_")))
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not (os.path.exists(port_file) and len(open(port_file).read().split()) >= 2):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.close()
                raise Failure("chromium did not start its DevTools endpoint")
            time.sleep(0.05)
        port, path = open(port_file).read().split()[:2]
        self.socket = websocket.create_connection(f"ws://127.0.0.1:{port}{path}", timeout=60,
                                                  suppress_origin=True)
        self.next_id = 0
        self.events = []      # (session, method, params), in order
        self.requests = []    # URLs of every request of the page and its workers
        self.completed = {}   # download guid -> file name, once completed
        self.suggested = {}   # download guid -> suggested name
        self.page = None
        self.lang = lang
        self.send("Browser.setDownloadBehavior", behavior="allowAndName",
                  downloadPath=self.downloads, eventsEnabled=True)

    def close(self):
        try:
            self.socket.close()
        except Exception:
            pass
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
        shutil.rmtree(self.profile, ignore_errors=True)

    # ---- The protocol ----

    def _post(self, method, params, session):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        self.socket.send(json.dumps(message))
        return self.next_id

    def _event(self, message):
        method, params, session = message["method"], message.get("params", {}), message.get("sessionId")
        self.events.append((session, method, params))
        if method == "Network.requestWillBeSent":
            self.requests.append(params["request"]["url"])
        elif method == "Target.attachedToTarget":
            # A worker of the page: its requests are recorded too, then it runs.
            child = params["sessionId"]
            self._post("Network.enable", {}, child)
            self._post("Runtime.runIfWaitingForDebugger", {}, child)
        elif method == "Browser.downloadWillBegin":
            self.suggested[params["guid"]] = params["suggestedFilename"]
        elif method == "Browser.downloadProgress" and params["state"] == "completed":
            self.completed[params["guid"]] = self.suggested.get(params["guid"])

    def _receive(self):
        message = json.loads(self.socket.recv())
        if "method" in message:
            self._event(message)
        return message

    def send(self, method, session=None, **params):
        wanted = self._post(method, params, session)
        while True:
            message = self._receive()
            if message.get("id") == wanted:
                if "error" in message:
                    raise Failure(f"{method}: {message['error']}")
                return message.get("result", {})

    def pump(self, seconds):
        """Takes events for `seconds`."""
        deadline = time.monotonic() + seconds
        self.socket.settimeout(0.05)
        try:
            while time.monotonic() < deadline:
                try:
                    self._receive()
                except websocket.WebSocketTimeoutException:
                    pass
        finally:
            self.socket.settimeout(60)

    # ---- The page ----

    def open(self, url):
        """Opens `url` in a new tab whose requests, and its workers', are recorded."""
        target = self.send("Target.createTarget", url="about:blank")["targetId"]
        self.page = self.send("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.send("Target.activateTarget", targetId=target)  # rendered as a tab in front
        for method in ("Page.enable", "Network.enable", "Runtime.enable", "DOM.enable"):
            self.send(method, self.page)
        self.send("Target.setAutoAttach", self.page, autoAttach=True,
                  waitForDebuggerOnStart=True, flatten=True)
        # The browser's language, as navigator.languages tells it to the page.
        agent = self.send("Browser.getVersion")["userAgent"]
        self.send("Emulation.setUserAgentOverride", self.page, userAgent=agent,
                  acceptLanguage=self.lang)
        self.send("Page.bringToFront", self.page)
        self.send("Emulation.setFocusEmulationEnabled", self.page, enabled=True)
        self.send("Page.navigate", self.page, url=url)
        self.wait_for("document.readyState === 'complete'")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", self.page, expression=expression,
                           returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise Failure(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise Failure(f"timed out waiting for {expression}")
            self.pump(0.05)

    def choose_files(self, selector, paths):
        root = self.send("DOM.getDocument", self.page, depth=0)["root"]["nodeId"]
        node = self.send("DOM.querySelector", self.page, nodeId=root, selector=selector)["nodeId"]
        self.send("DOM.setFileInputFiles", self.page, nodeId=node,
                  files=[os.path.abspath(p) for p in paths])

    def key(self, key, code=None, keycode=None, text=None):
        """Presses and releases one key, as a keyboard would."""
        params = {"key": key, "code": code or key, "windowsVirtualKeyCode": keycode or 0}
        down = dict(params, type="keyDown")
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", self.page, **down)
        self.send("Input.dispatchKeyEvent", self.page, **dict(params, type="keyUp"))

    def tab(self, shift=False):
        self.key("Tab", keycode=9)

    def enter(self):
        self.key("Enter", keycode=13, text="\r")

    def download(self, action, timeout=30):
        """Runs `action` (a callable) and returns the bytes of the one file it
        saved, with its suggested name."""
        before = set(self.completed)
        action()
        deadline = time.monotonic() + timeout
        while True:
            new = set(self.completed) - before
            if new:
                guid = new.pop()
                with open(os.path.join(self.downloads, guid), "rb") as f:
                    return self.completed[guid], f.read()
            if time.monotonic() > deadline:
                raise Failure("no download completed")
            self.pump(0.05)

    def screenshot(self, path, full=True):
        params = {"format": "png"}
        if full:
            params["captureBeyondViewport"] = True
        data = self.send("Page.captureScreenshot", self.page, **params)["data"]
        import base64
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
