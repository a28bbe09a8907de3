#!/usr/bin/env python3
"""Checks that the layout table of docs/design.md is true of the code: each
folder's sources include only headers of the folders (or the single headers)
its "may use" column names, and its CMake library links only those folders'
libraries. Prints every breach; exit status 1 when there is one.

    scripts/check_layout.py [SOURCE_ROOT]
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
table = (root / "docs" / "design.md").read_text(encoding="utf-8")

rows = {}
for line in table.splitlines():
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) != 3 or not re.fullmatch(r"`[a-z_]+/`", cells[0]):
        continue
    folder = cells[0].strip("`/")
    if not cells[2] or cells[2] == "(every folder)":
        continue  # tests/, bench/
    allowed = set(re.findall(r"`([a-z_]+)/`", cells[2]))   # whole folders
    headers = set(re.findall(r"`([a-z_]+/[a-z_]+\.h)`", cells[2]))  # single headers
    rows[folder] = (allowed | {folder}, headers)

folders = {f for f in rows}
breaches = []
for folder, (allowed, headers) in rows.items():
    path = root / folder
    if not (path / "CMakeLists.txt").exists():
        continue  # tests/, bench/, packaging/: not libraries
    for source in sorted(list(path.glob("*.cpp")) + list(path.glob("*.h"))):
        for number, text in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            match = re.match(r'\s*#\s*include\s+"([a-z_]+)/([^"]+)"', text)
            if not match:
                continue
            used, header = match.group(1), match.group(1) + "/" + match.group(2)
            if used in folders and used not in allowed and header not in headers:
                breaches.append(f"{source.relative_to(root)}:{number}: includes {header}, not in {folder}/'s row")
    cmake = (path / "CMakeLists.txt").read_text(encoding="utf-8")
    for links in re.findall(r"target_link_libraries\(\s*(\w+)([^)]*)\)", cmake):
        target, rest = links
        for name in re.findall(r"[A-Za-z_:]+", rest):
            if name in folders and name not in allowed:
                breaches.append(f"{folder}/CMakeLists.txt: {target} links {name}, not in {folder}/'s row")

for breach in breaches:
    print(breach)
if not rows:
    print("no layout table found in docs/design.md")
    sys.exit(1)
sys.exit(1 if breaches else 0)
