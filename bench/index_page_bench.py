#!/usr/bin/python3
"""Times an archive index page in headless Chromium, from the browser's own
performance timing: the page loaded and its list on screen, then each
keystroke of a search until the list has been laid out again.

  index_page_bench.py OUTDIR [WORD]    (WORD: net_1 by default)

Make OUTDIR with, say, 10,000 drawings:
  for i in $(seq 10000); do build/tests/make_sample d$i.dwg 3000 random $i; done
  build/converter/dwg2pads -d OUTDIR --write index -j 0 d*.dwg
"""
import os
import shutil
import sys
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def main():
    out = sys.argv[1]
    word = sys.argv[2] if len(sys.argv) > 2 else "net_1"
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
        data = os.path.getsize(os.path.join(out, "index.data.js"))
        browser.get("file://" + os.path.abspath(os.path.join(out, "index.html")))
        timing = browser.execute_script(
            "const t = performance.getEntriesByType('navigation')[0];"
            "return [t.domContentLoadedEventEnd, t.loadEventEnd, document.querySelectorAll('section.drawing').length,"
            " document.getElementById('count').textContent];")
        print("data %.1f MiB; DOMContentLoaded %.0f ms, load %.0f ms; %d drawings laid out (%s)"
              % (data / 1048576, timing[0], timing[1], timing[2], timing[3]))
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
    finally:
        browser.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
