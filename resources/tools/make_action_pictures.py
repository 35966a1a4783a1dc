#!/usr/bin/env python3
"""Draws the action and wizard step pictures of the ink maintenance items.

The option dialog shows, for an action item, the picture "Img_" + the item's name without "Ink_";
the head and ink-box change wizards show key + step number ("ChangeheadB7"). Every picture is a
350 x 240 SVG drawing in the flat style of the item pictures (dark outline, light blue fill, blue
accent), composed here from a few shared parts: a printer seen from the side, the print head in
its holder, the ink box, arrows, a step number and a mechanism tag drawn with strokes (no fonts,
no text to translate).

    make_action_pictures.py           writes resources/pictures/actions/*.svg and actions.qrc
    make_action_pictures.py --check   fails when the files differ from what it would write

The build uses the SVG files; run this after changing a drawing and commit both. Python 3
standard library only.
"""

import math
import sys
from pathlib import Path

PICTURES = Path(__file__).resolve().parent.parent / "pictures"
FOLDER = "actions"

INK = "#2d3e50"     # outlines
ACCENT = "#2b7bd6"  # what the step is about: arrows, ink, highlights
LIGHT = "#d6e6f8"   # fills
WHITE = "#fff"
CARD = "#f3f7fc"    # the picture's background

WIDTH, HEIGHT = 350, 240


# --- SVG writing -----------------------------------------------------------------------------

def num(value):
    value = round(value, 1)
    if value == int(value):
        return str(int(value))
    return str(value)


def el(tag, **attrs):
    parts = []
    for key, value in attrs.items():
        key = key.replace("_", "-")
        parts.append(f'{key}="{num(value) if isinstance(value, (int, float)) else value}"')
    return f"<{tag} {' '.join(parts)}/>"


def group(children, **attrs):
    attrs_text = " ".join(f'{k.replace("_", "-")}="{v}"' for k, v in attrs.items())
    return [f"<g {attrs_text}>"] + ["  " + child for child in children] + ["</g>"]


def rotated(children, angle, cx, cy):
    return group(children, transform=f"rotate({num(angle)} {num(cx)} {num(cy)})") if angle else children


def moved(children, dx, dy):
    return group(children, transform=f"translate({num(dx)} {num(dy)})") if dx or dy else children


def document(children):
    head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
            f'viewBox="0 0 {WIDTH} {HEIGHT}" fill="none" stroke="{INK}" stroke-width="4" '
            f'stroke-linecap="round" stroke-linejoin="round">')
    body = [el("rect", width=WIDTH, height=HEIGHT, rx=16, fill=CARD, stroke="none")] + children
    return "\n".join([head] + ["  " + line for line in body] + ["</svg>"]) + "\n"


# --- Stroke glyphs for step numbers and mechanism codes (10 x 16 units) ----------------------

GLYPHS = {
    "0": "M5 0C1.5 0 0 3 0 8s1.5 8 5 8 5-3 5-8-1.5-8-5-8z",
    "1": "M1.5 3.5L5.5 0V16M1.5 16h8",
    "2": "M.5 3.5C1 1.2 2.8 0 5 0c2.8 0 4.5 1.8 4.5 4.3 0 4.2-9 6.5-9 11.7h9",
    "3": "M.5.5h9l-5 6c3 0 5 1.8 5 4.6S7.5 16 4.8 16C2.8 16 1.2 15 .3 13.5",
    "4": "M7 16V0L0 11h10",
    "5": "M9 0H1.5L.8 7c1-.8 2.3-1.2 3.8-1.2 2.8 0 4.9 2.1 4.9 5S7.4 16 4.6 16C2.7 16 1.2 15 .3 13.6",
    "6": "M8.5.8C7.6.3 6.6 0 5.6 0 2.3 0 .3 3.2.3 8.8v1.9M.3 10.8c0-3 2-5 4.7-5s4.7 2 4.7 5-2 5.2-4.7 "
         "5.2S.3 13.8.3 10.8z",
    "7": "M0 0h10L4 16",
    "8": "M5 7.2C2.8 7.2 1 5.7 1 3.6S2.8 0 5 0s4 1.5 4 3.6S7.2 7.2 5 7.2zm0 0c2.8 0 5 1.9 5 4.4S7.8 16 5 "
         "16 0 14.1 0 11.6s2.2-4.4 5-4.4z",
    "9": "M1.5 15.2c.9.5 1.9.8 2.9.8 3.3 0 5.3-3.2 5.3-8.8V5.3M9.7 5.2c0 3-2 5-4.7 5S.3 8.2.3 5.2 2.3 0 5 "
         "0s4.7 2.2 4.7 5.2z",
    "A": "M0 16L5 0l5 16M1.8 10.5h6.4",
    "B": "M1 0v16M1 0h4.2C7.4 0 9 1.6 9 3.8S7.4 7.5 5.2 7.5H1m0 0h4.8c2.3 0 4.2 1.9 4.2 4.2S8.1 16 5.8 16H1",
    "C": "M9.8 3C8.9 1.2 7.2 0 5.3 0 2.4 0 .2 3.6.2 8s2.2 8 5.1 8c1.9 0 3.6-1.2 4.5-3",
    "D": "M1 0v16h3.5C7.6 16 10 12.4 10 8S7.6 0 4.5 0H1z",
    "E": "M9.5 0H1v16h8.5M1 7.8h7",
    "Q": "M5 0C1.5 0 0 3 0 8s1.5 8 5 8 5-3 5-8-1.5-8-5-8zM6.2 11.5l3.8 5",
    "V": "M0 0l5 16 5-16",
    "-": "M2 9h6",
}
GLYPH_ADVANCE = 14  # units from one glyph to the next


