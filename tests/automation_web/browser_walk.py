#!/usr/bin/python3
"""The web pages as a browser sees them: the real program serves the example workspace on
loopback, headless Chromium logs in and walks from the workspace list down to a sensor, shows its
data in every form and goes back up, then logs out. Every link and picture of every page on the
way must answer 200 with a body, every picture must be one the browser can show, and the browser's
console must stay free of errors.

Usage: browser_walk.py BUILD_DIR (the folder holding vantor3 and vantor3-example).
Needs Chromium, its driver and Selenium (Debian: chromium chromium-driver python3-selenium)."""

import contextlib
import ctypes
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

WALK_SECONDS = 90  # the whole run on a busy machine; it takes about 10 s alone
WAIT_SECONDS = 20  # one page or one start
USER, PASSWORD = "Web walker", "a+b c"  # as a browser's form sends them: "Web+walker", "a%2Bb+c"
# Links whose request changes something: the walk follows them on purpose or not at all.
STATE_CHANGING = ("/LOGOUT.HTM", "/TRIGGERJOB.HTM", "/SETJOBCONFIG.HTM", "/MSGACK.HTM")
INVALID_SESSION = b"Invalid session ID"


class WalkFailure(AssertionError):
    pass


def check(condition, message):
    if not condition:
        raise WalkFailure(message)


def wait_until(condition, what, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > deadline:
            raise WalkFailure("timed out waiting for " + what)
        time.sleep(0.05)


def die_with_parent():
    # A child left behind by a killed test would hold its port and folders.
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def scrambled(text, a=3, b=5):
    """The program's scrambled text form, as its user files store each line."""
    def shift(i):
        return [(a + b), (2 * a + 3), (3 * b + 1), (a * b + 5), (27 - a - b), (a + 2 * b + 7),
                (4 * a + b + 2), (b * 3 + a * 2 + 11), (a * 5 + b + 13)][i % 9] % 28
    return f"{a}{b}" + "".join(chr(ord(c) + shift(i)) if 32 <= ord(c) <= 126 else c
                               for i, c in enumerate(text, start=1))


def bmp_picture(width=4, height=3):
    """A small 24-bit BMP, blue."""
    row = b"\xff\x00\x00" * width + b"\x00" * ((4 - width * 3 % 4) % 4)
    pixels = row * height
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return header + info + pixels


class Program:
    """vantor3 with its web server on a loopback port, in a program folder of its own."""

    def __init__(self, build_dir, scratch):
        self.build_dir = build_dir
        self.home = os.path.join(scratch, "home")
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8", LANG="C.UTF-8",
                        VANTOR_SETTINGS_DIR=os.path.join(scratch, "settings"),
                        XDG_RUNTIME_DIR=os.path.join(scratch, "runtime"))
        os.makedirs(self.env["VANTOR_SETTINGS_DIR"])
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        self.process = None
        self.port = None
        self.log_start = 0

    def prepare(self):
        subprocess.run([os.path.join(self.build_dir, "vantor3-example"), self.home], env=self.env,
                       check=True, timeout=WAIT_SECONDS, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.env["VANTOR_SETTINGS_DIR"], "LocalMachine.ini"), "w") as ini:
            ini.write("[Software]\nZuv-Caldrix\\Vantor3\\Communication\\Web_Server=dword:1\n")
        # A plain password, as an older file holds it; the program hashes it when loading.
        with open(os.path.join(self.home, "WebUsers.txt"), "wb") as users:
            users.write(scrambled(f"0000000001{USER}={PASSWORD}").encode("latin-1") + b"\r\n")

    def add_station_pictures(self):
        """A picture for every station, shown on its sensors page: a BMP in place of the JPEG."""
        workspace = os.path.join(self.home, "Workspaces", "Example")
        for name in os.listdir(workspace):
            if len(name) == 11 and name[8] == "." and os.path.isdir(os.path.join(workspace, name)):
                with open(os.path.join(workspace, name, "station.bmp"), "wb") as picture:
                    picture.write(bmp_picture())

    def start(self):
        # A port taken between choosing and binding it makes the program go on without a server:
        # then it starts again on another one.
        for _ in range(3):
            self.port = free_port()
            self.log_start = len(self.log())
            with open(os.path.join(self.home, "stderr.txt"), "ab") as stderr:
                self.process = subprocess.Popen(
                    [os.path.join(self.build_dir, "vantor3"), "--home", self.home, ".", str(self.port),
                     "127.0.0.1"], env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                    stderr=stderr, start_new_session=True, preexec_fn=die_with_parent)
            if wait_until(self.answering_or_refused, "the web server") == "answering":
                return
            self.stop()
        raise WalkFailure("the web server did not start:\n" + self.log())

    def answering_or_refused(self):
        check(self.process.poll() is None, f"vantor3 ended with {self.process.returncode}:\n" + self.log())
        if "Failed to bind the socket" in self.log()[self.log_start:]:
            return "refused"
        with contextlib.suppress(OSError):
            with urllib.request.urlopen(self.url("/LOGIN.HTM"), timeout=2) as reply:
                return "answering" if reply.status == 200 else None
        return None

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def log(self):
        text = ""
        for name in ("LogFiles/Vantor3.log", "stderr.txt"):
            with contextlib.suppress(OSError), open(os.path.join(self.home, name), errors="replace") as file:
                text += file.read()
        return text

    def stop(self):
        if self.process is None:
            return
        with contextlib.suppress(ProcessLookupError):
            os.killpg(self.process.pid, signal.SIGKILL)
        self.process.wait(timeout=WAIT_SECONDS)
        self.process = None


