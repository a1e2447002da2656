#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the programmer board's connected schematic for Lepton EDA
(programmer-board.sch) from its netlist: one framed area per stage, each
part's pins joined by wires to the rails of their nets, every rail named
with the netlist's net. Rails of the same name in two areas are one net,
as Lepton's netlister joins them. The symbols are embedded, so the file
needs no library.

    python3 docs/board/schematic/make_schematic.py OUT.sch"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import boardnet  # noqa: E402

GRID = 100
RAIL_STEP = 200
PART_STEP = 1000
SHEET_WIDTH = 27000

# The stages of the schematic: the netlist's, then the connectors.
AREAS = [
    ("nano", "The Arduino Nano"),
    ("socket", "The 18-pin socket and the ICSP header"),
]


def text(x, y, value, size=8, visible=1, show=0, angle=0, align=0, colour=9):
    """A text or attribute line; show 1 prints an attribute's value alone."""
    return [f"T {x} {y} {colour} {size} {visible} {show} {angle} {align} 1", value]


def pin(x0, y0, x1, y1, number, label, seq, number_at, show_label):
    """A pin whose free end is (x0, y0); its number printed at number_at,
    its name (E, B, C) beside the body when show_label."""
    nx, ny = number_at
    ly = y1 + (60 if y1 >= y0 else -120)
    return [f"P {x0} {y0} {x1} {y1} 1 0 0", "{",
            *text(nx, ny, f"pinnumber={number}", 6, 1, 1, 0, 1, 5),
            *text(nx, ny, f"pinseq={seq}", 6, 0, 1),
            *text(x1 - 90, ly, f"pinlabel={label}", 6, 1 if show_label else 0, 1, 0, 0, 5),
            *text(nx, ny, "pintype=pas", 6, 0, 1), "}"]


def line(x0, y0, x1, y1, width=0):
    return f"L {x0} {y0} {x1} {y1} 3 {width} 0 0 -1 -1"


def box(x, y, w, h, colour=3, dashed=False):
    dash = "2 50 50" if dashed else "0 -1 -1"
    return f"B {x} {y} {w} {h} {colour} 0 0 {dash} 0 -1 -1 -1 -1 -1"