def text_width(text, height):
    return (len(text) * GLYPH_ADVANCE - 4) * height / 16


def glyphs(text, x, y, height, colour, width):
    """`text` drawn with strokes, its top left corner at x, y."""
    scale = height / 16
    paths = [el("path", d=GLYPHS[ch], transform=f"translate({i * GLYPH_ADVANCE} 0)") if i else
             el("path", d=GLYPHS[ch]) for i, ch in enumerate(text)]
    return group(paths, transform=f"translate({num(x)} {num(y)}) scale({scale:.4g})",
                 stroke=colour, stroke_width=f"{width / scale:.3g}")


def step_badge(step):
    """The step number in a blue disc at the top left corner."""
    text = str(step)
    height = 20
    return [el("circle", cx=40, cy=40, r=23, fill=ACCENT, stroke="none")] + \
        glyphs(text, 40 - text_width(text, height) / 2, 30, height, WHITE, 3.4)


def mechanism_tag(code, left, top):
    """The mechanism code ("A100", "C") in a framed tag, for variants of the same action."""
    height = 18
    width = text_width(code, height) + 22
    return [el("rect", x=left, y=top, width=width, height=36, rx=10, fill=WHITE, stroke=ACCENT,
               stroke_width=3)] + glyphs(code, left + 11, top + 9, height, ACCENT, 3)


def badges(step=None, code=None):
    """Step number and mechanism tag in the top left corner, the tag under the number; scenes
    keep that corner free."""
    if step is None:
        return mechanism_tag(code, 16, 16) if code else []
    return step_badge(step) + (mechanism_tag(code, 18, 72) if code else [])


# --- Symbols ---------------------------------------------------------------------------------

def arrow(start, end, control=None, **style):
    """A straight or (with a control point) curved arrow ending in a solid head at `end`."""
    return curve_arrow(start, [(control, end)], **style)


def curve_arrow(start, segments, colour=ACCENT, width=7, head=17):
    """An arrow along straight or quadratic `segments` (control point or None, end point); the
    line stops inside the solid head so that its round cap does not show past the tip."""
    control, (x1, y1) = segments[-1]
    fx, fy = control if control else (segments[-2][1] if len(segments) > 1 else start)
    length = math.hypot(x1 - fx, y1 - fy)
    ux, uy = (x1 - fx) / length, (y1 - fy) / length
    nx, ny = -uy, ux
    bx, by = x1 - ux * head, y1 - uy * head
    ends = [end for _, end in segments[:-1]] + [(x1 - ux * head * 0.7, y1 - uy * head * 0.7)]
    d = f"M{num(start[0])} {num(start[1])}"
    for (ctrl, _), (ex, ey) in zip(segments, ends):
        d += f"Q{num(ctrl[0])} {num(ctrl[1])} {num(ex)} {num(ey)}" if ctrl else f"L{num(ex)} {num(ey)}"
    spread = head * 0.62
    tip = (f"M{num(x1)} {num(y1)}L{num(bx + nx * spread)} {num(by + ny * spread)}"
           f"L{num(bx - nx * spread)} {num(by - ny * spread)}z")
    return [el("path", d=d, stroke=colour, stroke_width=width),
            el("path", d=tip, fill=colour, stroke=colour, stroke_width=2)]


