#!/usr/bin/python3
"""The web page as an operator meets it, in Debian's Chromium.

zenitra-service runs on the simulated tracker on a June morning, its clock
60 times faster, stopped from the web before it started and with a place
whose name holds markup. The page must show what /api/status says; ask for
the key only when it is needed and say when it is missing or wrong; start
and stop automatic run (the simulated tracker's log shows the drive line);
draw the morning from the journal; give the day's file; and say when the
program does not answer, whether it hangs or has gone. It must run under
the server's Content-Security-Policy without a single violation, and the
place's name must stay text. Its screenshots at 360x640 and 1280x800 are
taken on the way, into SCREENSHOT_FOLDER: the test run gives its build
folder; docs/'s are made anew with

    /usr/bin/python3 tests/browser/test_webpage.py build/service/zenitra-service docs

    test_webpage.py ZENITRA_SERVICE SCREENSHOT_FOLDER

Exits 77 (skipped) when Chromium, its driver or Selenium is missing.
"""

import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

SKIPPED = 77
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"

# The program's clock runs this much faster than the wall's, so that the
# chart has a morning to show within a minute; the panel moves in real time.
CLOCK_RATE = 60
DAY = "2026-06-21"
PLACE = "<b>Kalin</b>"
WRONG_KEY = "0123456789abcdef0123456789abcdef"

AUTOMATIC_WORDS = {
    "idle": "kapalı",
    "running": "çalışıyor",
    "halted": "durdu",
    "waiting-for-morning": "sabahı bekliyor",
}
HOMING_WORDS = "kurtarılıyor, başlangıca dönüyor"


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(SKIPPED)


try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException, WebDriverException
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.chrome.service import Service as ChromeService
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common import utils as selenium_utils
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    skip("python3-selenium is not installed (scripts/install-deps)")


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class LoopbackDriverService(ChromeService):
    """ChromeDriver reached at 127.0.0.1, not "localhost": a minimal root
    (debootstrap's minbase) has no /etc/hosts to resolve that name."""

    @property
    def service_url(self):
        return "http://127.0.0.1:%d" % self.port

    def is_connectable(self):
        return selenium_utils.is_connectable(self.port, host="127.0.0.1")


class TrackerService:
    """zenitra-service on the simulated tracker, in a folder of its own."""

    def __init__(self, executable, folder):
        self.folder = folder
        self.state = os.path.join(folder, "state")
        self.journal = os.path.join(folder, "journal")
        self.log = os.path.join(folder, "sim.log")
        self.port = free_port()
        os.makedirs(self.state)
        # Stopped from the web: nothing moves until the page starts it.
        with open(os.path.join(self.state, "web-stopped"), "w") as stop:
            stop.write("stopped from the test\n")
        # The places file is Windows-1254: plain ASCII reads the same.
        places = os.path.join(folder, "yerler.dat")
        with open(places, "wb") as lines:
            lines.write(("%s 39.93 32.86\r\n" % PLACE).encode("ascii"))
        # json.dumps() of ASCII text is a TOML string too.
        config = os.path.join(folder, "service.toml")
        with open(config, "w") as text:
            text.write(
                "clock_trusted = true\n"
                "motor_watch = 2\n"
                'web = "127.0.0.1:%d"\n'
                "web_control = true\n"
                "[place]\n"
                "name = %s\n"
                "places = %s\n"
                'zone = "+03"\n'
                "daylight_saving = 0\n"
                "[port]\n"
                'device = "simulated"\n'
                "[simulator]\n"
                "speed = 8.0\n"
                "clock = %sT07:30:00\n"
                "clock_rate = %d\n"
                "log = %s\n"
                "[journal]\n"
                "folder = %s\n"
                % (self.port, json.dumps(PLACE), json.dumps(places), DAY, CLOCK_RATE,
                   json.dumps(self.log), json.dumps(self.journal)))
        environment = dict(os.environ, STATE_DIRECTORY=self.state)
        environment.pop("NOTIFY_SOCKET", None)
        self.stderr = open(os.path.join(folder, "service.stderr"), "w+")
        self.child = subprocess.Popen([executable, "--config", config], env=environment,
                                      stdout=subprocess.DEVNULL, stderr=self.stderr)
        end = time.monotonic() + 30
        while time.monotonic() < end and self.child.poll() is None:
            try:
                if self.ask("/api/status")[0] == 200:
                    return
            except OSError:
                pass
            time.sleep(0.1)
        raise Failure("the service did not start: " + self.errors())

    @property
    def url(self):
        return "http://127.0.0.1:%d/" % self.port

    def ask(self, path):
        request = urllib.request.Request(self.url.rstrip("/") + path)
        try:
            with urllib.request.urlopen(request, timeout=15) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as refused:
            return refused.code, refused.read()

    def status(self):
        code, body = self.ask("/api/status")
        check(code == 200, "/api/status answered %d" % code)
        return json.loads(body)

    def key(self):
        with open(os.path.join(self.state, "web-key")) as text:
            return text.read().strip()

    def driven(self):
        """The simulated tracker's log lines with a drive line on."""
        if not os.path.exists(self.log):
            return 0
        with open(self.log) as text:
            return sum(1 for line in text if "d0=1" in line or "d1=1" in line)

    def day_file(self):
        with open(os.path.join(self.journal, DAY + ".csv"), "rb") as day:
            return day.read()

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read()

    def end(self):
        if self.child.poll() is None:
            self.child.send_signal(signal.SIGCONT)
            self.child.terminate()
            try:
                self.child.wait(15)
            except subprocess.TimeoutExpired:
                self.child.kill()
                self.child.wait()
        self.stderr.close()


