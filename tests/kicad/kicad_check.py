#!/usr/bin/python3
"""What KiCad made of one of our schematics, against the file we wrote.

    kicad_check.py OURS.kicad_sch RESAVED.kicad_sch PLOT.svg

RESAVED is the file eeschema saved again; it must hold every item of OURS
with the same points, strings, sizes, angles and UUIDs (in any order), and
the same page.
PLOT is eeschema's own SVG plot of OURS (without its drawing sheet): each
text's capitals must start at the drawing's point, that is at the item's
point less what the file adds for KiCad's lift (0.41 mm a unit of height,
across the reading), within a fiftieth of the size, and a second line of
capitals 1.61 of the size below the first (KiCad's own pitch, which the
docs/kicad.md's mapping table names); and no text's ink under KiCad's frame or
title block. Prints what it measured; exits 1 on any difference.
"""
import re
import sys

MM_PER_PLOT_UNIT = 0.00254  # eeschema plots SVG in tenths of a mil
RAISE_PER_MM_OF_SIZE = 0.41 / 1.27


def tokens(text):
    return re.findall(r'\(|\)|"(?:[^"\\]|\\.)*"|[^\s()]+', text)


def parse(text):
    stack = [[]]
    for token in tokens(text):
        if token == "(":
            stack.append([])
        elif token == ")":
            node = stack.pop()
            stack[-1].append(node)
        else:
            stack[-1].append(token)
    return stack[0][0]


def find(node, head):
    return next((item for item in node if isinstance(item, list) and item and item[0] == head), None)


def items(root):
    """Lines and texts as comparable tuples, in file order, and the page."""
    found = []
    for item in root:
        if not isinstance(item, list) or not item:
            continue
        if item[0] == "polyline":
            points = tuple((float(xy[1]), float(xy[2])) for xy in find(item, "pts")[1:])
            found.append(("polyline", points, find(item, "uuid")[1]))
        elif item[0] == "text":
            at = find(item, "at")
            size = find(find(find(item, "effects"), "font"), "size")
            found.append(("text", item[1], tuple(float(v) for v in at[1:4]), float(size[1]), find(item, "uuid")[1]))
    paper = find(root, "paper")
    return found, tuple(paper[1:])


def text_ink(svg):
    """The ink box of each stroked line of text in eeschema's plot, in mm."""
    boxes = []
    for desc, body in re.findall(r'<g class="stroked-text"><desc>(.*?)</desc>(.*?)</g>', svg, re.S):
        points = [(int(x) * MM_PER_PLOT_UNIT, int(y) * MM_PER_PLOT_UNIT) for x, y in re.findall(r"[ML](-?\d+) (-?\d+)", body)]
        if points:
            boxes.append((min(p[0] for p in points), max(p[0] for p in points), min(p[1] for p in points), max(p[1] for p in points)))
    return boxes


def main(ours_path, resaved_path, plot_path):
    ours, ours_page = items(parse(open(ours_path, encoding="utf-8").read()))
    resaved, resaved_page = items(parse(open(resaved_path, encoding="utf-8").read()))
    faults = 0
    # eeschema saves items in an order of its own.
    if sorted(ours) != sorted(resaved) or ours_page != resaved_page:
        faults += 1
        print(f"re-saved: {len(resaved)} items, page {resaved_page}; ours: {len(ours)} items, page {ours_page}")
        for a, b in zip(sorted(ours), sorted(resaved)):
            if a != b:
                print(f"  first difference: {a} against {b}")
                break
    else:
        print(f"re-saved: the same {len(ours)} items and page {ours_page}")
    boxes = text_ink(open(plot_path, encoding="utf-8").read())
    # Every text's ink clear of KiCad's frame (10 mm) and title block (the
    # 42 mm above the page's foot), unless the page is as large as KiCad goes.
    width, height = float(ours_page[1]), float(ours_page[2])
    under = [b for b in boxes if (b[1] > width - 10 and width < 3048) or (b[3] > height - 42 and height < 3048)]
    faults += bool(under)
    print(f"texts under the frame or title block: {len(under)} of {len(boxes)} lines"
          + (f" (the first reaches {under[0][1]:.2f}, {under[0][3]:.2f} mm)" if under else ""))
    # Only a first line of capitals has its ink's edge at the
    # capitals' top and its start at the first letter: accents and brackets
    # rise above them.
    measured = [i for i in ours if i[0] == "text" and re.fullmatch(r'"[A-Z]+(\\n.*)?"', i[1], re.S)]
    print(f"texts placed: {len(measured)} of {sum(1 for i in ours if i[0] == 'text')} measured")
    for item in measured:
        _, string, (x, y, angle), size, _ = item
        upwards = angle == 90
        raise_ = RAISE_PER_MM_OF_SIZE * size
        point = (x - raise_, y) if upwards else (x, y - raise_)  # the drawing's point
        # The first line's ink: its capitals' top edge (left when upwards) nearest the point.
        def distance(box):
            return abs(box[0] - point[0]) + abs(box[3] - point[1]) if upwards else abs(box[0] - point[0]) + abs(box[2] - point[1])
        if not boxes:
            faults += 1
            print("the plot holds no text")
            break
        box = min(boxes, key=distance)
        across = (box[0] - point[0]) if upwards else (box[2] - point[1])
        along = (point[1] - box[3]) if upwards else (box[0] - point[0])
        ok = abs(across) <= size / 50 and -size / 50 <= along <= size / 2
        pitch = ""
        if re.fullmatch(r'"[A-Z]+\\n[A-Z]+(\\n.*)?"', string, re.S):  # the second line's capitals too
            if upwards:
                second = min(boxes, key=lambda b: abs(b[0] - box[0] - 1.61 * size) + abs(b[3] - box[3]))
                lines_apart = (second[0] - box[0]) / size
            else:
                second = min(boxes, key=lambda b: abs(b[2] - box[2] - 1.61 * size) + abs(b[0] - box[0]))
                lines_apart = (second[2] - box[2]) / size
            ok = ok and abs(lines_apart - 1.61) <= 0.02
            pitch = f", lines {lines_apart:.3f} of the size apart"
        faults += not ok
        print(f"{'ok  ' if ok else 'OFF '} {string[:20]:22} size {size:6.2f} angle {angle:3.0f}: capitals start "
              f"{across:+.3f} mm across and {along:+.3f} mm along from the drawing's point{pitch}")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
