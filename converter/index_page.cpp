/*
 * Supplies the index page as one constant string whose script does its work in the browser.
 * DWG_PAGE is read once index.data.js has loaded; `clean` turns each drawing's array into an entry
 * or drops it, and `render` filters, sorts and lays out the entries. Later index.texts.js calls
 * DWG_TEXTS, which builds the tables the search uses, and opening a hit loads index.places.N.js
 * files, which call DWG_PLACES. An entry's index, its position in DWG_PAGE.drawings, is the key
 * into all of these, so they must come from one run: texts and places whose `made` differs from
 * the page's are not used.
 */
#include "converter/index_page.h"

namespace dwg {

// Gives the same string on every call: the static is built on the first one, which C++ does once
// even when several threads arrive together, and the reference stays good until the program's
// statics are destroyed. Nothing of a run is in it, so a change to the data's layout must be made
// in this script and in whatever writes the data files together. `clean` takes a drawing only as
// an array of exactly 18 values in fixed places (0 the name, 2 the failure, 10 to 12 the picture,
// 13 the outputs, 16 and 17 its first and last places part); one with 17 values is left out of the
// list.
const std::string& IndexPageHtml() {
  // A raw literal ends at its first closing delimiter and keeps backslashes, so the escapes below
  // are read by the browser's JavaScript, not by C++. In DWG_TEXTS, `holds` gives each drawing's
  // text numbers as steps from the one before, in digits of five bits, lowest first; a digit of 32
  // or more says that another follows, and "." ends a drawing. So "2a1." reads as 2, then a (36:
  // 4, and more follows) with 1 (1 times 32), a step of 36: texts 2 and 38. holdStart then marks
  // where each drawing's run begins in holdText.
  static const std::string page = R"PAGE(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Drawings</title>
<style>
body { font: 14px/1.4 "Liberation Sans", Arial, sans-serif; margin: 0; color: #222; }
header { position: sticky; top: 0; background: #f4f4f4; border-bottom: 1px solid #ccc; padding: 8px 12px;
         display: flex; gap: 16px; align-items: center; flex-wrap: wrap; }
#search { font-size: 16px; padding: 4px 8px; width: 22em; }
#count { color: #555; }
main { padding: 8px 12px; }
.drawing { display: flex; gap: 12px; border-bottom: 1px solid #e4e4e4; padding: 8px 0; }
.drawing img { width: 180px; height: 127px; object-fit: contain; background: #eee; border: 1px solid #ccc; }
.drawing .none { width: 180px; height: 127px; background: #eee; border: 1px solid #ccc; }
.name { font-weight: bold; font-family: "Liberation Mono", monospace; }
.path { color: #555; font-family: "Liberation Mono", monospace; font-size: 90%; }
.title { color: #333; font-family: "Liberation Mono", monospace; }
.failed { color: #a00; }
.lost { color: #a60; }
.facts, .links { color: #444; }
.links a { margin-right: 10px; }
.hits { margin: 4px 0 0; padding: 0; list-style: none; font-family: "Liberation Mono", monospace; }
.hits button { font: inherit; background: none; border: none; color: #05a; cursor: pointer; padding: 0;
               text-align: left; }
.more { color: #555; }
#view { position: fixed; inset: 0; background: rgba(0,0,0,0.6); display: flex; flex-direction: column; }
#view[hidden] { display: none; }
#viewBar { background: #f4f4f4; padding: 6px 12px; display: flex; gap: 12px; align-items: center; }
#viewArea { flex: 1; overflow: auto; background: #fff; cursor: grab; }
#viewArea.dragging { cursor: grabbing; }
.drawing img { cursor: zoom-in; }
#viewFrame { position: relative; display: inline-block; }
#viewFrame img { display: block; }
#mark, .mark { position: absolute; border: 2px solid #e00; box-shadow: 0 0 0 3px rgba(255,255,0,0.7); pointer-events: none; }
</style>
</head>
<body>
<header>
  <input id="search" type="search" placeholder="Search the drawings' texts" aria-label="Search the drawings' texts" autofocus>
  <label>Sort by <select id="sort">
    <option value="name">name</option>
    <option value="size">sheet size</option>
    <option value="losses">losses</option>
  </select></label>
  <label><input id="lostOnly" type="checkbox"> only drawings that lost something</label>
  <span id="count"></span>
</header>
<main id="list"></main>
<div id="view" hidden>
  <div id="viewBar"><button id="close" type="button">Close</button><span id="viewCaption"></span></div>
  <div id="viewArea"><div id="viewFrame"><img id="viewPicture" alt=""><div id="mark"></div></div></div>
</div>
<script>var DWG_PAGE = null;</script>
<script src="index.data.js"></script>
<script>
"use strict";
(function () {
  // Only files in the page's folder or the folders in it (--relative):
  // names of plain or %XX bytes joined by "/", never a scheme, a query, a
  // name that reads as a folder itself or the one above it, nor one holding
  // a separator. Bytes are read as bytes: a name need not be UTF-8.
  // A backslash is part of a name here, but a separator where the page may
  // be opened too: no piece between them may be "." or "..".
  const safeParts = parts => parts.every(part => {
    if (!/^(?:[A-Za-z0-9._~-]|%[0-9A-Fa-f]{2})+$/.test(part)) return false;
    const name = part.replace(/%([0-9A-Fa-f]{2})/g, (m, hex) => String.fromCharCode(parseInt(hex, 16)));
    return !name.includes("/") && name.split("\\").every(piece => piece !== "." && piece !== "..");
  });
  const safeFile = f => typeof f === "string" && safeParts(f.split("/"));
  // The original drawing: an absolute path on this machine, no scheme, no host.
  const safeSource = f => typeof f === "string" && f.length > 1 && f[0] === "/" && f[1] !== "/" &&
                          safeParts(f.slice(1).split("/"));
  const isText = v => typeof v === "string";
  const isNumber = v => typeof v === "number" && Number.isFinite(v);
  // A drawing as the page shows it, or nothing where any part of it is not
  // what dwg2pads writes.
  const clean = (d, index) => {
    if (!Array.isArray(d) || d.length !== 18 || !isText(d[0]) || !isText(d[1])) return null;
    if (d[2] !== null && !isText(d[2])) return null;
    if (!d.slice(3, 8).every(isNumber) || typeof d[8] !== "boolean" || !isText(d[9])) return null;
    const e = {index, name: d[0], drawing: d[1], failed: d[2], sheet: [d[3], d[4]], counts: [d[5], d[6], d[7]],
               lost: d[8] || !!d[2], losses: d[9], picture: null, outputs: [], source: null, title: [],
               part: isNumber(d[16]) ? d[16] : -1, lastPart: isNumber(d[17]) ? d[17] : -1};
    // A size of 0 (a drawing an older catalogue kept): the picture's own.
    if (safeFile(d[10]) && isNumber(d[11]) && isNumber(d[12]) && d[11] >= 0) e.picture = {file: d[10], w: d[11], h: d[12]};
    if (Array.isArray(d[13])) {
      for (const o of d[13]) {
        if (Array.isArray(o) && o.length === 2 && isText(o[0]) && safeFile(o[1])) e.outputs.push([o[0], o[1]]);
      }
    }
    if (safeSource(d[14])) e.source = d[14];
    if (Array.isArray(d[15])) e.title = d[15].filter(isText).slice(0, 4);
    return e;
  };
  const page = DWG_PAGE && typeof DWG_PAGE === "object" && Array.isArray(DWG_PAGE.drawings) ? DWG_PAGE : {drawings: []};
  const entries = [];
  page.drawings.forEach((d, i) => { const e = clean(d, i); if (e) entries.push(e); });
  const byIndex = new Map(entries.map(e => [e.index, e]));
  const parts = isNumber(page.places) ? page.places : 0;

  const list = document.getElementById("list");
  const search = document.getElementById("search");
  const sort = document.getElementById("sort");
  const lostOnly = document.getElementById("lostOnly");
  const count = document.getElementById("count");
  const kShown = 50;       // drawings laid out at once (a few screens); the rest as the list is scrolled to them
  const kHitsShown = 20;   // matching texts shown per drawing
  let shownUpTo = 0;  // drawings of the list laid out

  const element = (tag, cls, text) => {
    const made = document.createElement(tag);
    if (cls) made.className = cls;
    if (text !== undefined) made.textContent = text;
    return made;
  };
  // Texts and searches alike in lower case without accents: "MULLER" finds
  // "M\u00dcLLER", "etude" finds "\u00c9TUDE".
  const folded = s => s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  // What a search asks for: its words, and its "quoted phrases" whole.
  const termsOf = text => {
    const terms = [];
    const pattern = /"([^"]*)"?|(\S+)/g;
    for (let m; (m = pattern.exec(folded(text))) !== null;) {
      const term = m[1] !== undefined ? m[1].trim().replace(/\s+/g, " ") : m[2];
      if (term.length > 0 && !terms.includes(term)) terms.push(term);
    }
    return terms;
  };
  const byName = (a, b) => a.name < b.name ? -1 : a.name > b.name ? 1 : a.index - b.index;
  const order = {
    name: byName,
    size: (a, b) => (b.sheet[0] * b.sheet[1]) - (a.sheet[0] * a.sheet[1]) || byName(a, b),
    losses: (a, b) => (!!b.failed - !!a.failed) || (b.lost - a.lost) || byName(a, b),
  };
  const sorted = {};  // each order's drawings, made when first asked for
  const inOrder = key => sorted[key] || (sorted[key] = entries.slice().sort(order[key] || byName));

  // The texts, once loaded: each distinct one, and each drawing's as numbers.
  let texts = null;  // {strings, folded, starts, holdStart, holdText}
  const digit = new Int8Array(128).fill(-1);
  "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_".split("").forEach((c, i) => { digit[c.charCodeAt(0)] = i; });
  window.DWG_TEXTS = data => {
    if (!data || !isText(data.strings) || !isText(data.holds) || !isNumber(data.count)) return;
    if (data.made !== page.made) {  // of another run's page: its numbers are not this list's
      document.body.dataset.texts = "stale";
      count.textContent = "the texts are not those of this list: open the page again once dwg2pads has ended";
      return;
    }
    const strings = data.count === 0 ? [] : data.strings.split("\n");
    if (strings.length !== data.count) return;
    // A run of blanks as one space, as a phrase is searched.
    const all = folded(data.strings).replace(/[^\S\n]+/g, " ");
    const starts = new Uint32Array(strings.length + 1);
    for (let n = 1, at = 0; n < strings.length; ++n) {
      at = all.indexOf("\n", at) + 1;
      starts[n] = at;
    }
    starts[strings.length] = all.length + 1;
    const holds = data.holds;
    const holdStart = new Uint32Array(page.drawings.length + 1);
    const holdText = new Uint32Array(holds.length);
    let drawing = 0, taken = 0, last = 0, value = 0, shift = 0;
    for (let i = 0; i < holds.length && drawing < page.drawings.length; ++i) {
      const c = holds.charCodeAt(i);
      if (c === 46) {  // "."
        holdStart[++drawing] = taken;
        last = 0;
        continue;
      }
      const d = c < 128 ? digit[c] : -1;
      if (d < 0) return;
      value += (d & 31) * Math.pow(2, shift);
      if (d >= 32) { shift += 5; continue; }
      last += value;
      if (last >= strings.length) return;
      holdText[taken++] = last;
      value = 0;
      shift = 0;
    }
    for (; drawing < page.drawings.length; ++drawing) holdStart[drawing + 1] = taken;
    texts = {strings, folded: all, starts, holdStart, holdText};
    document.body.dataset.texts = "loaded";  // for scripts that drive the page
    // The list as it is stays (where the reader is in it), unless a search
    // was typed meanwhile.
    if (termsOf(search.value).length > 0) render();
  };
  // Which texts hold each term: bit k for term k (of at most 30).
  function matchesOf(words) {
    const mask = new Uint32Array(texts.strings.length);
    const {folded: all, starts} = texts;
    words.forEach((w, k) => {
      const bit = 1 << k;
      for (let at = all.indexOf(w); at >= 0;) {
        let low = 0, high = starts.length - 2;  // the text holding `at`
        while (low < high) {
          const mid = (low + high + 1) >> 1;
          if (starts[mid] <= at) low = mid; else high = mid - 1;
        }
        mask[low] |= bit;
        at = all.indexOf(w, starts[low + 1]);
      }
    });
    return mask;
  }
  let mask = null;  // the last search's, for its hits

  function render() {
    const words = termsOf(search.value);
    const all = inOrder(sort.value);
    let matching;
    if (words.length > 0 && !texts) {
      matching = [];
      if (!document.body.dataset.texts) count.textContent = "loading the texts to search\u2026";
    } else {
      // Every word counts: 30 at a time, a bit each.
      const groups = [];
      for (let g = 0; g < words.length; g += 30) groups.push(words.slice(g, g + 30));
      const masks = groups.map(matchesOf);
      const wanted = groups.map(group => ((1 << group.length) - 1) >>> 0);
      mask = masks.length > 0 ? masks.reduce((any, m) => { for (let t = 0; t < m.length; ++t) any[t] |= m[t]; return any; },
                                              new Uint32Array(texts.strings.length)) : null;
      const {holdStart, holdText} = texts || {};
      const holds = (e, m, want) => {
        let found = 0;
        for (let h = holdStart[e.index], end = holdStart[e.index + 1]; h < end; ++h) {
          found |= m[holdText[h]];
          if ((found >>> 0) === want) return true;
        }
        return false;
      };
      matching = all.filter(e => (!lostOnly.checked || e.lost) && masks.every((m, g) => holds(e, m, wanted[g])));
      count.textContent = matching.length + " of " + entries.length + " drawings";
    }
    shownMatching = matching;
    shownWords = words.length > 0;
    list.replaceChildren();
    shownUpTo = 0;
    showMore();
  }
  // The next drawings of the list, after those laid out: none laid out again.
  let shownMatching = [], shownWords = false;
  function showMore() {
    const fragment = document.createDocumentFragment();
    const from = shownUpTo;
    shownUpTo = Math.min(shownMatching.length, from + kShown);
    for (const e of shownMatching.slice(from, shownUpTo)) fragment.appendChild(row(e, shownWords));
    list.querySelector(":scope > .more")?.remove();
    if (shownMatching.length > shownUpTo) {
      const more = element("button", "more", "Show " + Math.min(kShown, shownMatching.length - shownUpTo) + " more");
      more.type = "button";
      more.addEventListener("click", showMore);
      fragment.appendChild(more);
      moreSeen.observe(more);
    }
    list.appendChild(fragment);
  }
  // The next drawings, once the end of the list comes into sight.
  const moreSeen = new IntersectionObserver(seen => {
    for (const s of seen) {
      if (s.isIntersecting && s.target.isConnected) {
        moreSeen.unobserve(s.target);
        s.target.click();
      }
    }
  });

  function row(e, searching) {
    const section = element("section", "drawing");
    section.dataset.name = e.name;
    if (e.picture) {
      const thumbnail = document.createElement("img");
      thumbnail.loading = "lazy";
      thumbnail.alt = "";
      thumbnail.src = e.picture.file;
      thumbnail.addEventListener("click", () => show(e, -1));
      section.appendChild(thumbnail);
    } else {
      section.appendChild(element("div", "none"));
    }
    const about = element("div");
    about.appendChild(element("div", "name", e.name));
    if (e.drawing && e.drawing !== e.name) about.appendChild(element("div", "path", e.drawing));
    if (e.title.length > 0) about.appendChild(element("div", "title", "title block: " + e.title.join(" \u00b7 ")));
    if (e.failed) {
      about.appendChild(element("div", "failed", "Failed: " + e.failed));
    } else {
      about.appendChild(element("div", "facts", "sheet " + e.sheet[0] + " x " + e.sheet[1] + " - " + e.counts[0] +
                                " lines, " + e.counts[1] + " outlines, " + e.counts[2] + " texts"));
      if (e.lost) about.appendChild(element("div", "lost", "lost: " + e.losses));
    }
    const links = element("div", "links");
    for (const [what, file] of e.outputs) {
      const link = element("a", "", what);
      link.href = file;
      links.appendChild(link);
    }
    if (e.source) {
      const link = element("a", "source", "drawing");
      link.href = e.source;
      link.title = "the original drawing";
      links.appendChild(link);
    }
    if (links.childNodes.length > 0) about.appendChild(links);
    if (searching && mask) {
      const hits = element("ul", "hits");
      let shown = 0, found = 0;
      const {holdStart, holdText, strings} = texts;
      for (let h = holdStart[e.index], end = holdStart[e.index + 1]; h < end; ++h) {
        const t = holdText[h];
        if (!mask[t]) continue;
        ++found;
        if (shown >= kHitsShown) continue;
        ++shown;
        const item = element("li");
        const open = element("button", "", strings[t]);
        open.type = "button";
        open.addEventListener("click", () => show(e, t));
        item.appendChild(open);
        hits.appendChild(item);
      }
      if (found > shown) hits.appendChild(element("li", "more", (found - shown) + " more"));
      about.appendChild(hits);
    }
    section.appendChild(about);
    return section;
  }

  // The places of the drawings' texts, a part at a time, loaded when one
  // of its drawings' hits is opened.
  const places = new Map();   // part -> Map(drawing -> [[record, x, y, text(, box x, y, width, height)], ...])
  const waiting = new Map();  // part -> what to do once it is loaded
  window.DWG_PLACES = (part, drawings, made) => {
    if (!isNumber(part) || !Array.isArray(drawings) || places.has(part) || made !== page.made) return;
    const of = new Map();
    for (const d of drawings) {
      if (Array.isArray(d) && d.length === 2 && isNumber(d[0]) && Array.isArray(d[1])) of.set(d[0], d[1]);
    }
    places.set(part, of);
  };
  // A drawing's places: those of each part it is in, loaded as needed, in order.
  function placesOf(e, then) {
    const first = e.part, last = e.lastPart;
    if (!(Number.isInteger(first) && Number.isInteger(last) && first >= 0 && first <= last && last < parts)) {
      return then(null);
    }
    let found = [];
    const next = part => {
      if (part > last) return then(found);
      loadPart(part, of => {
        const mine = of ? of.get(e.index) : null;
        if (mine) found = found.length ? found.concat(mine) : mine;
        next(part + 1);
      });
    };
    next(first);
  }
  function loadPart(part, then) {
    if (places.has(part)) return then(places.get(part));
    if (waiting.has(part)) return waiting.get(part).push(then);
    waiting.set(part, [then]);
    const script = document.createElement("script");
    const done = () => {
      script.remove();
      const of = places.get(part) || null;
      for (const next of waiting.get(part) || []) next(of);
      waiting.delete(part);
    };
    script.onload = done;
    script.onerror = done;
    script.src = "index.places." + part + ".js";
    document.head.appendChild(script);
  }

  // The drawing's picture (its SVG where one was written, which stays sharp
  // when zoomed; else the PNG), scrolled to the text, the text marked where
  // it shows; the wheel zooms about the pointer, a drag moves it.
  const view = document.getElementById("view");
  const viewArea = document.getElementById("viewArea");
  const frame = document.getElementById("viewFrame");
  const picture = document.getElementById("viewPicture");
  const mark = document.getElementById("mark");
  const caption = document.getElementById("viewCaption");
  let shown = null;  // {e, boxes}: the drawing on show, and the boxes of the text marked
  let zoom = 1;      // picture pixels on screen per pixel of the drawing's picture at scale 1
  let marks = [mark];
  const layOut = () => {
    if (!shown || !picture.naturalWidth) return;
    picture.style.width = ((shown.e.picture.w || picture.naturalWidth) * zoom) + "px";
    shown.boxes.forEach((b, i) => {
      if (!marks[i]) {
        marks[i] = element("div", "mark");
        frame.appendChild(marks[i]);
      }
      const m = marks[i];
      m.style.left = (b[0] * zoom - 3) + "px";
      m.style.top = (b[1] * zoom - 3) + "px";
      m.style.width = (b[2] * zoom + 4) + "px";
      m.style.height = (b[3] * zoom + 4) + "px";
      m.hidden = false;
    });
  };
  function show(e, t) {
    const name = t >= 0 ? e.name + ": " + texts.strings[t] : e.name;
    caption.textContent = name;
    for (const m of marks) m.hidden = true;
    view.hidden = false;
    shown = null;
    let opened = true;
    const open = (found) => {
      if (!opened) return;
      const boxes = [];
      if (t >= 0 && found) {
        const at = [];
        for (const p of found) {
          if (!Array.isArray(p) || p[3] !== t) continue;
          at.push(p[1] + "," + p[2]);
          if (p.length >= 8 && p[6] > 0 && p[7] > 0) boxes.push(p.slice(4, 8));
        }
        if (at.length > 0) caption.textContent = name + " (at " + at.slice(0, 3).join("; ") + (at.length > 3 ? "; \u2026" : "") + ")";
      }
      if (!e.picture) return;
      const svg = e.outputs.find(o => o[0] === "SVG");
      const file = svg ? svg[1] : e.picture.file;
      const place = () => {
        if (!picture.naturalWidth) return;
        shown = {e, boxes};
        // As drawn: a PNG at --scale 2 shows twice as large.
        zoom = e.picture.w ? picture.naturalWidth / e.picture.w : 1;
        layOut();
        if (boxes.length > 0) mark.scrollIntoView({block: "center", inline: "center"});
      };
      picture.onload = place;
      if (picture.getAttribute("src") === file && picture.complete) place();
      else picture.src = file;
    };
    if (t >= 0) placesOf(e, open); else open(null);
    closeView = () => { opened = false; view.hidden = true; };
  }
  let closeView = () => { view.hidden = true; };
  viewArea.addEventListener("wheel", event => {
    if (!shown) return;
    event.preventDefault();
    const before = picture.getBoundingClientRect();
    const fx = (event.clientX - before.left) / before.width, fy = (event.clientY - before.top) / before.height;
    zoom = Math.min(64, Math.max(0.05, zoom * (event.deltaY < 0 ? 1.25 : 0.8)));
    layOut();
    const after = picture.getBoundingClientRect();
    viewArea.scrollLeft += after.left + fx * after.width - event.clientX;
    viewArea.scrollTop += after.top + fy * after.height - event.clientY;
  }, {passive: false});
  let dragFrom = null;
  viewArea.addEventListener("mousedown", event => {
    if (event.button !== 0) return;
    dragFrom = {x: event.clientX, y: event.clientY, left: viewArea.scrollLeft, top: viewArea.scrollTop};
    viewArea.classList.add("dragging");
    event.preventDefault();
  });
  document.addEventListener("mousemove", event => {
    if (!dragFrom) return;
    viewArea.scrollLeft = dragFrom.left - (event.clientX - dragFrom.x);
    viewArea.scrollTop = dragFrom.top - (event.clientY - dragFrom.y);
  });
  document.addEventListener("mouseup", () => {
    dragFrom = null;
    viewArea.classList.remove("dragging");
  });
  document.getElementById("close").addEventListener("click", () => closeView());
  document.addEventListener("keydown", event => { if (event.key === "Escape") closeView(); });

  search.addEventListener("input", render);
  // Enter opens the first hit.
  search.addEventListener("keydown", event => {
    if (event.key !== "Enter") return;
    const first = list.querySelector(".hits button");
    if (first) first.click();
  });
  sort.addEventListener("change", render);
  lostOnly.addEventListener("change", render);
  render();
  // The texts, once the list is on screen: the search waits for them.
  requestAnimationFrame(() => setTimeout(() => {
    const script = document.createElement("script");
    script.onload = script.onerror = () => {
      script.remove();
      if (texts || document.body.dataset.texts) return;
      document.body.dataset.texts = "failed";  // missing, or not what dwg2pads writes
      count.textContent = "the texts could not be loaded (index.texts.js): the search finds nothing";
    };
    script.src = "index.texts.js";
    document.head.appendChild(script);
  }, 0));
})();
</script>
</body>
</html>
)PAGE";
  // The page's search gives each term a bit, 30 to a mask because JavaScript shifts work on 32-bit
  // integers, and ORs the bits of a drawing's texts until all the wanted ones are there. With two
  // words the wanted value is (1 << 2) - 1 = 3: a drawing with one text holding the first word (1)
  // and another holding the second (2) matches, so words need not share a text, while a quoted
  // phrase must lie within one. With 31 terms there are two masks, and a drawing must satisfy
  // both. The hits listed under it are its texts with a bit in any mask.
  return page;
}

}  // namespace dwg