class Page:
    """The page in headless Chromium, with what its console said."""

    def __init__(self, url, folder):
        self.downloads = os.path.join(folder, "downloads")
        os.makedirs(self.downloads)
        # Chromium is started here and ChromeDriver attached to it at
        # 127.0.0.1: started by the driver, it is reached at "localhost",
        # which a minimal root (debootstrap's minbase) cannot resolve, having
        # no /etc/hosts.
        debugging = free_port()
        self.browser = subprocess.Popen(
            [CHROMIUM, "--headless", "--no-sandbox", "--disable-gpu", "--lang=tr-TR",
             "--user-data-dir=" + os.path.join(folder, "chromium"),
             "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=%d" % debugging,
             "--no-first-run", "--no-default-browser-check", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = time.monotonic() + 30
            while not selenium_utils.is_connectable(debugging, host="127.0.0.1"):
                check(self.browser.poll() is None, "Chromium ended at its start")
                check(time.monotonic() < deadline, "Chromium did not open its debugging port")
                time.sleep(0.1)
            options = webdriver.ChromeOptions()
            options.add_experimental_option("debuggerAddress", "127.0.0.1:%d" % debugging)
            options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
            self.driver = webdriver.Chrome(options=options,
                                           service=LoopbackDriverService(CHROMEDRIVER))
        except BaseException:
            self.browser.kill()
            self.browser.wait()
            raise
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})
        self.console = []
        self.size(1280, 800)
        self.driver.get(url)

    def size(self, width, height):
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": 1, "mobile": width < 600})

    def text(self, element_id):
        return self.driver.find_element(By.ID, element_id).text

    def shown(self, element_id):
        return self.driver.find_element(By.ID, element_id).is_displayed()

    def click(self, element_id):
        self.driver.find_element(By.ID, element_id).click()

    def script(self, code, *arguments):
        return self.driver.execute_script(code, *arguments)

    def wait(self, what, condition, seconds=20):
        try:
            return WebDriverWait(self.driver, seconds, poll_frequency=0.1).until(
                lambda driver: condition())
        except TimeoutException:
            raise Failure("waited %d s for %s" % (seconds, what))

    def wait_text(self, element_id, start, seconds=20):
        try:
            self.wait("", lambda: self.text(element_id).startswith(start), seconds)
        except Failure:
            raise Failure("waited %d s for #%s to say '%s'; it says '%s'"
                          % (seconds, element_id, start, self.text(element_id)))

    def enter_key(self, key):
        if not self.shown("anahtar-formu"):
            self.click("anahtar-degistir")
        field = self.driver.find_element(By.ID, "anahtar")
        field.clear()
        field.send_keys(key, Keys.ENTER)

    def stored_key(self):
        return self.script("return window.localStorage.getItem('zenitra.webKey');")

    def read_console(self):
        self.console += self.driver.get_log("browser")
        return self.console

    def screenshot(self, path):
        check(self.driver.save_screenshot(path), "no screenshot at " + path)

    def quit(self):
        self.driver.quit()
        self.browser.terminate()
        try:
            self.browser.wait(15)
        except subprocess.TimeoutExpired:
            self.browser.kill()
            self.browser.wait()