class Symbol:
    """A part's drawing: body lines and pins, each pin's free end at the top
    (y = top) or the bottom (y = 0) of the symbol, with its x."""

    def __init__(self, name, width, top):
        self.name, self.width, self.top = name, width, top
        self.lines, self.pins = [], []  # pins: (number, label, x, side)

    def add_pin(self, number, label, x, side, inner, show_label=False):
        """side "top" or "bottom"; inner: where the pin meets the body."""
        y0 = self.top if side == "top" else 0
        seq = len(self.pins) + 1
        self.lines += pin(x, y0, x, inner, number, label, seq,
                          (x + 40, (y0 + inner) // 2), show_label)
        self.pins.append((number, label, x, side))


def two_pin(part):
    """Resistor, capacitor or diode, standing: its first named pin on top
    (a resistor's pin 1, a diode's anode, a capacitor's +)."""
    s = Symbol(f"{part.kind}-{part.names[0]}", 200, 800)
    top_number, bottom_number = part.numbers[0], part.numbers[1]
    if part.kind == "R":
        s.lines.append(box(40, 250, 120, 300, 3))
    elif part.kind == "C":
        s.lines += [line(20, 430, 180, 430, 20), line(20, 370, 180, 370, 20)]
        if part.polarised:
            s.lines += text(30, 470, "+", 10, 1, 0, 0, 0, 3)
            s.lines += [line(20, 370, 180, 370, 40)]
    elif part.kind == "D":
        s.lines += [line(20, 500, 180, 500), line(180, 500, 100, 300), line(100, 300, 20, 500),
                    line(20, 300, 180, 300, 20)]
    inner_top, inner_bottom = {"R": (550, 250), "C": (430, 370), "D": (500, 300)}[part.kind]
    s.add_pin(top_number, part.names[0], 100, "top", inner_top)
    s.add_pin(bottom_number, part.names[1], 100, "bottom", inner_bottom)
    return s


def three_pin(part):
    """A transistor or TL431: collector (cathode) on top, emitter (anode)
    at the bottom, the base (reference) led down on the left."""
    s = Symbol(f"{part.kind}-{part.part.split()[0]}", 400, 800)
    by_name = dict(zip(part.names, part.numbers))
    if part.kind == "Q":
        pnp = "3906" in part.part
        s.lines += [line(200, 300, 200, 500, 20), line(0, 400, 200, 400),
                    line(200, 450, 300, 550), line(200, 350, 300, 250),
                    line(300, 550, 300, 800), line(300, 250, 300, 0)]
        # The arrow on the emitter: out of an NPN, into a PNP.
        if pnp:
            s.lines += [line(300, 550, 250, 540), line(300, 550, 280, 500)]
        else:
            s.lines += [line(300, 250, 260, 250), line(300, 250, 290, 290)]
        top, bottom = ("E", "C") if pnp else ("C", "E")
        s.add_pin(by_name[top], top, 300, "top", 800, True)
        s.add_pin(by_name[bottom], bottom, 300, "bottom", 0, True)
        s.add_pin(by_name["B"], "B", 0, "bottom", 400, True)
    else:
        s.lines += [line(220, 500, 380, 500), line(380, 500, 300, 300), line(300, 300, 220, 500),
                    line(220, 300, 380, 300, 20), line(220, 300, 220, 330),
                    line(300, 800, 300, 500), line(300, 300, 300, 0), line(0, 400, 260, 400)]
        s.add_pin(by_name["K"], "K", 300, "top", 800, True)
        s.add_pin(by_name["A"], "A", 300, "bottom", 0, True)
        s.add_pin(by_name["REF"], "REF", 0, "bottom", 400, True)
    return s


def connector(title, pins):
    """A box with its pins along the bottom edge: [(number, label)]."""
    s = Symbol(title, 300 * len(pins), 800)
    s.lines.append(box(0, 300, 300 * len(pins), 500, 3))
    for k, (number, label) in enumerate(pins):
        x = 150 + 300 * k
        s.add_pin(number, label, x, "bottom", 300)
        s.lines += text(x, 350, label, 6, 1, 0, 90, 1, 9)
    return s


def shorten(part):
    """The part number or the kind of part, as printed on the symbol."""
    if part.kind == "R":
        return "1% MF"
    if part.kind == "C":
        return "elec. 50 V" if part.polarised else "X7R 50 V"
    return part.part.split(" (")[0]


def moved(item, dx, dy):
    """A symbol's line placed at (dx, dy): an embedded symbol is stored
    where it stands on the sheet."""
    fields = item.split(" ")
    kind = fields[0]
    if kind in ("L", "P"):
        for k, d in ((1, dx), (2, dy), (3, dx), (4, dy)):
            fields[k] = str(int(fields[k]) + d)
    elif kind in ("B", "T"):
        fields[1], fields[2] = str(int(fields[1]) + dx), str(int(fields[2]) + dy)
    return " ".join(fields)


class Sheet:
    def __init__(self, board):
        self.board = board
        self.out = ["v 20210407 2"]

    def component(self, symbol, x, y, attrs):
        """Places a symbol with its body at (x, y) and its attributes."""
        self.out.append(f"C {x} {y} 1 0 0 EMBEDDED{symbol.name}.sym")
        self.out.append("[")
        self.out += [moved(item, x, y) for item in symbol.lines]
        self.out.append("]")
        self.out.append("{")
        for k, (key, value, visible) in enumerate(attrs):
            self.out += text(x + symbol.width + 60, y + symbol.top - 120 - 130 * k,
                             f"{key}={value}", 8 if k == 0 else 7, visible, 1, 0, 0,
                             8 if k == 0 else 5)
        self.out.append("}")

    def wire(self, x0, y0, x1, y1, name=None, label_at=None):
        self.out.append(f"N {x0} {y0} {x1} {y1} 4")
        if name:
            lx, ly = label_at
            self.out += ["{", *text(lx, ly, f"netname={name}", 8, 1, 1, 0, 7, 4), "}"]

    def flag(self, x, y, name):
        """The end of a named rail: a flag that joins its pin to the net
        of that name, as a supply symbol does."""
        self.out.append(f"C {x} {y} 1 0 0 EMBEDDEDrail-end.sym")
        self.out += ["[", f"P {x} {y} {x - 40} {y} 1 0 0", "{",
                     *text(x, y, "pinnumber=1", 6, 0, 1), *text(x, y, "pinseq=1", 6, 0, 1),
                     *text(x, y, "pinlabel=1", 6, 0, 1), *text(x, y, "pintype=pas", 6, 0, 1),
                     "}", line(x - 40, y, x - 70, y + 30), line(x - 70, y + 30, x - 140, y + 30),
                     line(x - 140, y + 30, x - 140, y - 30), line(x - 140, y - 30, x - 70, y - 30),
                     line(x - 70, y - 30, x - 40, y), *text(x, y, f"net={name}:1", 6, 0, 1),
                     "]"]

    def area(self, title, members, x0, y0):
        """Draws one stage; returns its (width, height). members:
        [(symbol, refdes, attrs, nets by pin number)]."""
        # The nets with a pin on top get a rail above the parts, those with
        # one at the bottom a rail below; a net with both, a riser between.
        places, x = [], 0
        for symbol, _, attrs, _ in members:
            places.append(x)
            x += max(PART_STEP, symbol.width + 900)
        top_nets, bottom_nets = [], []
        for (symbol, _, _, nets) in members:
            for number, _, _, side in symbol.pins:
                group = top_nets if side == "top" else bottom_nets
                if nets[number] not in group:
                    group.append(nets[number])
        both = [n for n in top_nets if n in bottom_nets]
        label_room = 1200
        rail_x = x0 + label_room
        parts_x = rail_x + 100 * (len(both) + 1)
        bottom_y = y0 + 400 + RAIL_STEP * len(bottom_nets)
        parts_y = bottom_y + 300
        top_y = parts_y + 800 + 300
        height = top_y - y0 + RAIL_STEP * len(top_nets) + 400
        width = max(parts_x - x0 + x + 200, 130 * len(title) + 400)
        rails = {}
        for k, net in enumerate(bottom_nets):
            rails[(net, "bottom")] = bottom_y - RAIL_STEP * k
        for k, net in enumerate(top_nets):
            rails[(net, "top")] = top_y + RAIL_STEP * k
        ends = {}
        for (symbol, ref, attrs, nets), px in zip(members, places):
            bx = parts_x + px
            self.component(symbol, bx, parts_y, attrs)
            for number, _, sx, side in symbol.pins:
                net = nets[number]
                py = parts_y + (symbol.top if side == "top" else 0)
                ry = rails[(net, side)]
                self.wire(bx + sx, py, bx + sx, ry)
                ends[(net, side)] = max(ends.get((net, side), 0), bx + sx)
        for (net, side), ry in rails.items():
            self.wire(rail_x - 50, ry, ends[(net, side)], ry, net, (rail_x - 220, ry))
            self.flag(rail_x - 50, ry, net)
        for k, net in enumerate(both):
            rx = rail_x + 100 * (k + 1)
            self.wire(rx, rails[(net, "bottom")], rx, rails[(net, "top")])
        self.out.append(box(x0, y0, width, height, 3, dashed=True))
        self.out += text(x0 + 100, y0 + height - 250, title, 12, 1, 0, 0, 0, 9)
        return width, height

    def members_of(self, group):
        board = self.board
        if group not in ("nano", "socket"):
            for part in (p for p in board.parts if p.group == group):
                if len(part.nodes) == 2:
                    symbol = two_pin(part)
                elif part.kind == "Q" or (len(part.nodes) == 3 and not part.roles_given):
                    symbol = three_pin(part)
                else:
                    # An IC: a box with a pin for each of its pins, named.
                    symbol = connector(part.ref, [(n, part.names[k])
                                                  for k, group in enumerate(part.pin_groups)
                                                  for n in group])
                attrs = [("refdes", part.ref, 1)]
                if part.value:
                    attrs.append(("value", part.value, 1))
                attrs += [("device", shorten(part), 1), ("description", part.part, 0)]
                nets = {n: boardnet.net_name(node) for n, node in part.physical_pins}
                yield symbol, part.ref, attrs, nets
            return
        if group == "nano":
            pins = sorted(board.nano_pins())
            symbol = connector("nano", [(n, boardnet.nano_label(n)) for n, _ in pins])
            yield symbol, "A1", [("refdes", "A1", 1), ("device", "Arduino Nano", 1),
                                 ("description", boardnet.CONNECTORS["A1"], 0)], \
                {n: boardnet.net_name(node) for n, node in pins}
            return
        socket = list(board.socket.items())
        symbol = connector("socket", [(n, boardnet.SOCKET_NAMES[n]) for n, _ in socket])
        yield symbol, boardnet.SOCKET, [("refdes", boardnet.SOCKET, 1),
                                        ("device", "DIP-18 socket", 1),
                                        ("description", boardnet.CONNECTORS[boardnet.SOCKET], 0)], \
            {n: boardnet.net_name(node) for n, node in socket}
        if board.icsp:
            icsp = list(board.icsp.items())
            symbol = connector("icsp", [(n, boardnet.ICSP_NAMES[n]) for n, _ in icsp])
            yield symbol, "J1", [("refdes", "J1", 1), ("device", "ICSP header", 1),
                                 ("description", boardnet.CONNECTORS["J1"], 0)], \
                {n: boardnet.net_name(node) for n, node in icsp}

    def draw(self):
        # Areas in rows, left to right, each row as high as its highest.
        x, y, row_height = 0, 0, 0
        placed = []
        for group, title in [(g, t) for g, t, _ in self.board.stages()] + AREAS:
            members = list(self.members_of(group))
            if not members:
                continue
            # Measure first, by drawing into a scratch sheet.
            scratch = Sheet(self.board)
            w, h = scratch.area(title, members, 0, 0)
            if x and x + w > SHEET_WIDTH:
                x, y, row_height = 0, y + row_height + 400, 0
            placed.append((title, members, x, y, h))
            x += w + 400
            row_height = max(row_height, h)
        total = y + row_height
        for title, members, ax, ay, h in placed:
            # Lepton's y grows upwards: the first row at the top.
            self.area(title, members, ax, total - ay - h)
        self.out += text(0, total + 300, "Burnet 84 programmer board: schematic, made from "
                         "programmer-board.cir; rails of the same name are one net", 14, 1, 0,
                         0, 0, 9)
        return "\n".join(self.out) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    Path(sys.argv[1]).write_text(Sheet(boardnet.Board()).draw())
    return 0


if __name__ == "__main__":
    sys.exit(main())
