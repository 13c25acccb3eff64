#!/usr/bin/env python3
"""Draws the product's lettering: the two logos (SVG) and the header wordmark.

Every letter is a set of stroke centre lines (straight runs and elliptical arcs)
given a uniform width and turned into filled outlines. All outlines of a letter
share one winding direction (holes run the other way), so with the non-zero fill
rule overlapping strokes simply merge.

Run from the repository root:  python3 resources/lettering.py
It rewrites resources/orvane-brumelith.svg, resources/vestral-labs.svg and
source/editor/about/WordmarkOutline.h.
"""

import math
import os

FILL = "#C1C9C9"


# --- Geometry ---------------------------------------------------------------


def arc(cx, cy, rx, ry, a0, a1, step_degrees=6.0):
    """Points on an ellipse from angle a0 to a1 (degrees; 0 is +x, 90 is down)."""
    count = max(2, int(math.ceil(abs(a1 - a0) / step_degrees)) + 1)
    points = []
    for i in range(count):
        a = math.radians(a0 + (a1 - a0) * i / (count - 1))
        points.append((cx + rx * math.cos(a), cy + ry * math.sin(a)))
    return points


def _normal(p, q):
    dx, dy = q[0] - p[0], q[1] - p[1]
    length = math.hypot(dx, dy)
    return (-dy / length, dx / length), (dx / length, dy / length)


def _dedupe(points, closed):
    out = []
    for p in points:
        if not out or math.hypot(p[0] - out[-1][0], p[1] - out[-1][1]) > 1e-6:
            out.append(p)
    if closed and len(out) > 1 and math.hypot(out[0][0] - out[-1][0], out[0][1] - out[-1][1]) < 1e-6:
        out.pop()
    return out


def _offset_side(points, half, side, closed, miter_limit):
    """One side of a stroke: mitred joins inside every corner, bevelled outside sharp ones."""
    n = len(points)
    segments = n if closed else n - 1
    normals, directions = [], []
    for i in range(segments):
        nrm, d = _normal(points[i], points[(i + 1) % n])
        normals.append((nrm[0] * side, nrm[1] * side))
        directions.append(d)

    out = []
    for i in range(n):
        if not closed and i == 0:
            nrm = normals[0]
            out.append((points[0][0] + nrm[0] * half, points[0][1] + nrm[1] * half))
            continue
        if not closed and i == n - 1:
            nrm = normals[-1]
            out.append((points[-1][0] + nrm[0] * half, points[-1][1] + nrm[1] * half))
            continue
        n_in, n_out = normals[(i - 1) % segments], normals[i % segments]
        d_out = directions[i % segments]
        mx, my = n_in[0] + n_out[0], n_in[1] + n_out[1]
        ml = math.hypot(mx, my)
        p = points[i]
        if ml < 1e-9:
            out.append((p[0] + n_in[0] * half, p[1] + n_in[1] * half))
            continue
        mx, my = mx / ml, my / ml
        reach = half / max(mx * n_out[0] + my * n_out[1], 1e-9)
        inside = d_out[0] * n_in[0] + d_out[1] * n_in[1] > 0
        if inside or reach <= miter_limit * half:
            out.append((p[0] + mx * reach, p[1] + my * reach))
        else:
            out.append((p[0] + n_in[0] * half, p[1] + n_in[1] * half))
            out.append((p[0] + n_out[0] * half, p[1] + n_out[1] * half))
    return out


def _area(polygon):
    return 0.5 * sum(polygon[i][0] * polygon[(i + 1) % len(polygon)][1]
                     - polygon[(i + 1) % len(polygon)][0] * polygon[i][1] for i in range(len(polygon)))


def _oriented(polygon, positive):
    return polygon if (_area(polygon) > 0) == positive else list(reversed(polygon))


def stroke(points, width, closed=False, miter_limit=2.2):
    """Outline polygons of a stroke along the points: one for an open run, two for a loop."""
    points = _dedupe(points, closed)
    half = width / 2.0
    left = _offset_side(points, half, 1.0, closed, miter_limit)
    right = _offset_side(points, half, -1.0, closed, miter_limit)
    if not closed:
        return [_oriented(left + list(reversed(right)), True)]
    outer, inner = (left, right) if abs(_area(left)) > abs(_area(right)) else (right, left)
    return [_oriented(outer, True), _oriented(inner, False)]