def degrees_shown(text):
    """24.0 of '24,0°'."""
    found = re.fullmatch(r"(-?\d+),(\d)°", text)
    check(found, "not an angle as the page shows one: '%s'" % text)
    return float(found.group(1) + "." + found.group(2))


def clock_seconds(text):
    """Seconds since midnight of 'HH:MM:SS', or of a status's programClock."""
    found = re.search(r"(\d\d):(\d\d):(\d\d)", text)
    return int(found.group(1)) * 3600 + int(found.group(2)) * 60 + int(found.group(3))


def page_matches_status(page, service):
    """The date, the time, the angle and automatic run as /api/status tells them.

    The page reads the status once a second: two and a half seconds on it
    shows a reading taken between the two asked here. The panel may be
    moving, one way at a time, so its angle lies between theirs."""
    before = service.status()
    time.sleep(2.5)
    date, time_of_day = page.text("saat-tarih"), page.text("saat-zaman")
    angle, automatic = page.text("motor-acisi"), page.text("otomatik")
    after = service.status()
    year, month, day = before["programClock"][:10].split("-")
    check(date == "%s.%s.%s" % (day, month, year), "the page's date %s, the program's %s"
          % (date, before["programClock"]))
    shown = clock_seconds(time_of_day)
    check(clock_seconds(before["programClock"]) <= shown <= clock_seconds(after["programClock"]),
          "the page's time %s, the program's %s to %s"
          % (time_of_day, before["programClock"], after["programClock"]))
    low = min(before["motorAngleDeg"], after["motorAngleDeg"]) - 0.05
    high = max(before["motorAngleDeg"], after["motorAngleDeg"]) + 0.05
    check(low <= degrees_shown(angle) <= high, "the page's angle %s, the program's %s to %s"
          % (angle, before["motorAngleDeg"], after["motorAngleDeg"]))
    words = {AUTOMATIC_WORDS[status["runs"]["automatic"]] for status in (before, after)}
    words |= {HOMING_WORDS for status in (before, after)
              if status["runs"]["homingForAutomaticRun"]}
    check(automatic in words, "the page's automatic run '%s', the program's %s"
          % (automatic, words))


def markup_stays_text(page):
    """The place's name, and the journal's row that names it, shown as text."""
    check(page.text("yer-adi") == PLACE, "the place's name shows as '%s'" % page.text("yer-adi"))
    check(not page.driver.find_elements(By.TAG_NAME, "b"), "a <b> element in the page")
    titles = page.script("return Array.from(document.querySelectorAll('#grafik .olay title'),"
                         " (title) => title.textContent);")
    check(any(PLACE in title for title in titles),
          "no mark of the chart tells the place's row: %s" % titles)


def command_without_key(page, service):
    check(page.stored_key() is None, "a key is kept before one was given")
    check(not page.shown("anahtar-formu"), "the key is asked for before it is needed")
    page.click("tumunu-durdur")
    page.wait_text("komut-yaniti", "Anahtar gerekli")
    check(page.shown("anahtar-formu"), "the key's field is not offered for the command")


def wrong_keys(page, service):
    """A wrong key entered is not kept; a kept key the program no longer
    takes (made anew there) is dropped at its first refusal. Sent again, it
    would be answered later each time, up to 8 s."""
    page.enter_key(WRONG_KEY)
    page.wait_text("anahtar-mesaji", "Anahtar yanlış")
    check(page.stored_key() is None, "a wrong key entered is kept")
    # Kept and a command sent in one go, before a reading of the status
    # could find the key wrong.
    page.script("window.localStorage.setItem('zenitra.webKey', arguments[0]);"
                " document.getElementById('otomatik-calistir').click();", WRONG_KEY)
    page.wait_text("komut-yaniti", "Anahtar yanlış")
    check(page.shown("anahtar-formu"), "the key's field is not offered again")
    check(page.stored_key() is None, "the wrong key is still kept")
    check(service.status()["runs"]["automatic"] == "idle", "a wrong key started automatic run")
    check(service.driven() == 0, "a wrong key drove the motor")


