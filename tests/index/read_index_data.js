// Reads an index's data file as the page does, in a context of its own, and
// prints what the page would list, as JSON: an outside reader of what
// dwg2pads wrote (Node's own JavaScript engine and JSON parser).
"use strict";
const fs = require("fs");
const vm = require("vm");
const data = fs.readFileSync(process.argv[2], "utf8");
const context = {};
vm.runInNewContext(data + "\n;this.entries = DWG_ENTRIES;", context);
const parsed = [];
let unreadable = 0;
for (const text of context.entries) {
  if (typeof text !== "string") throw new Error("an entry that is not a string");
  try {
    parsed.push(JSON.parse(text));
  } catch (error) {
    ++unreadable;
  }
}
process.stdout.write(JSON.stringify({entries: parsed, unreadable}));