def disc(cx, cy, r):
    return [_oriented(arc(cx, cy, r, r, 0, 360)[:-1], True)]


def box(x0, y0, x1, y1):
    return [_oriented([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], True)]


# --- Letters -----------------------------------------------------------------
# A letter is a function of (w, H, X) returning (advance width, polygons), with w
# the stroke width, H the cap height and X the x-height; y runs down from the top
# of the capitals (0) to the baseline (H).


def cap_O(w, H, X, k=1.0):
    gw = k * 0.86 * H
    h = w / 2
    return gw, stroke(arc(gw / 2, H / 2, gw / 2 - h, H / 2 - h, 0, 360)[:-1], w, closed=True)


def cap_R(w, H, X, k=1.0):
    gw, h = k * (0.64 * H), w / 2
    bowl_bottom = 0.54 * H
    ry = (bowl_bottom - h) / 2
    flat = gw - h - ry
    bowl = [(h, h), (flat, h)] + arc(flat, h + ry, ry, ry, -90, 90) + [(h, bowl_bottom)]
    leg = [(0.46 * gw, bowl_bottom), (gw - h * 1.1, H)]
    return gw, (box(0, 0, w, H) + stroke(bowl, w) + stroke(leg, w, miter_limit=1.0))


def cap_V(w, H, X, k=1.0):
    gw, h = k * (0.78 * H), w / 2
    return gw, stroke([(h * 1.1, 0), (gw / 2, H - h * 0.6), (gw - h * 1.1, 0)], w, miter_limit=1.2)


def cap_A(w, H, X, k=1.0):
    gw, h = k * (0.78 * H), w / 2
    legs = stroke([(h * 1.1, H), (gw / 2, h * 0.6), (gw - h * 1.1, H)], w, miter_limit=1.2)
    bar = stroke([(0.24 * gw, 0.68 * H), (0.76 * gw, 0.68 * H)], w)
    return gw, legs + bar


def cap_N(w, H, X, k=1.0):
    gw, h = k * (0.72 * H), w / 2
    return gw, (box(0, 0, w, H) + box(gw - w, 0, gw, H)
                + stroke([(h, h * 0.8), (gw - h, H - h * 0.8)], w * 1.08))


def cap_E(w, H, X, k=1.0):
    gw, h = k * (0.56 * H), w / 2
    return gw, (box(0, 0, w, H) + box(0, 0, gw, w) + box(0, H - w, gw, H)
                + box(0, H / 2 - h, 0.9 * gw, H / 2 + h))


def cap_B(w, H, X, k=1.0):
    gw, h = k * (0.62 * H), w / 2
    mid = 0.47 * H
    r1 = (mid - h) / 2
    r2 = (H - h - mid) / 2
    upper = [(h, h), (gw - 0.06 * H - h - r1, h)] + arc(gw - 0.06 * H - h - r1, h + r1, r1, r1, -90, 90) + [(h, mid)]
    lower = [(h, mid), (gw - h - r2, mid)] + arc(gw - h - r2, mid + r2, r2, r2, -90, 90) + [(h, H - h)]
    return gw, box(0, 0, w, H) + stroke(upper, w) + stroke(lower, w)


def cap_U(w, H, X, k=1.0):
    gw, h = k * (0.68 * H), w / 2
    r = gw / 2 - h
    points = [(h, 0)] + arc(gw / 2, H - h - r, r, r, 180, 0) + [(gw - h, 0)]
    return gw, stroke(points, w)


def cap_M(w, H, X, k=1.0):
    gw, h = k * (0.9 * H), w / 2
    return gw, (box(0, 0, w, H) + box(gw - w, 0, gw, H)
                + stroke([(h, h * 0.8), (gw / 2, 0.72 * H), (gw - h, h * 0.8)], w * 1.05, miter_limit=1.3))


def cap_L(w, H, X, k=1.0):
    gw = k * (0.52 * H)
    return gw, box(0, 0, w, H) + box(0, H - w, gw, H)


def cap_I(w, H, X, k=1.0):
    return w, box(0, 0, w, H)


def cap_T(w, H, X, k=1.0):
    gw = k * (0.62 * H)
    return gw, box(0, 0, gw, w) + box(gw / 2 - w / 2, 0, gw / 2 + w / 2, H)


