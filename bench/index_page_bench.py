#!/usr/bin/python3
"""Times an archive index page in headless Chromium, from the browser's own
performance timing: the page loaded with its list on screen, its texts
loaded for the search, then each keystroke of a search until the list has
been laid out again, and a hit opened with its text marked.

  index_page_bench.py OUTDIR [WORD]    (WORD: muller by default)

Make OUTDIR from an archive of 10,000 sheets as archives keep them:
  build/tests/make_sample --archive arch 10000 300 3000
  find arch -iname '*.dwg' -print0 |
    build/converter/dwg2pads --null --files-from - -d OUTDIR --relative --write pads,index -j 0
"""
import glob
import os
import shutil
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


def mib(paths):
    return sum(os.path.getsize(p) for p in paths) / 1048576


def main():
    out = sys.argv[1]
    word = sys.argv[2] if len(sys.argv) > 2 else "muller"
    profile = tempfile.mkdtemp(prefix="index-bench-")
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
                 "--window-size=1280,900"]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    browser = webdriver.Chrome(options=options, service=Service(shutil.which("chromedriver")))
    browser.set_script_timeout(300)
    try:
        places = glob.glob(os.path.join(out, "index.places.*.js"))
        print("data: list %.1f MiB, texts %.1f MiB, places %.1f MiB in %d parts (loaded when a hit is opened)"
              % (mib([os.path.join(out, "index.data.js")]), mib([os.path.join(out, "index.texts.js")]),
                 mib(places), len(places)))
        browser.get("file://" + os.path.abspath(os.path.join(out, "index.html")))
        timing = browser.execute_script(
            "const t = performance.getEntriesByType('navigation')[0];"
            "return [t.domContentLoadedEventEnd, t.loadEventEnd, document.querySelectorAll('section.drawing').length,"
            " document.getElementById('count').textContent];")
        print("list on screen: DOMContentLoaded %.0f ms, load %.0f ms; %d drawings laid out (%s)"
              % (timing[0], timing[1], timing[2], timing[3]))
        WebDriverWait(browser, 300, poll_frequency=0.01).until(
            lambda b: b.execute_script("return document.body.dataset.texts === 'loaded'"))
        print("texts loaded for the search: %.0f ms after the page began" % browser.execute_script("return performance.now()"))
        # Each keystroke: an input event, then the next frame (the list laid out).
        typed = ""
        for letter in word:
            typed += letter
            ms = browser.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "const box = document.getElementById('search');"
                "const start = performance.now();"
                "box.value = arguments[0]; box.dispatchEvent(new Event('input'));"
                "requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0));", typed)
            count = browser.execute_script("return document.getElementById('count').textContent")
            print("  search %-12r %7.1f ms  (%s)" % (typed, ms, count))
        ms = browser.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "const start = performance.now();"
            "const first = document.querySelector('.hits button');"
            "if (!first) { done(-1); return; }"
            "first.click();"
            "const wait = () => { const m = document.getElementById('mark');"
            " if (!m.hidden || performance.now() - start > 60000) done(performance.now() - start);"
            " else requestAnimationFrame(wait); };"
            "wait();")
        print("  first hit opened, its text marked: %.0f ms (%s)"
              % (ms, browser.execute_script("return document.getElementById('viewCaption').textContent")))
    finally:
        browser.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
