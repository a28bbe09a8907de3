#!/usr/bin/python3
"""Drives an archive index page in a real browser (headless Chromium through
WebDriver), as a user would: it loads from file:// without a console error,
typing words shows exactly the drawings whose texts hold them, a hit opens
the drawing's picture with the text marked, sort and filter work, and
hostile names and texts show as text and never run.

  index_page_test.py OUTDIR EXPECTATIONS.json

EXPECTATIONS: {"drawings": N, "searches": {"words": ["name", ...]},
               "hit": {"words": ..., "name": ..., "text": ..., "opens": ".svg" (optional)},
               "enter": {"words": ..., "text": ...} (optional: Enter opens the first hit),
               "title": {"name": ..., "text": ...} (optional: the title block shown),
               "lost": N, "first_by_losses": "name", "hostile_name": "name"}
Prints what failed and exits 1; exits 77 (skipped) without a browser.
"""
import json
import os
import shutil
import sys
import tempfile
import urllib.parse


def main():
    out, expectations = sys.argv[1], json.load(open(sys.argv[2], encoding="utf-8"))
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    driver_path = shutil.which("chromedriver")
    try:
        from selenium import webdriver
        from selenium.common.exceptions import NoAlertPresentException
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.by import By
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        from selenium.webdriver.support.ui import WebDriverWait
        from selenium.common.exceptions import TimeoutException
    except ImportError:
        chromium = None
    if not chromium or not driver_path:
        print("no Chromium, ChromeDriver or selenium: skipped")
        return 77

    profile = tempfile.mkdtemp(prefix="index-page-test-")
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + profile, "--window-size=1280,900"]:
        options.add_argument(flag)
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium will not start as root without it
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(executable_path=driver_path)
    browser = webdriver.Chrome(options=options, service=service)
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)

    # The page answers in its own time: each check waits for what it expects
    # (up to a bound far past any machine's speed), never a fixed time.
    def settled(condition):
        try:
            WebDriverWait(browser, 60, poll_frequency=0.02).until(lambda _: condition())
            return True
        except TimeoutException:
            return False

    def texts_loaded():
        return browser.execute_script("return document.body.dataset.texts === 'loaded'")

    def shown_names():  # in one step: the list may be laid out again meanwhile
        return browser.execute_script(
            "return Array.from(document.querySelectorAll('section.drawing'), e => e.dataset.name)")

    def type_words(words):
        box = browser.find_element(By.ID, "search")
        box.send_keys(Keys.CONTROL, "a")  # as a user empties the box: each key an input event
        box.send_keys(Keys.BACKSPACE)
        if words:
            box.send_keys(words)
        settled(lambda: box.get_attribute("value") == words)

    try:
        browser.get("file://" + os.path.abspath(os.path.join(out, "index.html")))
        errors = [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]
        check(not errors, "console errors on load: %r" % errors)
        names = shown_names()
        check(len(names) == expectations["drawings"], "listed %d drawings, expected %d" % (len(names),
                                                                                         expectations["drawings"]))
        check(names == sorted(names), "not in name order: %r" % names)

        # Hostile names and texts are text: no alert, no element they would make.
        try:
            browser.switch_to.alert
            failures.append("an alert opened")
        except NoAlertPresentException:
            pass
        check(expectations["hostile_name"] in names, "the hostile name is not shown as itself: %r" % names)
        check(not browser.find_elements(By.CSS_SELECTOR, "[onerror], [onmouseover]"),
              "markup from a name or text made an element")
        check(settled(lambda: texts_loaded()), "the texts were not loaded")
        scripts = [e.get_attribute("src") or "" for e in browser.find_elements(By.TAG_NAME, "script")]
        check(len(scripts) == 3 and sum(1 for s in scripts if s) == 1 and scripts[1].endswith("/index.data.js"),
              "a script the page does not have: %r" % scripts)
        # Links and pictures only to files in the folder, never to it or above it;
        # the original drawings by their absolute paths, files that are there.
        folder = "file://" + os.path.abspath(out) + "/"
        sources = 0
        for what, attribute in (("a", "href"), ("img", "src")):
            for e in browser.find_elements(By.TAG_NAME, what):
                target = e.get_attribute(attribute) or ""
                if what == "img" and not target:
                    continue
                if what == "a" and e.get_attribute("class") == "source":
                    sources += 1
                    local = urllib.parse.unquote_to_bytes(target[len("file://"):]) if target.startswith("file:///") else b""
                    check(os.path.exists(local) and "?" not in target and "#" not in target,
                          "a link to a drawing %r that is not one" % target)
                    continue
                check(target.startswith(folder) and len(target) > len(folder) and not target.endswith("/"),
                      "%s %s=%r leaves the folder" % (what, attribute, target))
        check(sources == expectations["drawings"], "%d links to the drawings" % sources)
        check(browser.execute_script("return document.querySelectorAll('img[src=x]').length") == 0,
              "an image a name asked for")

        for words, expected in expectations["searches"].items():
            type_words(words)
            settled(lambda: sorted(shown_names()) == sorted(expected))
            found = shown_names()
            check(sorted(found) == sorted(expected), "search %r showed %r, expected %r" % (words, found, expected))
        type_words("")
        check(settled(lambda: len(shown_names()) == expectations["drawings"]),
              "clearing the search did not list every drawing")

        # A hit opens the picture at the text, marked.
        hit = expectations["hit"]
        type_words(hit["words"])
        buttons = [b for section in browser.find_elements(By.CSS_SELECTOR, "section.drawing")
                   if section.get_attribute("data-name") == hit["name"]
                   for b in section.find_elements(By.CSS_SELECTOR, ".hits button")]
        check(any(hit["text"] in b.text for b in buttons), "no hit %r under %r" % (hit["text"], hit["name"]))
        for button in buttons:
            if hit["text"] in button.text:
                button.click()
                break
        view = browser.find_element(By.ID, "view")
        mark = browser.find_element(By.ID, "mark")
        picture = browser.find_element(By.ID, "viewPicture")
        # The picture loads, and the mark is placed once it has.
        check(settled(view.is_displayed), "the picture did not open")
        check(settled(lambda: browser.execute_script("return arguments[0].naturalWidth", picture) > 0),
              "the picture did not load")
        check(settled(mark.is_displayed), "the text is not marked")
        if "opens" in hit:  # the SVG where one was written: sharp at any zoom
            source = picture.get_attribute("src") or ""
            check(source.endswith(hit["opens"]), "the hit opened %r" % source)
        loaded = browser.execute_script("return arguments[0].naturalWidth", picture)
        if mark.is_displayed() and loaded:
            m, p = mark.rect, picture.rect
            check(p["x"] <= m["x"] + 4 and m["x"] + m["width"] <= p["x"] + p["width"] + 4 and
                  p["y"] <= m["y"] + 4 and m["y"] + m["height"] <= p["y"] + p["height"] + 4,
                  "the mark %r lies off the picture %r" % (m, p))
        check(hit["text"] in browser.find_element(By.ID, "viewCaption").text, "the caption does not name the text")

        # The wheel zooms the picture about the pointer, the mark with it; a drag moves it.
        if mark.is_displayed() and loaded:
            area = browser.find_element(By.ID, "viewArea")
            width = lambda e: browser.execute_script("return arguments[0].getBoundingClientRect().width", e)
            before, mark_before = width(picture), width(mark)
            for _ in range(4):
                browser.execute_script(
                    "const r = arguments[0].getBoundingClientRect();"
                    "arguments[1].dispatchEvent(new WheelEvent('wheel', {deltaY: -100, clientX: r.left + r.width / 2,"
                    " clientY: r.top + r.height / 2, bubbles: true, cancelable: true}));", picture, area)
            zoomed = 1.25 ** 4
            check(abs(width(picture) - before * zoomed) < 2, "zoomed from %r to %r" % (before, width(picture)))
            # Its box: the text's, 4 pixels more, inside a border of 2 on each side.
            check(abs((width(mark) - 8) - (mark_before - 8) * zoomed) < 2, "the mark did not zoom with the picture")
            m, p = mark.rect, picture.rect
            check(p["x"] <= m["x"] and m["x"] + m["width"] <= p["x"] + p["width"], "the zoomed mark lies off the picture")
            scrolled = browser.execute_script("return arguments[0].scrollLeft", area)
            ActionChains(browser).move_to_element(area).click_and_hold().move_by_offset(-100, 0).release().perform()
            check(browser.execute_script("return arguments[0].scrollLeft", area) > scrolled + 50,
                  "a drag did not move the picture")
        browser.find_element(By.ID, "close").click()
        check(settled(lambda: not view.is_displayed()), "Close did not close the picture")
        type_words("")

        # The title block's texts under the name.
        title = expectations.get("title")
        if title:
            shown_title = [s.find_element(By.CSS_SELECTOR, ".title").text
                           for s in browser.find_elements(By.CSS_SELECTOR, "section.drawing")
                           if s.get_attribute("data-name") == title["name"] and s.find_elements(By.CSS_SELECTOR, ".title")]
            check(shown_title == ["title block: " + title["text"]], "title block of %r: %r" % (title["name"], shown_title))

        # A thumbnail opens its drawing's picture.
        for section in browser.find_elements(By.CSS_SELECTOR, "section.drawing"):
            if section.get_attribute("data-name") == hit["name"]:
                section.find_element(By.TAG_NAME, "img").click()
                break
        check(settled(view.is_displayed), "the thumbnail did not open the picture")
        check(settled(lambda: browser.find_element(By.ID, "viewCaption").text == hit["name"]),
              "the thumbnail opened %r" % browser.find_element(By.ID, "viewCaption").text)
        check(settled(lambda: browser.execute_script("return arguments[0].naturalWidth", picture) > 0),
              "the thumbnail's picture did not load")
        browser.find_element(By.ID, "close").click()

        # Enter opens the first hit.
        enter = expectations.get("enter")
        if enter:
            type_words(enter["words"])
            browser.find_element(By.ID, "search").send_keys(Keys.ENTER)
            check(settled(view.is_displayed), "Enter did not open the first hit")
            check(settled(lambda: enter["text"] in browser.find_element(By.ID, "viewCaption").text),
                  "Enter opened %r" % browser.find_element(By.ID, "viewCaption").text)
            browser.find_element(By.ID, "close").click()
            type_words("")

        # Sort and filter.
        browser.find_element(By.CSS_SELECTOR, "#sort option[value=losses]").click()
        check(settled(lambda: shown_names()[:1] == [expectations["first_by_losses"]]),
              "sorted by losses, first is %r" % shown_names()[:1])
        browser.find_element(By.ID, "lostOnly").click()
        check(settled(lambda: len(shown_names()) == expectations["lost"]),
              "only those that lost something: %r" % shown_names())
        errors = [entry for entry in browser.get_log("browser") if entry["level"] == "SEVERE"]
        check(not errors, "console errors: %r" % errors)

        # Texts of another making of the page (a run killed while it wrote them, or
        # the next run's, written while the page opens): never read as this list's.
        texts_file = os.path.join(out, "index.texts.js")
        kept = open(texts_file, "rb").read()
        try:
            with open(texts_file, "wb") as other:
                other.write(kept.replace(b'"made":"', b'"made":"0', 1))
            browser.get("file://" + os.path.abspath(os.path.join(out, "index.html")))
            check(settled(lambda: browser.execute_script("return document.body.dataset.texts") == "stale"),
                  "texts of another making of the page were read")
            type_words(next(iter(expectations["searches"])))
            check(shown_names() == [], "a search of texts of another making showed %r" % shown_names())
        finally:
            with open(texts_file, "wb") as restored:
                restored.write(kept)
    finally:
        browser.quit()
        shutil.rmtree(profile, ignore_errors=True)
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
