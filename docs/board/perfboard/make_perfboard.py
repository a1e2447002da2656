#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the programmer board's perfboard plan (layout.svg) from its
netlist: the real hole patterns of the Nano (2 x 15, 0.6 inch apart), the
socket (DIP-18, 0.3 inch) and every part, and a wire for every net, run on
the solder side along the rows and columns of holes. No wire passes over a
hole of another net's pin, and no two nets' wires run along each other:
where two wires meet they cross at right angles.

    python3 docs/board/perfboard/make_perfboard.py OUT.svg"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent))
sys.path.insert(0, str(HERE.parent / "pcb"))
import boardnet  # noqa: E402
import router  # noqa: E402

SLOT_W, SLOT_H = 7, 3  # a part's place, in holes
ROWS = range(11, 18)  # places in a column: the fewest that can be wired
TRIES = 40
TOP = 2
NANO_LEFT = 4


def pattern(part):
    """A part's holes as {pin number: (column, row)} from its first pin."""
    if "DIP-14" in part.part:
        holes = {n: (0, n - 1) for n in range(1, 8)}
        holes.update({n: (3, 14 - n) for n in range(8, 15)})
        return holes
    if part.kind in "RD":
        # A diode's cathode, pin 1, on the left; a 0.5 W resistor is longer,
        # a DO-34 diode shorter.
        span = 5 if "0.5 W" in part.part else 3 if "DO-34" in part.part else 4
        return {1: (0, 0), 2: (span, 0)}
    if part.kind == "C":
        return {1: (0, 0), 2: (1, 0)} if part.polarised else {1: (0, 0), 2: (2, 0)}
    return {1: (0, 0), 2: (1, 0), 3: (2, 0)}


def nano_pattern():
    holes = {n: (0, n - 1) for n in range(1, 16)}
    holes.update({n: (6, 30 - n) for n in range(16, 31)})
    return holes


def socket_pattern():
    holes = {n: (0, n - 1) for n in range(1, 10)}
    holes.update({n: (3, 18 - n) for n in range(10, 19)})
    return holes