def cap_H(w, H, X, k=1.0):
    gw, h = k * (0.68 * H), w / 2
    return gw, box(0, 0, w, H) + box(gw - w, 0, gw, H) + box(0, H / 2 - h, gw, H / 2 + h)


def _s_shape(w, top, bottom, gw, open_degrees=38):
    """An S between two heights: an upper bowl turning left and a lower one turning right."""
    h = w / 2
    height = bottom - top
    mid = top + height / 2
    rx = gw / 2 - h
    ry1 = (mid - (top + h)) / 2
    ry2 = ((bottom - h) - mid) / 2
    upper = arc(gw / 2, top + h + ry1, rx, ry1, -open_degrees, -270)
    lower = arc(gw / 2, mid + ry2, rx, ry2, -90, 180 - open_degrees)
    return stroke(upper + lower, w)


def cap_S(w, H, X, k=1.0):
    gw = k * (0.66 * H)
    return gw, _s_shape(w, 0, H, gw)


def low_e(w, H, X, k=1.0):
    gw, h = k * (0.66 * X + w * 0.3), w / 2
    cy = H - X / 2
    rx, ry = gw / 2 - h, X / 2 - h
    bar = [(h, cy), (gw / 2 + rx, cy)]
    bowl = arc(gw / 2, cy, rx, ry, 0, -318)
    return gw, stroke(bar, w) + stroke(bowl, w)


def low_s(w, H, X, k=1.0):
    gw = k * (0.62 * X + w * 0.2)
    return gw, _s_shape(w, H - X, H, gw, open_degrees=42)


def low_t(w, H, X, k=1.0):
    gw = k * (0.5 * X + w * 0.4)
    stem_x = gw * 0.42
    return gw, (box(stem_x - w / 2, 0.18 * H, stem_x + w / 2, H)
                + box(0, H - X, gw, H - X + w))


def low_r(w, H, X, k=1.0):
    gw, h = k * (0.44 * X + w * 0.6), w / 2
    r = X * 0.42
    shoulder = arc(h + r, H - X + h + r, r, r, 180, 270) + [(gw, H - X + h)]
    return gw, box(0, H - X, w, H) + stroke(shoulder, w)


def low_a(w, H, X, k=1.0):
    gw, h = k * (0.7 * X + w * 0.5), w / 2
    bowl_w = gw - w * 0.5
    bowl = arc(bowl_w / 2, H - X / 2, bowl_w / 2 - h, X / 2 - h, 0, 360)[:-1]
    return gw, stroke(bowl, w, closed=True) + box(gw - w, H - X, gw, H)


def low_l(w, H, X, k=1.0):
    return w, box(0, 0, w, H)


def low_i(w, H, X, k=1.0):
    return w, box(0, H - X, w, H) + box(0, 0.02 * H, w, 0.02 * H + w * 1.1)


def low_b(w, H, X, k=1.0):
    gw, h = k * (0.72 * X + w * 0.6), w / 2
    bowl_left = w * 0.5
    bowl = arc((bowl_left + gw) / 2, H - X / 2, (gw - bowl_left) / 2 - h, X / 2 - h, 0, 360)[:-1]
    return gw, box(0, 0, w, H) + stroke(bowl, w, closed=True)


def low_o(w, H, X, k=1.0):
    gw, h = k * (0.74 * X + w * 0.4), w / 2
    return gw, stroke(arc(gw / 2, H - X / 2, gw / 2 - h, X / 2 - h, 0, 360)[:-1], w, closed=True)


CAPS = {"O": cap_O, "R": cap_R, "V": cap_V, "A": cap_A, "N": cap_N, "E": cap_E, "B": cap_B, "U": cap_U,
        "M": cap_M, "L": cap_L, "I": cap_I, "T": cap_T, "H": cap_H, "S": cap_S}
LOWER = {"e": low_e, "s": low_s, "t": low_t, "r": low_r, "a": low_a, "l": low_l, "i": low_i, "b": low_b,
         "o": low_o}