def start_from_page(page, service):
    page.enter_key(service.key())
    page.wait_text("anahtar-bilgisi", "Anahtar kayıtlı")
    check(page.stored_key() == service.key(), "the key is not kept")
    page.click("otomatik-calistir")
    page.wait("the command's answer",
              lambda: "yanit-iyi" in page.driver.find_element(By.ID, "komut-yaniti")
              .get_attribute("class"))
    check("Otomatik çalışma" in page.text("komut-yaniti"),
          "the answer: '%s'" % page.text("komut-yaniti"))
    page.wait("automatic run on the page",
              lambda: page.text("otomatik") in (AUTOMATIC_WORDS["running"], HOMING_WORDS))
    check(service.status()["runs"]["automatic"] == "running", "automatic run is not on")
    check(not os.path.exists(os.path.join(service.state, "web-stopped")),
          "the stop from the web is still kept")
    page.wait("a drive line on in the simulated tracker's log", lambda: service.driven() > 0, 90)


def chart_shows_the_morning(page):
    """The journal read again (at most every 30 s) holds the morning so far."""
    def points():
        return page.script("const path = document.querySelector('#grafik .panel-cizgisi');"
                           " return path ? Number(path.dataset.noktalar) : 0;")
    page.wait("20 of the panel's angles on the chart", lambda: points() >= 20, 120)
    starts = page.driver.find_elements(By.CSS_SELECTOR,
                                       "#grafik .olay[data-olay='automatic-start'] .olay-noktasi")
    check(starts, "no mark of automatic run's start")
    # Touched, a mark tells its row beneath the chart, with the rows of
    # the same moment, whose marks lie over it.
    ActionChains(page.driver).move_to_element(starts[0]).click().perform()
    page.wait("the start's row told beneath the chart",
              lambda: "Otomatik çalışma başladı" in page.text("olay-ayrintisi"))


def layout(page, width, height):
    """One column on a phone, three on a desktop, nothing wider than the
    screen, and the chart begun within the first screen."""
    boxes = page.script(
        "return Array.from(document.querySelectorAll('.kart'), (card) => {"
        " const box = card.getBoundingClientRect();"
        " return [card.id, Math.round(box.left), Math.round(box.top)]; });")
    wide = page.script("return document.documentElement.scrollWidth;")
    check(wide <= width, "the page is %d px wide on a %d px screen" % (wide, width))
    lefts = {left for _, left, _ in boxes}
    if width < 600:
        check(len(lefts) == 1, "more than one column at %d px: %s" % (width, boxes))
    else:
        tops = {card: top for card, _, top in boxes}
        check(len(lefts) == 3 and tops["panel"] == tops["komutlar"] == tops["rapor"],
              "not three columns at %d px: %s" % (width, boxes))
    chart = page.script("return document.getElementById('grafik-svg')"
                        ".getBoundingClientRect().bottom;")
    check(chart <= height + 10, "the chart ends at %d px on a %d px screen" % (chart, height))


def screenshots(page, docs):
    for width, height, name in ((360, 640, "web-phone.png"), (1280, 800, "web-desktop.png")):
        page.size(width, height)
        page.wait("the chart drawn again for %d px" % width, lambda: page.script(
            "const chart = document.getElementById('grafik-svg');"
            " return chart !== null && Number(chart.getAttribute('width'))"
            " === document.getElementById('grafik').clientWidth;"))
        layout(page, width, height)
        page.screenshot(os.path.join(docs, name))


def day_file_downloaded(page, service):
    page.click("csv-indir")
    path = os.path.join(page.downloads, "zenitra-%s.csv" % DAY)
    page.wait("the day's file among the downloads", lambda: os.path.exists(path))
    page.wait_text("csv-yaniti", "İndirildi")
    with open(path, "rb") as downloaded:
        got = downloaded.read()
    # The journal goes on writing: what was given is how the file began.
    whole = service.day_file()
    check(got and whole.startswith(got), "the downloaded file is not the day's file")