class Plan:
    def __init__(self, board, rows):
        self.board = board
        self.rows = rows
        self.pads = {}      # (ref, pin) -> (column, row)
        self.bodies = []    # (ref, label, column, row, width, height, kind)
        self.wires = []     # (net, (c0, r0), (c1, r1))
        self.joints = []    # (column, row) where a net's wires join off a pin
        self.place()

    def put(self, ref, holes, c, r):
        for number, (dc, dr) in holes.items():
            self.pads[(ref, number)] = (c + dc, r + dr)

    def place(self):
        board = self.board
        # Room on the Nano's left for the wires of its left row, whose right
        # is walled off by its other row.
        self.put("A1", nano_pattern(), NANO_LEFT, TOP + 1)
        # Each part takes as many places of a column as its holes need.
        places, col, row = [], 0, 0
        for part in board.stage_parts():
            holes = pattern(part)
            need = -(-(max(dr for _, dr in holes.values()) + 2) // SLOT_H)
            if row + need > self.rows:
                col, row = col + 1, 0
            places.append((part, holes, col, row))
            row += need
        cols = col + 1
        x0 = NANO_LEFT + 6 + 4
        for part, holes, col, row in places:
            span = max(dc for dc, _ in holes.values())
            self.put(part.ref, holes, x0 + col * SLOT_W + (SLOT_W - 1 - span) // 2,
                     TOP + 1 + row * SLOT_H)
        x_socket = x0 + cols * SLOT_W + 2
        self.put(boardnet.SOCKET, socket_pattern(), x_socket, TOP + 1)
        if board.icsp:
            self.put("J1", {n: (0, n - 1) for n in range(1, 7)}, x_socket + 3, TOP + 13)
        self.width = x_socket + 3 + 6
        self.height = TOP + 1 + self.rows * SLOT_H + 1

    def route(self):
        """Wires every net; the nets that found no way go first in the next
        try, on a fresh board, until all are wired or the tries run out."""
        pins = self.board.pins()
        first = []
        for _ in range(TRIES):
            failed = self.route_in_order(pins, first)
            if not failed:
                return []
            first = list(dict.fromkeys(failed + first))
        return failed

    def route_in_order(self, pins, first):
        self.wires, self.joints = [], []
        grid = router.Grid(self.width, self.height, 1, 0, 0, 1, strict=True)
        grid.via_cost = 2
        nets = sorted(set(pins.values()))
        ids = {net: k for k, net in enumerate(nets)}
        terminals = {}
        for pin, (c, r) in self.pads.items():
            net = pins.get(pin)
            i = grid.index(c, r)
            if net is None:
                grid.claim([i], router.BLOCKED)
                grid.claim_via([i], router.BLOCKED)
                continue
            grid.claim([i], ids[net])
            grid.claim_via([i], ids[net])
            terminals.setdefault(net, []).append([i])
        order = sorted(terminals, key=lambda n: (n not in first, first.index(n) if n in first
                                                 else 0, spread(grid, terminals[n])))
        failed = []
        for net in order:
            pads = terminals[net]
            tree = {(layer, i) for i in pads[0] for layer in (0, 1)}
            pad_cells = {i for cells in pads for i in cells}
            for cells in sorted(pads[1:], key=lambda cells: distance(grid, pads[0][0], cells[0])):
                if any((layer, i) in tree for i in cells for layer in (0, 1)):
                    continue
                goal = (cells[0] % grid.cols, cells[0] // grid.cols)
                path = grid.route(ids[net], tree, [(layer, i) for i in cells for layer in (0, 1)],
                                  goal)
                if path is None:
                    failed.append(net)
                    continue
                grid.commit(ids[net], path)
                start = path[0][1]
                if start not in pad_cells:
                    self.joints.append((start % grid.cols, start // grid.cols))
                runs, _ = router.segments(path)
                for _, a, b in runs:
                    self.wires.append((net, (a % grid.cols, a // grid.cols),
                                       (b % grid.cols, b // grid.cols)))
                tree |= set(path) | {(layer, i) for i in cells for layer in (0, 1)}
        return failed


def spread(grid, pads):
    xs = [i % grid.cols for cells in pads for i in cells]
    ys = [i // grid.cols for cells in pads for i in cells]
    return (max(xs) - min(xs)) + (max(ys) - min(ys))


def distance(grid, a, b):
    return abs(a % grid.cols - b % grid.cols) + abs(a // grid.cols - b // grid.cols)


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


PALETTE = ["#c03030", "#1f5fbf", "#2a8a2a", "#8030c0", "#e08000", "#008080", "#a05020",
           "#d0309a", "#607000", "#3050a0"]


def svg(plan):
    pitch, ox, oy = 20, 40, 110
    board = plan.board
    w, h = ox * 2 + plan.width * pitch, oy + plan.height * pitch + 30

    def xy(c, r):
        return ox + c * pitch, oy + r * pitch

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
           f'viewBox="0 0 {w} {h}" font-family="DejaVu Sans, sans-serif" font-size="10">',
           f'<rect width="{w}" height="{h}" fill="white"/>',
           '<text x="20" y="28" font-size="17" font-weight="bold">Burnet 84 programmer board: '
           f'perfboard plan, {plan.width} x {plan.height} holes of 0.1 inch, seen from the '
           'component side</text>',
           '<text x="20" y="48" font-size="11">Each coloured line is one insulated wire on the '
           'solder side (seen through the board), bent at the holes where it turns; black is '
           'GND. Wires that cross do not</text>',
           '<text x="20" y="63" font-size="11">connect; a dot off a pin is a joint: solder the '
           'two wires there. No wire passes over another net\'s pin. Solder each wire to the '
           'pins at its ends, then tick its net</text>',
           '<text x="20" y="78" font-size="11">off parts.md. TO-92 parts: flat face towards '
           'the bottom edge, pins as labelled. Diodes: band (K) on the left. Electrolytic '
           'capacitors: + on the left. ICs: pin 1 at the square.</text>']
    for c in range(plan.width):
        for r in range(plan.height):
            x, y = xy(c, r)
            out.append(f'<circle cx="{x}" cy="{y}" r="1.6" fill="#c8c8c8"/>')
    labels = ['<g stroke="white" stroke-width="3" paint-order="stroke">']
    # Bodies: the connectors, then each part over its holes.
    groups = {}
    for (ref, number), place in plan.pads.items():
        groups.setdefault(ref, {})[number] = place
    described = {p.ref: p for p in board.parts}
    for ref, holes in groups.items():
        cs = [c for c, _ in holes.values()]
        rs = [r for _, r in holes.values()]
        x0, y0 = xy(min(cs), min(rs))
        x1, y1 = xy(max(cs), max(rs))
        fill = "#e8eef8" if ref in boardnet.CONNECTORS else "#f4f0d8"
        out.append(f'<rect x="{x0 - 8}" y="{y0 - 8}" width="{x1 - x0 + 16}" '
                   f'height="{y1 - y0 + 16}" rx="4" fill="{fill}" stroke="#555"/>')
        part = described.get(ref)
        name = {"A1": "A1 Arduino Nano (USB this end)", boardnet.SOCKET: f"{boardnet.SOCKET} socket",
                "J1": "J1 ICSP"}.get(ref, ref)
        if part is not None and part.value:
            name += f" {part.value}"
        if ref == "A1":
            labels.append(f'<text x="{x0 - 6}" y="{y1 + 22}" font-weight="bold">{esc(name)}</text>')
        else:
            labels.append(f'<text x="{x0 - 8}" y="{y0 - 11}" font-weight="bold">{esc(name)}</text>')
        if part is not None and part.kind == "D":
            out.append(f'<rect x="{x0 + 6}" y="{y0 - 8}" width="4" height="16" fill="#333"/>')
        if part is not None and part.polarised:
            labels.append(f'<text x="{x0 - 3}" y="{y0 + 19}" font-weight="bold">+</text>')
        if part is not None and len(holes) == 3 and (part.kind in "QXM" or part.roles_given):
            for number, (c, r) in holes.items():
                x, y = xy(c, r)
                label = part.names[next(k for k, group in enumerate(part.pin_groups)
                                        if number in group)]
                labels.append(f'<text x="{x}" y="{y + 19}" text-anchor="middle" font-size="8">'
                           f'{label}</text>')
    # The connectors' pin names.
    for (ref, number), (c, r) in plan.pads.items():
        x, y = xy(c, r)
        if ref == "A1":
            label = boardnet.nano_label(number)
            anchor, dx = ("start", 10) if number <= 15 else ("end", -10)
        elif ref == boardnet.SOCKET:
            label = f"{number} {boardnet.SOCKET_NAMES[number]}"
            anchor, dx = ("end", -10) if number <= 9 else ("start", 10)
        elif ref == "J1":
            label = f"{number} {boardnet.ICSP_NAMES[number]}"
            anchor, dx = "start", 10
        else:
            continue
        labels.append(f'<text x="{x + dx}" y="{y + 3}" text-anchor="{anchor}" font-size="8">'
                   f'{esc(label)}</text>')
    colours = {}
    for net, a, b in plan.wires:
        colour = "#000000" if net == "GND" else colours.setdefault(
            net, PALETTE[len(colours) % len(PALETTE)])
        xa, ya = xy(*a)
        xb, yb = xy(*b)
        out.append(f'<line x1="{xa}" y1="{ya}" x2="{xb}" y2="{yb}" stroke="{colour}" '
                   f'stroke-width="2.2" stroke-linecap="round"><title>{esc(net)}</title></line>')
    for (ref, number), (c, r) in plan.pads.items():
        x, y = xy(c, r)
        square = number == 1 and (ref in boardnet.CONNECTORS or len(groups[ref]) > 3)
        if square:
            out.append(f'<rect x="{x - 4}" y="{y - 4}" width="8" height="8" fill="#333"/>')
        else:
            out.append(f'<circle cx="{x}" cy="{y}" r="4" fill="#333"/>')
    for c, r in plan.joints:
        x, y = xy(c, r)
        out.append(f'<circle cx="{x}" cy="{y}" r="3.5" fill="#ff00ff" stroke="#000"/>')
    out += labels + ["</g>", "</svg>"]
    return "\n".join(out) + "\n"


def make(board):
    """The plan on the shortest board its wires fit."""
    for rows in ROWS:
        plan = Plan(board, rows)
        failed = plan.route()
        if not failed:
            return plan
    sys.exit("the perfboard plan could not wire: " + ", ".join(sorted(set(failed))))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    Path(sys.argv[1]).write_text(svg(make(boardnet.Board())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