def arc_arrow(cx, cy, radius, start_deg, end_deg, **style):
    """An arrow along a circle around cx, cy (angles counter-clockwise from three o'clock), drawn
    as quadratic pieces of at most 45 degrees."""
    def point(deg, reach=radius):
        return cx + reach * math.cos(math.radians(deg)), cy - reach * math.sin(math.radians(deg))
    pieces = max(1, math.ceil(abs(end_deg - start_deg) / 45))
    step = (end_deg - start_deg) / pieces
    reach = radius / math.cos(math.radians(abs(step) / 2))
    segments = [(point(start_deg + (i + .5) * step, reach), point(start_deg + (i + 1) * step))
                for i in range(pieces)]
    return curve_arrow(point(start_deg), segments, **style)


def sparkle(x, y, r, colour=ACCENT):
    k = r * 0.18
    d = (f"M{num(x)} {num(y - r)}Q{num(x + k)} {num(y - k)} {num(x + r)} {num(y)}"
         f"Q{num(x + k)} {num(y + k)} {num(x)} {num(y + r)}Q{num(x - k)} {num(y + k)} {num(x - r)} {num(y)}"
         f"Q{num(x - k)} {num(y - k)} {num(x)} {num(y - r)}z")
    return [el("path", d=d, fill=colour, stroke="none")]


def drop(cx, cy, r, fill=ACCENT, stroke="none", width=3):
    """An ink drop whose round part is centred on cx, cy."""
    d = (f"M{num(cx)} {num(cy - 2.3 * r)}C{num(cx - .5 * r)} {num(cy - 1.5 * r)} {num(cx - r)} "
         f"{num(cy - .7 * r)} {num(cx - r)} {num(cy)}A{num(r)} {num(r)} 0 0 0 {num(cx + r)} {num(cy)}"
         f"C{num(cx + r)} {num(cy - .7 * r)} {num(cx + .5 * r)} {num(cy - 1.5 * r)} {num(cx)} {num(cy - 2.3 * r)}z")
    return [el("path", d=d, fill=fill, stroke=stroke, stroke_width=width)]


def check_badge(cx, cy, r):
    d = (f"M{num(cx - .45 * r)} {num(cy + .02 * r)}l{num(.3 * r)} {num(.3 * r)}"
         f"l{num(.58 * r)} {num(-.62 * r)}")
    return [el("circle", cx=cx, cy=cy, r=r, fill=ACCENT, stroke=WHITE, stroke_width=4),
            el("path", d=d, stroke=WHITE, stroke_width=max(4, r * .2))]


def ok_button(cx, cy):
    """The OK button the user presses to start the ink filling: a key with a tick and press marks."""
    return [el("rect", x=cx - 42, y=cy - 24, width=84, height=48, rx=12, fill=WHITE),
            el("path", d=f"M{num(cx - 16)} {num(cy)}l10 10 22-21", stroke=ACCENT, stroke_width=7),
            el("path", d=f"M{num(cx - 52)} {num(cy - 34)}l-9-9M{num(cx)} {num(cy - 36)}v-12"
                         f"M{num(cx + 52)} {num(cy - 34)}l9-9", stroke=ACCENT, stroke_width=4)]


# --- Parts -----------------------------------------------------------------------------------

def print_head(cx, top, w, h, new=False, holes=True):
    """The print head: a block with a label, the nozzle plate below it."""
    parts = [el("rect", x=cx - w / 2, y=top, width=w, height=h, rx=h * .14, fill=LIGHT),
             el("rect", x=cx - w * .3, y=top + h * .24, width=w * .6, height=h * .3, rx=3, fill=WHITE,
                stroke_width=3),
             el("path", d=f"M{num(cx - w * .32)} {num(top + h)}L{num(cx - w * .22)} {num(top + h * 1.24)}"
                          f"H{num(cx + w * .22)}L{num(cx + w * .32)} {num(top + h)}", fill=WHITE)]
    if holes:
        for i in range(4):
            parts.append(el("circle", cx=cx - w * .12 + i * w * .08, cy=top + h * 1.13, r=max(1.6, w * .018),
                            fill=ACCENT, stroke="none"))
    if new:
        parts += sparkle(cx + w * .5 + 16, top + 4, 12) + sparkle(cx + w * .5 + 4, top - 20, 7)
    return parts