def set_line(text, w, H, X, total_width, word_space, k=1.0):
    """Lays out letters so that the line fills total_width exactly; returns polygon groups."""
    glyphs = []
    for ch in text:
        if ch == " ":
            glyphs.append(None)
        else:
            glyphs.append((CAPS.get(ch) or LOWER[ch])(w, H, X, k))

    # A space is an empty letter of its own width, so a word gap is the space plus
    # the tracking on both sides of it.
    widths = sum(g[0] if g is not None else word_space for g in glyphs)
    tracking = (total_width - widths) / (len(glyphs) - 1)

    groups, x = [], 0.0
    for g in glyphs:
        if g is None:
            x += word_space + tracking
            continue
        advance, polygons = g
        groups.append([[(px + x, py) for px, py in poly] for poly in polygons])
        x += advance + tracking
    return groups


# --- Output ------------------------------------------------------------------


def fmt(v, decimals):
    s = f"{v:.{decimals}f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def path_data(polygons, decimals):
    parts = []
    for poly in polygons:
        pts = [f"{fmt(x, decimals)} {fmt(y, decimals)}" for x, y in poly]
        parts.append("M" + pts[0] + "L" + "L".join(pts[1:]) + "Z")
    return "".join(parts)


def fit(groups, x0, y0, x1, y1):
    """Maps the lettering's outline bounds exactly onto the given box (stroke ends and
    mitred tips may overshoot the letters' nominal frame by a little)."""
    xs = [x for g in groups for poly in g for x, _ in poly]
    ys = [y for g in groups for poly in g for _, y in poly]
    sx = (x1 - x0) / (max(xs) - min(xs))
    sy = (y1 - y0) / (max(ys) - min(ys))
    return [[[(x0 + (x - min(xs)) * sx, y0 + (y - min(ys)) * sy) for x, y in poly] for poly in g] for g in groups]


def write_svg(path, width, height, groups):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
             f'viewBox="0 0 {width} {height}">']
    for polygons in groups:
        lines.append(f'  <path fill="{FILL}" d="{path_data(polygons, 3)}"/>')
    lines.append("</svg>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


def write_wordmark(path, groups):
    data = "".join(path_data(polygons, 1) for polygons in groups)
    chunks = [data[i:i + 100] for i in range(0, len(data), 100)]
    body = "\n".join(f'    "{c}"' for c in chunks)
    text = ("#pragma once\n\n"
            "// The product name as outlined lettering, in SVG path syntax. Generated by\n"
            "// resources/lettering.py; edit the letters there, not here.\n"
            "namespace sibilo\n{\n"
            f"inline constexpr const char* wordmarkOutline =\n{body};\n"
            "} // namespace sibilo\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def band_emblem(H, count=5):
    """Five bars of a band bank, rising and falling like a spectrum."""
    heights = [0.45, 0.8, 1.0, 0.65, 0.35]
    bar = 0.14 * H
    return [(bar, box(0, H - level * H, bar, H)) for level in heights[:count]]


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

    maker_w, maker_h = 293.95374, 31.29931
    maker = set_line("ORVANE BRUMELITH", 0.11 * maker_h, maker_h, 0, maker_w, 0.3 * maker_h, k=0.62)
    maker = fit(maker, 0.0, 0.0, maker_w, maker_h)
    write_svg(os.path.join(root, "resources", "orvane-brumelith.svg"), "293.95374", "31.29931", maker)

    label_w, label_h = 476.684, 40.05469
    emblem = band_emblem(label_h)
    # The emblem's bars sit closer together than the letters: place them as one unit.
    bars = []
    x = 0.0
    for advance, polygons in emblem:
        bars.append([[(px + x, py) for px, py in poly] for poly in polygons])
        x += advance + 0.1 * label_h
    emblem_width = x - 0.1 * label_h
    letters = set_line("VESTRAL LABS", 0.12 * label_h, label_h, 0, label_w - emblem_width - 0.55 * label_h,
                       0.6 * label_h)
    shift = emblem_width + 0.55 * label_h
    letters = [[[(px + shift, py) for px, py in poly] for poly in group] for group in letters]
    write_svg(os.path.join(root, "resources", "vestral-labs.svg"), "476.684", "40.05469",
              fit(bars + letters, 0.0, 0.0, label_w, label_h))

    word_h = 84.0
    word = set_line("Vestral Sibilo", 0.15 * word_h, word_h, 0.6 * word_h, 696.0, 0.32 * word_h)
    word = fit(word, 0.0, 1.9, 696.0, 85.8)
    write_wordmark(os.path.join(root, "source", "editor", "about", "WordmarkOutline.h"), word)


if __name__ == "__main__":
    main()