def earlier_day(page):
    page.script("const day = document.getElementById('gun'); day.value = arguments[0];"
                " day.dispatchEvent(new Event('change'));", "2026-06-20")
    page.wait_text("gunluk-durumu", "Bu gün için günlük yok")
    check(not page.driver.find_elements(By.CSS_SELECTOR, "#grafik svg"),
          "a chart for a day without a journal")
    page.click("csv-indir")
    page.wait_text("csv-yaniti", "Bu gün için günlük dosyası yok")
    page.click("bugun")
    page.wait("today's chart again",
              lambda: page.driver.find_elements(By.CSS_SELECTOR, "#grafik .panel-cizgisi"))
    check(page.script("return document.getElementById('gun').value;") == DAY,
          "the day chosen is not the program's")


def stop_from_page(page, service):
    page.click("otomatik-durdur")
    page.wait_text("otomatik", AUTOMATIC_WORDS["idle"])
    status = service.status()
    check(status["runs"]["automatic"] == "idle", "automatic run is still on")
    check(not status["lines"]["d0"] and not status["lines"]["d1"], "a drive line is still on")
    page.click("tumunu-durdur")
    page.wait("stop-all's answer", lambda: "yanit-iyi" in page.driver.find_element(
        By.ID, "komut-yaniti").get_attribute("class"))


def program_does_not_answer(page, service):
    # Hung: the connection is taken, no answer comes; the reading gives up.
    service.child.send_signal(signal.SIGSTOP)
    page.wait_text("uyari", "Program yanıt vermiyor", 15)
    check("bayat" in page.driver.find_element(By.TAG_NAME, "body").get_attribute("class"),
          "the old status is not shown as old")
    service.child.send_signal(signal.SIGCONT)
    page.wait("the warning gone once the program answers", lambda: not page.shown("uyari"), 15)
    # Gone.
    service.child.terminate()
    service.child.wait(15)
    page.wait_text("uyari", "Program yanıt vermiyor", 15)
    page.click("otomatik-durdur")
    page.wait_text("komut-yaniti", "Program yanıt vermiyor", 15)


def violations(page):
    """What the console said against the page: CSP violations and script errors."""
    said = []
    for entry in page.read_console():
        message = entry.get("message", "")
        if "Content Security Policy" in message or (
                entry.get("source") == "javascript" and entry.get("level") == "SEVERE"):
            said.append(message)
    return said


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    executable, docs = sys.argv[1], sys.argv[2]
    os.makedirs(docs, exist_ok=True)
    for program in (CHROMIUM, CHROMEDRIVER):
        if not os.access(program, os.X_OK):
            skip(program + " is not installed (scripts/install-deps)")
    folder = tempfile.mkdtemp(prefix="zenitra-webpage-")
    service = page = None
    try:
        service = TrackerService(executable, folder)
        page = Page(service.url, folder)
        page.wait_text("saat-tarih", DAY[8:10] + ".")
        steps = [
            ("the page shows the status", lambda: page_matches_status(page, service)),
            ("a command without the key", lambda: command_without_key(page, service)),
            ("a wrong key", lambda: wrong_keys(page, service)),
            ("automatic run started from the page", lambda: start_from_page(page, service)),
            ("the page shows the status while tracking",
             lambda: page_matches_status(page, service)),
            ("the chart shows the morning", lambda: chart_shows_the_morning(page)),
            ("markup from the program stays text", lambda: markup_stays_text(page)),
            ("the screenshots, one column and three", lambda: screenshots(page, docs)),
            ("the day's file downloaded", lambda: day_file_downloaded(page, service)),
            ("an earlier day chosen", lambda: earlier_day(page)),
            ("automatic run stopped from the page", lambda: stop_from_page(page, service)),
            ("the program does not answer", lambda: program_does_not_answer(page, service)),
        ]
        for name, step in steps:
            step()
            said = violations(page)
            check(not said, "the console, by %s: %s" % (name, said))
            print("PASS: " + name)
        return 0
    except (Failure, WebDriverException) as failure:
        print("FAIL: %s" % failure)
        if service:
            print("service's stderr:\n" + service.errors())
        return 1
    finally:
        if page:
            page.quit()
        if service:
            service.end()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