def ink_box(cx, top, w, h, new=False):
    """The ink box: a tall box with a cap and a drop on it."""
    parts = [el("rect", x=cx - w * .22, y=top - h * .08, width=w * .44, height=h * .12, rx=3, fill=WHITE,
                stroke_width=3),
             el("rect", x=cx - w / 2, y=top, width=w, height=h, rx=w * .16, fill=LIGHT)]
    parts += drop(cx, top + h * .6, w * .2)
    if new:
        parts += sparkle(cx + w * .5 + 14, top + 6, 11) + sparkle(cx + w * .5 + 4, top - 16, 6)
    return parts


# The printer seen from the side, its front at the left: the top cover over the opening is
# hinged at the back (right) and swings up and over to the back.
HINGE = (260, 145)
HEAD_X = 216      # where the head sits in the opening
BOX_X = 166       # where the ink box sits in the opening
SEAT = 160        # bottom of the parts in the opening
OPEN = 100        # degrees the cover turns when it is open


def printer(cover=0, inside=(), head=True, box=True, mark=None):
    """The printer with its cover turned up by `cover` degrees; `inside` is drawn in the opening,
    `mark` ("head" or "box") frames that part."""
    parts = [
        el("path", d="M72 170H50l-8 16h30", fill=WHITE, stroke_width=3),           # paper out at the front
        el("rect", x=86, y=205, width=28, height=8, rx=2, fill=INK, stroke="none"),
        el("rect", x=246, y=205, width=28, height=8, rx=2, fill=INK, stroke="none"),
        el("rect", x=70, y=150, width=220, height=56, rx=10, fill=LIGHT),
        el("path", d="M130 186h140", stroke_width=3),
        el("circle", cx=92, cy=166, r=5, fill=ACCENT, stroke="none"),
    ]
    if cover:
        parts.append(el("rect", x=146, y=147, width=112, height=15, rx=3, fill=WHITE))
        if head:
            parts += print_head(HEAD_X, SEAT - 42, 50, 34, holes=False)
        if box:
            parts += ink_box(BOX_X, SEAT - 44, 30, 44)
        if mark:
            x, w = (HEAD_X - 31, 62) if mark == "head" else (BOX_X - 23, 46)
            parts.append(el("rect", x=x, y=SEAT - 58, width=w, height=64, rx=8, stroke=ACCENT, stroke_width=3,
                            stroke_dasharray="7 7"))
        parts += list(inside)
    lid = [el("rect", x=142, y=138, width=124, height=14, rx=5, fill=WHITE),
           el("circle", cx=HINGE[0], cy=HINGE[1], r=3, fill=INK, stroke="none")]
    parts += rotated(lid, cover, *HINGE)
    return parts


def cover_arrow(opening, start=166, end=98):
    """The curved arrow beside the cover's free end: up and over when opening, down when closing."""
    a, b = (start, end) if opening else (end, start)
    return arc_arrow(*HINGE, 126, a, b)


# The head in its holder on the carriage rail, seen close up.
HOLDER_TOP = 160
CLOSE_X = 175
CLOSE_TOP = 96
CLOSE_W, CLOSE_H = 96, 70


def rail():
    return [el("rect", x=34, y=196, width=282, height=14, rx=7, fill=WHITE),
            el("rect", x=26, y=186, width=14, height=34, rx=4, fill=LIGHT),
            el("rect", x=310, y=186, width=14, height=34, rx=4, fill=LIGHT)]


def holder():
    return [el("rect", x=112, y=HOLDER_TOP, width=126, height=50, rx=8, fill=LIGHT),
            el("path", d=f"M126 {HOLDER_TOP + 14}h98", stroke_width=3)]


LID_HINGE = (240, CLOSE_TOP - 9)     # the lid of mechanisms A, C and D, on a post at the right
FLIP_HINGE = (110, CLOSE_TOP - 7)    # the flip cover of mechanism B, on a post at the left


def closeup(head=(), over=(), post=None):
    """Rail and holder with `head` sitting in it (drawn between the rail and the holder's front);
    `post` ("right" or "left") is the holder's post that carries the lid or the flip cover."""
    posts = []
    if post:
        x = LID_HINGE[0] - 8 if post == "right" else FLIP_HINGE[0] - 8
        posts.append(el("rect", x=x, y=CLOSE_TOP - 18, width=16, height=HOLDER_TOP - CLOSE_TOP + 28, rx=4,
                        fill=LIGHT))
    return rail() + posts + list(head) + holder() + list(over)


def head_in_holder(dx=0, dy=0, tilt=0, new=False):
    head = print_head(CLOSE_X, CLOSE_TOP, CLOSE_W, CLOSE_H, new=new)
    return rotated(moved(head, dx, dy), tilt, CLOSE_X + dx, CLOSE_TOP + CLOSE_H + dy)


