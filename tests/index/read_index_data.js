// Reads an index's data files as the page does, each in a context of its
// own, and prints what they say, as JSON: an outside reader of what dwg2pads
// wrote (Node's own JavaScript engine). node read_index_data.js OUTDIR
//   {"drawings": [{name, path, failed, sheet, counts, lost, losses, picture,
//                  outputs, source, title, texts: [text, ...],
//                  places: [[text, x, y, box x, y, width, height], ...]}, ...]}
"use strict";
const fs = require("fs");
const path = require("path");
const vm = require("vm");
const out = process.argv[2];
const run = (file, context) => vm.runInNewContext(fs.readFileSync(path.join(out, file), "utf8"), context);

const list = {};
run("index.data.js", list);
let texts = null;
run("index.texts.js", {DWG_TEXTS: data => { texts = data; }});
if (texts.made !== list.DWG_PAGE.made) throw new Error("the texts are of another making of the page");
const strings = texts.count === 0 ? [] : texts.strings.split("\n");
if (strings.length !== texts.count) throw new Error("the count of texts is not theirs");
// Each drawing's texts: steps between ascending numbers, five bits a digit.
const alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
const holds = texts.holds.split(".").slice(0, list.DWG_PAGE.drawings.length).map(steps => {
  const numbers = [];
  let last = 0, value = 0, shift = 0;
  for (const c of steps) {
    const d = alphabet.indexOf(c);
    if (d < 0) throw new Error("not a digit: " + c);
    value += (d & 31) * 2 ** shift;
    if (d >= 32) { shift += 5; continue; }
    last += value;
    numbers.push(strings[last]);
    value = 0;
    shift = 0;
  }
  return numbers;
});
const places = {};
for (let part = 0; part < list.DWG_PAGE.places; ++part) {
  run("index.places." + part + ".js", {DWG_PLACES: (n, drawings, made) => {
    if (n !== part) throw new Error("part " + n + " in the file of " + part);
    if (made !== list.DWG_PAGE.made) throw new Error("part " + n + " is of another making of the page");
    for (const [drawing, texts] of drawings) {  // a drawing may go on from the part before
      const of = places[drawing] || (places[drawing] = []);
      for (const [record, x, y, text, ...box] of texts) {
        if (!Number.isInteger(record)) throw new Error("a place with no record");
        of.push([strings[text], x, y, ...(box.length === 4 ? box : [0, 0, 0, 0])]);
      }
    }
  }});
}
const drawings = list.DWG_PAGE.drawings.map((d, i) => ({
  name: d[0], path: d[1], failed: d[2], sheet: [d[3], d[4]], counts: [d[5], d[6], d[7]], lost: d[8], losses: d[9],
  picture: d[10] === null ? null : {file: d[10], w: d[11], h: d[12]}, outputs: d[13], source: d[14], title: d[15],
  texts: holds[i] || [], places: places[i] || [], parts: [d[16], d[17]]}));
process.stdout.write(JSON.stringify({drawings}));