class Browser:
    """Headless Chromium through its driver, both in one process group that is killed at the end."""

    def __init__(self, scratch):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                         "--no-first-run", "--disable-extensions", "--disable-background-networking",
                         "--disable-crash-reporter", "--disable-breakpad",
                         "--user-data-dir=" + os.path.join(scratch, "chromium")):
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        options.page_load_strategy = "normal"
        self.service = Service("/usr/bin/chromedriver", log_path=os.path.join(scratch, "chromedriver.log"),
                               popen_kw={"start_new_session": True, "preexec_fn": die_with_parent})
        self.driver = None
        self.frame = None
        self.service.start()
        self.driver = webdriver.Chrome(service=self.service, options=options)
        self.driver.set_page_load_timeout(WAIT_SECONDS)
        self.checked = {}

    def close(self):
        if self.driver is not None:
            with contextlib.suppress(WebDriverException):
                self.driver.quit()
        process = getattr(self.service, "process", None)
        if process is not None:
            with contextlib.suppress(ProcessLookupError):
                os.killpg(process.pid, signal.SIGKILL)
            with contextlib.suppress(subprocess.TimeoutExpired):
                process.wait(timeout=WAIT_SECONDS)

    # -- pages

    # The walk moves in one frame at a time (none before the login); WebDriver's own current
    # address and title are the whole window's, so the document's are read by script.

    def in_frame(self, name):
        self.frame = name
        self.driver.switch_to.default_content()
        if name:
            self.driver.switch_to.frame(name)

    def navigate(self, action, what):
        """Runs the action and waits until the frame shows a new, fully loaded document."""
        self.driver.execute_script("window.walkOldDocument = true")
        action()

        def arrived():
            with contextlib.suppress(WebDriverException):
                self.in_frame(self.frame)  # a history step leaves WebDriver in the whole window
                return self.driver.execute_script(
                    "return window.walkOldDocument === undefined && document.readyState === 'complete'")
            return False
        wait_until(arrived, what)

    def follow(self, element, what):
        self.navigate(element.click, what)

    def open(self, url, what):
        self.navigate(lambda: self.driver.execute_script("window.location.href = arguments[0]", url), what)

    def back(self, what):
        self.navigate(self.driver.back, what)

    def link(self, text):
        return self.driver.find_element(By.PARTIAL_LINK_TEXT, text)

    def url(self):
        return self.driver.execute_script("return document.URL")

    def title(self):
        """The title of the current document, a frame's too."""
        return self.driver.execute_script("return document.title")

    def body_text(self):
        return self.driver.find_element(By.TAG_NAME, "body").text

    # -- checks

    def check_page(self, label, origin):
        """Every link and picture of the current document answers, every picture shows, and the
        console holds no error."""
        targets = self.driver.execute_script(
            "return Array.from(document.querySelectorAll('a[href],area[href]')).map(e => e.href)"
            ".concat(Array.from(document.querySelectorAll('img[src],frame[src],iframe[src]'))"
            ".map(e => e.src))")
        for target in targets:
            self.check_target(label, target, origin)
        broken = self.driver.execute_script(
            "return Array.from(document.images).filter(i => !(i.complete && i.naturalWidth > 0))"
            ".map(i => i.src)")
        check(not broken, f"{label}: pictures the browser cannot show: {broken}")
        self.check_console(label)

    def check_target(self, label, target, origin):
        parts = urllib.parse.urlsplit(target)
        check(f"{parts.scheme}://{parts.netloc}" == origin, f"{label}: link out of the site: {target}")
        if parts.path.upper() in STATE_CHANGING:
            return
        if target not in self.checked:
            try:
                with urllib.request.urlopen(target, timeout=WAIT_SECONDS) as reply:
                    body = reply.read()
                    # A link that lost its session leads to a page, but not the one it names.
                    status = 403 if INVALID_SESSION in body else reply.status
                    self.checked[target] = (status, len(body))
            except urllib.error.HTTPError as error:
                self.checked[target] = (error.code, 0)
        status, size = self.checked[target]
        check(status == 200 and size > 0, f"{label}: {target} answers {status} with {size} bytes")

    def check_console(self, label):
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        check(not errors, f"{label}: console errors: {errors}")