def head_lid(angle=0):
    """The lid over the head (mechanisms A, C, D), hinged at its right end."""
    x, y = LID_HINGE
    lid = [el("rect", x=118, y=y - 7, width=x + 6 - 118, height=14, rx=5, fill=WHITE),
           el("circle", cx=x, cy=y, r=3, fill=INK, stroke="none")]
    return rotated(lid, angle, x, y)


def flip_cover(angle=0):
    """The flip cover over the head's left half (mechanism B), hinged at its left end."""
    x, y = FLIP_HINGE
    cover = [el("rect", x=x - 6, y=y - 7, width=72, height=14, rx=5, fill=WHITE),
             el("circle", cx=x, cy=y, r=3, fill=INK, stroke="none")]
    return rotated(cover, -angle, x, y)


def valve(lift=0):
    """The transparent check valve, `lift` above the port in the head's top it stands in."""
    top = CLOSE_TOP - 52 - lift
    return [el("rect", x=CLOSE_X - 9, y=CLOSE_TOP - 8, width=18, height=10, rx=2, fill=WHITE, stroke_width=3),
            el("rect", x=CLOSE_X - 11, y=top, width=22, height=46, rx=8, fill=WHITE, fill_opacity=.55,
               stroke=ACCENT, stroke_width=3),
            el("path", d=f"M{CLOSE_X - 4} {top + 8}v28", stroke=ACCENT, stroke_width=3, stroke_opacity=.6),
            el("rect", x=CLOSE_X - 15, y=top - 6, width=30, height=10, rx=4, fill=LIGHT, stroke_width=3)]


LIFTED_TOP = 50  # the head held up out of its holder


def lifted_head():
    return print_head(CLOSE_X, LIFTED_TOP, CLOSE_W, CLOSE_H)


def peeling_tape():
    """The protective strip under the nozzle plate of the lifted head, half peeled off."""
    y = LIFTED_TOP + CLOSE_H * 1.24
    d = (f"M146 {num(y - 3)}H184Q214 {num(y - 2)} 228 {num(y + 30)}L218 {num(y + 35)}"
         f"Q206 {num(y + 8)} 184 {num(y + 5)}H146z")
    return [el("path", d=d, fill=ACCENT, fill_opacity=.35, stroke=ACCENT, stroke_width=3)]


def package():
    """The open box a new head comes in."""
    return [el("path", d="M115 150l-26-18M235 150l26-18", stroke_width=4),
            el("path", d="M115 150L89 132h42l10 18M235 150l26-18h-42l-10 18", fill=LIGHT, stroke_width=3),
            el("rect", x=115, y=150, width=120, height=62, rx=4, fill=WHITE),
            el("path", d="M135 172h80", stroke_width=3)]


def ink_core(cx, top):
    """The ink core that sits inside the head of the basic print head."""
    return [el("rect", x=cx - 16, y=top, width=32, height=66, rx=12, fill=ACCENT, stroke=INK),
            el("path", d=f"M{num(cx - 6)} {num(top + 12)}v36", stroke=WHITE, stroke_width=4)]


def head_with_opening(cx=175, top=112):
    """The basic print head, close up, with the opening its ink core goes into."""
    return print_head(cx, top, 110, 74) + \
        [el("rect", x=cx - 22, y=top - 5, width=44, height=12, rx=4, fill=WHITE, stroke_width=3)]


# --- Wizard steps ----------------------------------------------------------------------------

def open_cover(mark):
    return printer(cover=OPEN, mark=mark) + cover_arrow(opening=True)


def open_cover_for_head():
    return open_cover("head")


def open_cover_for_box():
    return open_cover("box")


def close_cover():
    return printer(cover=40) + arc_arrow(*HINGE, 140, 118, 160)


def box_out():
    return printer(cover=OPEN, box=False, inside=ink_box(BOX_X, 42, 30, 44) + arrow((124, 142), (124, 56)))


def box_in():
    return printer(cover=OPEN, box=False,
                   inside=ink_box(BOX_X, 58, 30, 44, new=True) + arrow((124, 56), (124, 142)))


def box_confirmed():
    return printer(cover=OPEN, mark="box", inside=check_badge(120, 92, 22))


def head_out():
    return printer(cover=OPEN, head=False,
                   inside=print_head(HEAD_X, 44, 50, 34, holes=False) + arrow((HEAD_X, 150), (HEAD_X, 100)))


