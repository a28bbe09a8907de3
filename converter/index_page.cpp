#include "converter/index_page.h"

namespace dwg {

const std::string& IndexPageHtml() {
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
#mark { position: absolute; border: 2px solid #e00; box-shadow: 0 0 0 3px rgba(255,255,0,0.7); pointer-events: none; }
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
<script>var DWG_ENTRIES = [];</script>
<script src="index.data.js"></script>
<script>
"use strict";
(function () {
  // Only files in the page's folder or the folders in it (--relative):
  // names of plain or %XX bytes joined by "/", never a scheme, a query, a
  // name that reads as a folder itself or the one above it, nor one holding
  // a separator. Bytes are read as bytes: a name need not be UTF-8.
  const safeFile = f => {
    if (typeof f !== "string") return false;
    return f.split("/").every(part => {
      if (!/^(?:[A-Za-z0-9._~-]|%[0-9A-Fa-f]{2})+$/.test(part)) return false;
      const name = part.replace(/%([0-9A-Fa-f]{2})/g, (m, hex) => String.fromCharCode(parseInt(hex, 16)));
      return name !== "." && name !== ".." && !/[\/\\]/.test(name);
    });
  };
  const isText = v => typeof v === "string";
  const isNumber = v => typeof v === "number" && Number.isFinite(v);
  const numbers = (v, n) => Array.isArray(v) && v.length === n && v.every(isNumber);
  // An entry as the page shows it, or nothing where any part of it is not
  // what dwg2pads writes (a file planted in the folder under such a name).
  const clean = e => {
    if (!e || typeof e !== "object" || !isText(e.name) || !isText(e.drawing || "")) return null;
    if (e.failed !== null && e.failed !== undefined && !isText(e.failed)) return null;
    const entry = {name: e.name, drawing: e.drawing || "", failed: e.failed || null, sheet: [0, 0], counts: [0, 0, 0],
                   lost: false, losses: "",
                   picture: null, outputs: [], texts: [], lower: null};
    if (entry.failed) return entry;
    if (!numbers(e.sheet, 2) || !numbers(e.counts, 3) || typeof e.lost !== "boolean" || !isText(e.losses)) return null;
    if (!Array.isArray(e.outputs) || !Array.isArray(e.texts)) return null;
    entry.sheet = e.sheet;
    entry.counts = e.counts;
    entry.lost = e.lost;
    entry.losses = e.losses;
    const p = e.picture;
    if (p && typeof p === "object" && safeFile(p.file) && isNumber(p.w) && isNumber(p.h) && p.w > 0) {
      entry.picture = {file: p.file, w: p.w, h: p.h};
    }
    for (const o of e.outputs) {
      if (Array.isArray(o) && o.length === 2 && isText(o[0]) && safeFile(o[1])) entry.outputs.push([o[0], o[1]]);
    }
    for (const t of e.texts) {
      if (!Array.isArray(t) || !isNumber(t[0]) || !isNumber(t[1]) || !isText(t[2])) continue;
      entry.texts.push(t.length === 7 && t.slice(3).every(isNumber) ? t.slice(0, 7) : t.slice(0, 3));
    }
    return entry;
  };
  const entries = [];
  for (const text of DWG_ENTRIES) {
    if (!isText(text)) continue;
    let e = null;
    try { e = clean(JSON.parse(text)); } catch (error) { e = null; }
    if (e) entries.push(e);
  }
  const list = document.getElementById("list");
  const search = document.getElementById("search");
  const sort = document.getElementById("sort");
  const lostOnly = document.getElementById("lostOnly");
  const count = document.getElementById("count");
  const kShown = 200;      // drawings laid out at once; the rest on request
  const kHitsShown = 20;   // matching texts shown per drawing
  let shownUpTo = kShown;

  const element = (tag, cls, text) => {
    const made = document.createElement(tag);
    if (cls) made.className = cls;
    if (text !== undefined) made.textContent = text;
    return made;
  };
  // Texts and searches alike in lower case without accents: "MULLER" finds
  // "M\u00dcLLER", "etude" finds "\u00c9TUDE".
  const folded = s => s.normalize("NFD").replace(/[\u0300-\u036f]/g, "").toLowerCase();
  const lowerOf = e => {
    if (e.lower === null) e.lower = e.texts.map(t => folded(t[2])).join("\n");
    return e.lower;
  };
  // What a search asks for: its words, and its "quoted phrases" whole.
  const termsOf = text => {
    const terms = [];
    const pattern = /"([^"]*)"?|(\S+)/g;
    for (let m; (m = pattern.exec(folded(text))) !== null;) {
      const term = m[1] !== undefined ? m[1].trim().replace(/\s+/g, " ") : m[2];
      if (term.length > 0) terms.push(term);
    }
    return terms;
  };
  const order = {
    name: (a, b) => a.name < b.name ? -1 : a.name > b.name ? 1 : 0,
    size: (a, b) => (b.sheet[0] * b.sheet[1]) - (a.sheet[0] * a.sheet[1]) || order.name(a, b),
    losses: (a, b) => (!!b.failed - !!a.failed) || (b.lost - a.lost) || order.name(a, b),
  };

  function render() {
    const words = termsOf(search.value);
    const matching = entries.filter(e => {
      if (lostOnly.checked && !e.lost && !e.failed) return false;
      if (words.length === 0) return true;
      const lower = lowerOf(e);
      return words.every(w => lower.includes(w));
    });
    matching.sort(order[sort.value] || order.name);
    count.textContent = matching.length + " of " + entries.length + " drawings";
    const fragment = document.createDocumentFragment();
    for (const e of matching.slice(0, shownUpTo)) fragment.appendChild(row(e, words));
    if (matching.length > shownUpTo) {
      const more = element("button", "more", "Show " + Math.min(kShown, matching.length - shownUpTo) + " more");
      more.type = "button";
      more.addEventListener("click", () => { shownUpTo += kShown; render(); });
      fragment.appendChild(more);
    }
    list.replaceChildren(fragment);
  }

  // The title block's texts, as a schematic's frame puts them: those in the
  // sheet's bottom-right quarter (y grows downwards), nearest its corner
  // first, at most four.
  function titleBlock(e) {
    const [w, h] = e.sheet;
    if (!(w > 0 && h > 0)) return [];
    return e.texts.filter(t => t[0] >= w / 2 && t[1] >= h / 2 && t[0] <= w && t[1] <= h && t[2].trim().length > 0)
        .map(t => [Math.hypot(w - t[0], h - t[1]), t[2].trim()])
        .sort((a, b) => a[0] - b[0]).slice(0, 4).map(d => d[1]);
  }

  function row(e, words) {
    const section = element("section", "drawing");
    section.dataset.name = e.name;
    if (e.picture) {
      const thumbnail = document.createElement("img");
      thumbnail.loading = "lazy";
      thumbnail.alt = "";
      thumbnail.src = e.picture.file;
      thumbnail.addEventListener("click", () => show(e, null));
      section.appendChild(thumbnail);
    } else {
      section.appendChild(element("div", "none"));
    }
    const about = element("div");
    about.appendChild(element("div", "name", e.name));
    if (e.drawing && e.drawing !== e.name) about.appendChild(element("div", "path", e.drawing));
    const title = titleBlock(e);
    if (title.length > 0) about.appendChild(element("div", "title", "title block: " + title.join(" \u00b7 ")));
    if (e.failed) {
      about.appendChild(element("div", "failed", "Failed: " + e.failed));
    } else {
      about.appendChild(element("div", "facts", "sheet " + e.sheet[0] + " x " + e.sheet[1] + " - " + e.counts[0] +
                                " lines, " + e.counts[1] + " outlines, " + e.counts[2] + " texts"));
      if (e.lost) about.appendChild(element("div", "lost", "lost: " + e.losses));
      const links = element("div", "links");
      for (const [what, file] of e.outputs) {
        const link = element("a", "", what);
        link.href = file;
        links.appendChild(link);
      }
      about.appendChild(links);
    }
    if (words.length > 0) {
      const hits = element("ul", "hits");
      let shown = 0, found = 0;
      e.texts.forEach(t => {
        const lower = folded(t[2]);
        if (!words.some(w => lower.includes(w))) return;
        ++found;
        if (shown >= kHitsShown) return;
        ++shown;
        const item = element("li");
        const open = element("button", "", t[2] + "  (at " + t[0] + "," + t[1] + ")");
        open.type = "button";
        open.addEventListener("click", () => show(e, t));
        item.appendChild(open);
        hits.appendChild(item);
      });
      if (found > shown) hits.appendChild(element("li", "more", (found - shown) + " more"));
      about.appendChild(hits);
    }
    section.appendChild(about);
    return section;
  }

  // The drawing's picture (its SVG where one was written, which stays sharp
  // when zoomed; else the PNG), scrolled to the text, the text marked; the
  // wheel zooms about the pointer, a drag moves it.
  const view = document.getElementById("view");
  const viewArea = document.getElementById("viewArea");
  const picture = document.getElementById("viewPicture");
  const mark = document.getElementById("mark");
  let shown = null;  // {e, t}: the drawing on show, and the text marked (or null)
  let zoom = 1;      // picture pixels on screen per pixel of the drawing's picture at scale 1
  const layOut = () => {
    if (!shown || !picture.naturalWidth) return;
    const {e, t} = shown;
    picture.style.width = (e.picture.w * zoom) + "px";
    if (!t || t.length < 7) return;
    mark.style.left = (t[3] * zoom - 3) + "px";
    mark.style.top = (t[4] * zoom - 3) + "px";
    mark.style.width = (t[5] * zoom + 4) + "px";
    mark.style.height = (t[6] * zoom + 4) + "px";
    mark.hidden = false;
  };
  function show(e, t) {
    document.getElementById("viewCaption").textContent =
        t ? e.name + ": " + t[2] + " (at " + t[0] + "," + t[1] + ")" : e.name;
    mark.hidden = true;
    view.hidden = false;
    shown = null;
    if (!e.picture) return;
    const svg = e.outputs.find(o => o[0] === "SVG");
    const file = svg ? svg[1] : e.picture.file;
    const place = () => {
      if (!picture.naturalWidth || !e.picture.w) return;
      shown = {e, t};
      zoom = picture.naturalWidth / e.picture.w;  // as drawn: a PNG at --scale 2 shows twice as large
      layOut();
      if (shown.t && !mark.hidden) mark.scrollIntoView({block: "center", inline: "center"});
    };
    picture.onload = place;
    if (picture.getAttribute("src") === file && picture.complete) place();
    else picture.src = file;
  }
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
  document.getElementById("close").addEventListener("click", () => { view.hidden = true; });
  document.addEventListener("keydown", event => { if (event.key === "Escape") view.hidden = true; });

  search.addEventListener("input", () => { shownUpTo = kShown; render(); });
  // Enter opens the first hit.
  search.addEventListener("keydown", event => {
    if (event.key !== "Enter") return;
    const first = list.querySelector(".hits button");
    if (first) first.click();
  });
  sort.addEventListener("change", render);
  lostOnly.addEventListener("change", () => { shownUpTo = kShown; render(); });
  render();
  // The texts in lower case, made a slice at a time once the list is on
  // screen, so that the first keystroke of a search finds them made.
  let next = 0;
  const prepare = () => {
    const until = performance.now() + 8;
    while (next < entries.length && performance.now() < until) lowerOf(entries[next++]);
    if (next < entries.length) setTimeout(prepare, 0);
  };
  setTimeout(prepare, 0);
})();
</script>
</body>
</html>
)PAGE";
  return page;
}

}  // namespace dwg