def walk(program, browser):
    origin = program.url("")
    driver = browser.driver

    driver.get(program.url("/LOGIN.HTM"))
    browser.check_page("login", origin)
    driver.find_element(By.NAME, "user").send_keys(USER)
    driver.find_element(By.NAME, "pwd").send_keys(PASSWORD)
    browser.follow(driver.find_element(By.NAME, "submit"), "the frame page")
    check(browser.title() == "VANTOR3", "no frame page after the login: " + driver.page_source[:300])
    browser.check_page("frame page", origin)
    for frame in ("LEFT_", "RIGHT_"):
        browser.in_frame(frame)
        wait_until(lambda: driver.execute_script("return document.readyState") == "complete", frame)
        browser.check_page("frame " + frame, origin)

    # Down the tree in the right frame: workspace, region, station, sensor.
    browser.follow(browser.link("Example network"), "the regions page")
    check("Regions" in browser.title(), f"regions page expected, not {browser.title()!r}")
    browser.check_page("regions", origin)
    browser.follow(driver.find_element(By.CSS_SELECTOR, "a[href*='region=']"), "the stations page")
    browser.check_page("stations", origin)
    browser.follow(driver.find_element(By.CSS_SELECTOR, "a[href*='SENSORS.htm']"), "the sensors page")
    browser.check_page("sensors", origin)
    check(driver.find_elements(By.CSS_SELECTOR, "img[src*='STATION.JPG']"), "the station's picture is missing")
    browser.follow(driver.find_element(By.CSS_SELECTOR, "a[href*='SENSOR.htm']"), "the sensor page")
    browser.check_page("sensor", origin)
    sensor_page = browser.url()

    # The data in each form, each time back to the sensor's form. The form's buttons ask for the
    # graph and the table; the listing and the XML are asked for by address.
    def back_to_sensor(label):
        browser.back("the sensor page from the data " + label)
        check(browser.url() == sensor_page, f"back from the data {label} at {browser.url()}")

    for label, button, content in [("graph", "Graphic", "img[src*='GRAPH.HTM']"), ("table", "Table", "tr + tr")]:
        browser.follow(driver.find_element(By.CSS_SELECTOR, f"input[name='submit'][value='{button}']"),
                       "the data " + label)
        check(driver.find_elements(By.CSS_SELECTOR, content), f"data {label}: no {content}")
        browser.check_page("data " + label, origin)
        if label == "graph":
            graph_page = browser.url()
            check("submit=Graphic" in graph_page, "the graph's address: " + graph_page)
        back_to_sensor(label)
    for label, submit, content in [("XML", "XML", "<station_id>"), ("text", "text", ";")]:
        browser.open(graph_page.replace("submit=Graphic", "submit=" + submit), "the data " + label)
        source = driver.execute_script("return new XMLSerializer().serializeToString(document)")
        check(content in source, f"data {label}: {content} missing")
        browser.check_page("data " + label, origin)
        back_to_sensor(label)

    # The station's database overview, and up the tree by the link bar.
    browser.follow(browser.link("Sensors"), "the sensors page")
    browser.follow(browser.link("Database overview"), "the database overview")
    check(driver.find_elements(By.CSS_SELECTOR, "img[src*='bar.bmp']"), "the overview has no bars")
    browser.check_page("database overview", origin)
    browser.back("the sensors page")
    browser.follow(browser.link("Workspaces"), "the workspaces page")
    check(driver.find_elements(By.PARTIAL_LINK_TEXT, "Example network"), "back at the workspaces: no workspace")
    browser.check_page("workspaces", origin)

    # Logging out ends the session at once.
    browser.in_frame("LEFT_")
    browser.link("Logout").click()
    browser.in_frame(None)
    wait_until(lambda: "You were logged out" in browser.body_text(), "the logout notice")
    browser.check_console("logout")
    with urllib.request.urlopen(sensor_page, timeout=WAIT_SECONDS) as reply:
        check(INVALID_SESSION in reply.read(), "the ended session still shows pages")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    started = time.monotonic()

    def out_of_time(*_):
        raise WalkFailure(f"the walk took more than {WALK_SECONDS} s")

    signal.signal(signal.SIGALRM, out_of_time)
    signal.signal(signal.SIGTERM, out_of_time)  # the test runner's time-out: clean up all the same
    signal.alarm(WALK_SECONDS)
    program = browser = None
    with tempfile.TemporaryDirectory(prefix="vantor-web-walk-") as scratch:
        try:
            program = Program(os.path.abspath(sys.argv[1]), scratch)
            program.prepare()
            program.start()
            program.add_station_pictures()
            browser = Browser(scratch)
            walk(program, browser)
        except WalkFailure as failure:
            print("FAILED:", failure, file=sys.stderr)
            return 1
        finally:
            signal.alarm(0)
            if browser is not None:
                browser.close()
            if program is not None:
                program.stop()
    print(f"web walk passed in {time.monotonic() - started:.1f} s: {len(browser.checked)} links and pictures")
    return 0


if __name__ == "__main__":
    sys.exit(main())