def head_in():
    return printer(cover=OPEN, head=False,
                   inside=print_head(HEAD_X, 44, 50, 34, new=True, holes=False) +
                   arrow((HEAD_X, 98), (HEAD_X, 150)))


def finished():
    return printer() + check_badge(180, 92, 34)


def core_out():
    return head_with_opening() + ink_core(175, 30) + arrow((236, 106), (236, 34))


def core_in():
    return head_with_opening() + ink_core(175, 34) + sparkle(214, 34, 12) + sparkle(224, 60, 7) + \
        arrow((114, 34), (114, 106))


def open_head_lid():
    return closeup(head=head_in_holder(), over=head_lid(34) + arc_arrow(*LID_HINGE, 136, 172, 150), post="right")


def peel_tape():
    return lifted_head() + peeling_tape() + arrow((250, 140), (296, 204))


def head_placed_lid_closing():
    return closeup(head=head_in_holder(), over=head_lid(28) + arc_arrow(*LID_HINGE, 136, 146, 170),
                   post="right")


def fill_ink():
    """Fit the ink box, then OK starts filling: box going in, the OK key, ink on its way."""
    slot = [el("path", d="M78 212V150h64v62", fill=WHITE), el("path", d="M78 212h64", stroke_width=4)]
    return slot + ink_box(110, 104, 46, 78, new=True) + arrow((180, 66), (180, 150)) + \
        ok_button(262, 108) + drop(234, 196, 8) + drop(262, 204, 8) + drop(290, 196, 8)


def valve_up():
    return closeup(head=head_in_holder(), over=flip_cover() + valve(lift=34) + arrow((222, 84), (222, 24)),
                   post="left")


def flip_and_lift():
    return closeup(head=head_in_holder(),
                   over=flip_cover(80) + arc_arrow(*FLIP_HINGE, 84, 12, 66) + arrow((244, 128), (300, 72)),
                   post="left")


# While the old head goes out and the new one goes in, the flip cover stays open.
def flip_cover_open(head, over):
    return closeup(head=head, over=flip_cover(80) + over, post="left")


def old_head_tilted():
    return flip_cover_open(head_in_holder(dy=-18, tilt=-16), arc_arrow(CLOSE_X, 150, 92, 20, 62))


def old_head_up():
    return flip_cover_open(head_in_holder(dy=-66), arrow((262, 150), (262, 54)))


def old_head_aside():
    return flip_cover_open(head_in_holder(dx=96, dy=-84), arrow((146, 62), (206, 62)))


def new_head_unpacked():
    return package() + print_head(175, 34, 84, 60, new=True) + arrow((284, 176), (284, 80))


def new_head_above():
    return flip_cover_open(head_in_holder(dx=56, dy=-82, tilt=14, new=True),
                           arrow((164, 40), (180, 146), control=(146, 110)))


def new_head_seating():
    return flip_cover_open(head_in_holder(dy=-10, tilt=-14), arc_arrow(CLOSE_X, 150, 92, 62, 18))


def flip_cover_closing():
    return closeup(head=head_in_holder(), over=flip_cover(40) + arc_arrow(*FLIP_HINGE, 88, 62, 14),
                   post="left")


def valve_down():
    return closeup(head=head_in_holder(),
                   over=flip_cover() + valve(lift=14) + arrow((222, 30), (222, 96)) + check_badge(290, 76, 24),
                   post="left")


# The step pictures: step n of a wizard shows its n-th scene.
BASIC_HEAD = [head_out, core_out, core_in, head_in, finished]
HEAD_WITH_LID = [open_cover_for_head, open_head_lid, peel_tape, head_placed_lid_closing, fill_ink]
HEAD_WITH_VALVE = [valve_up, flip_and_lift, old_head_tilted, old_head_up, old_head_aside,
                   new_head_unpacked, new_head_above, new_head_seating, flip_cover_closing, valve_down]
INK_BOX = [open_cover_for_box, box_out, box_in, box_confirmed, close_cover]

WIZARDS = {
    # key: (mechanism shown in the tag, scenes)
    "Changehead": ("", BASIC_HEAD),
    "ChangeheadA": ("A", HEAD_WITH_LID[:4]),
    "ChangeheadB": ("B", HEAD_WITH_VALVE),
    "ChangeheadC": ("C", HEAD_WITH_LID[:3]),
    "ChangeheadD": ("D", HEAD_WITH_LID),
    "Changebox": ("", INK_BOX),
    "ChangeboxC": ("C", INK_BOX),
    "ChangeboxA": ("A", [fill_ink]),
    "ChangeboxB": ("B", [fill_ink]),
    "ChangeboxD": ("D", [fill_ink]),
}


# --- Action pictures -------------------------------------------------------------------------

def cap_station():
    return [el("path", d="M110 188v18h110v-18", fill=WHITE), el("path", d="M96 188h138", stroke_width=4)]


def clean():
    return print_head(165, 44, 100, 72) + cap_station() + drop(150, 162, 7) + drop(180, 172, 7) + \
        sparkle(262, 74, 20) + sparkle(290, 126, 11) + sparkle(248, 160, 8)


def deep_clean():
    drops = []
    for x in (140, 165, 190):
        drops += drop(x, 156, 6) + drop(x, 178, 6)
    return print_head(165, 40, 100, 72) + cap_station() + drops + \
        arc_arrow(284, 112, 40, 150, -60) + arc_arrow(284, 112, 40, -30, -240) + sparkle(72, 96, 14)


def bearing_clean():
    carriage = [el("rect", x=120, y=112, width=80, height=52, rx=8, fill=LIGHT),
                el("path", d="M134 128h52", stroke_width=3)]
    cloth = [el("path", d="M236 116c10-6 22 6 34 0s18-2 22 4l-6 46c-8-4-16 4-28-2s-20 2-28-2z",
                fill=ACCENT, fill_opacity=.35, stroke=ACCENT, stroke_width=3)]
    rod = [el("rect", x=34, y=142, width=282, height=14, rx=7, fill=WHITE),
           el("rect", x=26, y=128, width=14, height=40, rx=4, fill=LIGHT),
           el("rect", x=310, y=128, width=14, height=40, rx=4, fill=LIGHT)]
    return rod + carriage + cloth + arrow((160, 196), (60, 196)) + arrow((160, 196), (290, 196)) + \
        sparkle(250, 92, 12) + sparkle(292, 102, 8)


def check_pattern(x, y, broken):
    """Staircase rows of short nozzle lines, as a nozzle check prints them."""
    d = []
    for row in range(4):
        for i in range(7):
            if broken and row == 2 and i == 4:
                continue
            lx = x + i * 13 + (row % 2) * 6
            d.append(f"M{num(lx)} {num(y + row * 26)}v16")
    return [el("path", d="".join(d), stroke_width=3)]


def hole_check(code=""):
    sheet = [el("path", d="M100 58h118l14 14v150H100z", fill=WHITE),
             el("path", d="M218 58v14h14", stroke_width=3)]
    lens = [el("path", d="M277 186l34 34", stroke_width=10),
            el("circle", cx=250, cy=158, r=40, fill=WHITE, stroke=ACCENT, stroke_width=6),
            el("path", d="M236 138v14M250 138v14M264 138v14M236 166v14M264 166v14", stroke=ACCENT,
               stroke_width=5)]
    return sheet + check_pattern(116, 84, broken=True) + lens + badges(code=code)


def change_head(code=""):
    return printer(cover=OPEN, head=False, inside=print_head(HEAD_X, 50, 50, 34, holes=False) +
                   arc_arrow(142, 66, 28, 60, 330)) + badges(code=code)


def change_box(code=""):
    return printer(cover=OPEN, box=False,
                   inside=ink_box(BOX_X, 54, 30, 44) + arrow((112, 146), (112, 56)) +
                   arrow((136, 56), (136, 146))) + badges(code=code)


def page_counter():
    pages = [el("rect", x=x, y=y, width=92, height=120, rx=4, fill=WHITE)
             for x, y in ((60, 98), (48, 86), (36, 74))]
    pages.append(el("path", d="M52 104h52M52 122h60M52 140h44", stroke_width=3))
    display = [el("rect", x=150, y=34, width=160, height=60, rx=10, fill=INK)] + \
        glyphs("2048", 230 - text_width("2048", 28) / 2, 50, 28, WHITE, 4.4)
    inks = []
    for i, fill in enumerate((INK, ACCENT, "#7fb1ea", LIGHT)):
        inks += drop(176 + i * 36, 176, 12, fill=fill, stroke=INK)
    return pages + display + inks


def clock():
    ticks = []
    for hour in range(12):
        a = math.radians(hour * 30)
        inner = 54 if hour % 3 else 48
        ticks.append(f"M{num(150 + inner * math.sin(a))} {num(124 - inner * math.cos(a))}"
                     f"L{num(150 + 62 * math.sin(a))} {num(124 - 62 * math.cos(a))}")
    return [el("circle", cx=150, cy=124, r=76, fill=WHITE),
            el("path", d="".join(ticks), stroke_width=3),
            el("path", d="M150 124V82M150 124l30 18", stroke_width=6),
            el("circle", cx=150, cy=124, r=6, fill=ACCENT, stroke="none"),
            el("rect", x=136, y=30, width=28, height=14, rx=3, fill=LIGHT)] + \
        drop(270, 170, 20) + arc_arrow(150, 124, 100, 70, 20)


def alignment():
    blocks = []
    for i, offset in enumerate((-8, -4, 0, 4, 8)):
        x = 40 + i * 58
        d = "".join(f"M{num(x + k * 10)} 70v30M{num(x + k * 10 + offset)} 100v30" for k in range(4))
        blocks.append(el("path", d=d, stroke=ACCENT if offset == 0 else INK, stroke_width=3))
    sheet = el("rect", x=26, y=44, width=298, height=112, rx=4, fill=WHITE)
    frame = el("rect", x=150, y=58, width=54, height=84, rx=8, stroke=ACCENT, stroke_width=3,
               stroke_dasharray="7 7")
    slider = [el("path", d="M40 190h270", stroke_width=6),
              el("rect", x=165, y=172, width=24, height=36, rx=6, fill=ACCENT)]
    return [sheet] + blocks + [frame] + slider


ACTIONS = {
    "Img_Clean": clean,
    "Img_Deepclean": deep_clean,
    "Img_Bearing_Clean": bearing_clean,
    "Img_Holecheck": hole_check,
    "Img_HolecheckA100": lambda: hole_check("A100"),
    "Img_HolecheckA100_2": lambda: hole_check("A100-2"),
    "Img_HolecheckA120": lambda: hole_check("A120"),
    "Img_HolecheckA200": lambda: hole_check("A200"),
    "Img_HolecheckA500": lambda: hole_check("A500"),
    "Img_HolecheckA600": lambda: hole_check("A600"),
    "Img_HolecheckA700": lambda: hole_check("A700"),
    "Img_HolecheckQV": lambda: hole_check("QV"),
    "Img_Changehead": change_head,
    "Img_ChangeheadA": lambda: change_head("A"),
    "Img_ChangeheadB": lambda: change_head("B"),
    "Img_ChangeheadC": lambda: change_head("C"),
    "Img_ChangeheadD": lambda: change_head("D"),
    "Img_Changebox": change_box,
    "Img_ChangeboxA": lambda: change_box("A"),
    "Img_ChangeboxB": lambda: change_box("B"),
    "Img_ChangeboxC": lambda: change_box("C"),
    "Img_ChangeboxD": lambda: change_box("D"),
    "Img_ChangeboxE": lambda: change_box("E"),
    "Img_Inquiry2": page_counter,
    "Img_Timer": clock,
    "Img_Adjust": alignment,
}


# --- Output ----------------------------------------------------------------------------------

def all_pictures():
    pictures = {name: document(draw()) for name, draw in ACTIONS.items()}
    for key, (code, scenes) in WIZARDS.items():
        for step, scene in enumerate(scenes, start=1):
            pictures[f"{key}{step}"] = document(scene() + badges(step=step, code=code))
    return pictures


def resource_file(names):
    lines = ["<!DOCTYPE RCC>", '<RCC version="1.0">', '  <qresource prefix="/pictures">']
    lines += [f"    <file>{FOLDER}/{name}.svg</file>" for name in sorted(names)]
    lines += ["  </qresource>", "</RCC>"]
    return "\n".join(lines) + "\n"


def main(argv):
    check = "--check" in argv[1:]
    pictures = all_pictures()
    wanted = {PICTURES / FOLDER / f"{name}.svg": text for name, text in pictures.items()}
    wanted[PICTURES / f"{FOLDER}.qrc"] = resource_file(pictures)
    stale = sorted(p for p in (PICTURES / FOLDER).glob("*.svg") if p not in wanted)
    if check:
        differing = [p for p, text in wanted.items() if not p.exists() or p.read_text(encoding="utf-8") != text]
        for path in differing + stale:
            print(f"out of date: {path}", file=sys.stderr)
        return 1 if differing or stale else 0
    (PICTURES / FOLDER).mkdir(parents=True, exist_ok=True)
    for path in stale:
        path.unlink()
    for path, text in wanted.items():
        path.write_text(text, encoding="utf-8")
    print(f"wrote {len(pictures)} pictures to {PICTURES / FOLDER}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
