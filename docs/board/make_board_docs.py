#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the programmer board's perfboard wiring sketch (layout.svg) and
parts list with its wiring list (parts.md) from its netlist,
programmer-board.cir, the one source of the circuit. The schematic and the
PCB have generators of their own (schematic/, pcb/; `./dev board` runs all).

    python3 docs/board/make_board_docs.py           # writes the two files
    python3 docs/board/make_board_docs.py --check   # fails when one differs
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import boardnet  # noqa: E402

HERE = boardnet.HERE
HEADER_ORDER = ["5V", "GND", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D11",
                "D12", "A0", "A1", "A2", "AREF"]


def pin_names(board):
    """Every wired pin's name for the lists: "R5 pin 1", "Q3 B (pin 2)",
    "Nano D2 (pin 5)", "socket pin 4 (MCLR)"."""
    names = {}
    for part in board.parts:
        for i, number in enumerate(part.numbers):
            names[(part.ref, number)] = f"{part.ref} {part.pin_text(i)}"
    for ref, number, _ in board.connectors():
        if ref == "A1":
            names[(ref, number)] = f"Nano {boardnet.nano_label(number)} (A1 pin {number})"
        elif ref == "U3":
            names[(ref, number)] = f"socket pin {number} ({boardnet.SOCKET_NAMES[number]})"
        else:
            names[(ref, number)] = f"ICSP pin {number} ({boardnet.ICSP_NAMES[number]})"
    return names


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def layout(board):
    """A sketch of the perfboard, component side, 0.1 inch holes: each part
    at a place of its own, the nets as lines between the pins. It shows
    which part goes near which and nothing more: the lines are not wire
    runs, and they cross pads; the PCB, or the net list, is what to build
    from."""
    header = [(pin, board.header[pin]) for pin in HEADER_ORDER if pin in board.header]
    right = [(f"{pin} {boardnet.SOCKET_NAMES[pin]}", node) for pin, node in board.socket.items()]
    right += [(f"ICSP {pin} {boardnet.ICSP_NAMES[pin]}", node) for pin, node in board.icsp.items()]
    pitch, ox, oy = 22, 40, 104
    cols, rows = 40, max(34, 4 + 2 * max(len(header), len(right)))
    holes, body, taken = {}, [], {}
    def cells(c, r, d, length):
        return [(c + k, r) if d == "h" else (c, r + k) for k in range(length + 1)]

    def free(c, r, d, length):
        return all(cell not in taken and 0 < cell[0] < cols - 1 and cell[1] < rows
                   for cell in cells(c, r, d, length))

    # Parts with a place of their own first, then the others in the first
    # free row space.
    placed = sorted(board.parts, key=lambda part: part.at is None)
    for part in placed:
        n = len(part.nodes)
        span = 1 if n == 3 else (2 if part.kind in "DC" else 4)
        if part.polarised:
            span = 1
        length = 2 if n == 3 else span
        if part.at is None:
            c, r = next((c, r) for r in range(2, rows) for c in range(2, cols - 2)
                        if free(c - 1, r, "h", length + 2) and free(c, r - 1, "h", length)
                        and free(c, r + 1, "h", length))
            d = "h"
        else:
            c, r, d = int(part.at[0]), int(part.at[1]), part.at[2]
        # No two parts may sit on the same hole, nor one part's body on another's.
        for cell in cells(c, r, d, length):
            if cell in taken or cell[0] >= cols - 1 or cell[1] >= rows:
                sys.exit(f"{part.ref} at {cell} collides with "
                         f"{taken.get(cell, 'the board edge')}")
            taken[cell] = part.ref
        for i in range(n):
            step = i if n == 3 else i * span
            hc, hr = (c + step, r) if d == "h" else (c, r + step)
            holes.setdefault(part.nodes[i], []).append((hc, hr))
        x0, y0 = ox + c * pitch, oy + r * pitch
        length = (2 if n == 3 else span) * pitch
        w, h = (length, 0) if d == "h" else (0, length)
        body.append(f'<rect x="{x0 - 8}" y="{y0 - 8}" width="{w + 16}" height="{h + 16}" rx="5" '
                    f'fill="#f4f0d8" stroke="#333"/>')
        body.append(f'<text x="{x0 - 8}" y="{y0 - 11}" font-size="10" font-weight="bold">'
                    f'{part.ref}</text>')
    # The Nano's header along the left edge, the socket and the ICSP header
    # along the right.
    for i, (pin, node) in enumerate(header):
        holes.setdefault(node, []).append((0, 2 + i * 2))
        body.append(f'<text x="{ox - 6}" y="{oy + (2 + i * 2) * pitch + 4}" text-anchor="end" '
                    f'font-size="10">{pin}</text>')
    for i, (name, node) in enumerate(right):
        holes.setdefault(node, []).append((cols - 1, 2 + i * 2))
        body.append(f'<text x="{ox + (cols - 1) * pitch + 8}" y="{oy + (2 + i * 2) * pitch + 4}" '
                    f'font-size="10">{esc(name)}</text>')
    palette = ["#c03030", "#1f5fbf", "#2a8a2a", "#8030c0", "#e08000", "#008080", "#a05020",
               "#505050"]
    wires = []
    for k, (node, points) in enumerate(sorted(holes.items())):
        colour = "#000000" if node == "0" else palette[k % len(palette)]
        points = sorted(points)
        for a, b in zip(points, points[1:]):
            xa, ya = ox + a[0] * pitch, oy + a[1] * pitch
            xb, yb = ox + b[0] * pitch, oy + b[1] * pitch
            wires.append(f'<polyline points="{xa},{ya} {xa},{yb} {xb},{yb}" fill="none" '
                         f'stroke="{colour}" stroke-width="1.6" opacity="0.5">'
                         f'<title>{esc(boardnet.net_name(node))}</title></polyline>')
    dots = [f'<circle cx="{ox + hc * pitch}" cy="{oy + hr * pitch}" r="3.5" fill="#333"/>'
            for points in holes.values() for hc, hr in points]
    width, height = ox + cols * pitch + 160, oy + rows * pitch + 40
    grid = [f'<circle cx="{ox + c * pitch}" cy="{oy + r * pitch}" r="1.2" fill="#bbb"/>'
            for c in range(cols) for r in range(rows)]
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, sans-serif" '
           f'font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           '<text x="20" y="30" font-size="18" font-weight="bold">Burnet 84 programmer board: '
           'a wiring sketch, not a plan to follow</text>',
           '<text x="20" y="52" font-size="12" fill="#c03030">The lines show which pins share '
           'a net; they are not wire runs and they cross other nets\' pads. Build the PCB '
           '(fab/), or wire a perfboard</text>',
           '<text x="20" y="70" font-size="12" fill="#c03030">net by net from parts.md\'s '
           'wiring list, checking each pin against the schematic (schematic.pdf).</text>']
    out += grid + body + wires + dots + ["</svg>"]
    return "\n".join(out) + "\n"


def parts_md(board):
    names = pin_names(board)
    lines = ["# Programmer board: parts and wiring", "",
             "Made from `programmer-board.cir` by `make_board_docs.py`; do not edit by hand. "
             "Nets carry the netlist's names, as on the schematic and the PCB.",
             "", "## Parts", "",
             "| ref | value | part | pins |", "|---|---|---|---|"]
    for part in board.parts:
        pins = ", ".join(f"{part.pin_text(i)} to {boardnet.net_name(n)}"
                         for i, n in enumerate(part.nodes))
        if part.pol == "band-at-K":
            pins += " (the band is K)"
        if part.pol.startswith("minus-stripe"):
            pins += " (the stripe marks -)"
        lines.append(f"| {part.ref} | {part.value} | {part.part} | {pins} |")
    for ref, what in boardnet.CONNECTORS.items():
        if ref != "J1" or board.icsp:
            lines.append(f"| {ref} | | {what} | pins below |")
    lines += ["", "## Wiring, net by net", "",
              "Every pin in a row is wired to every other in it.", ""]
    for net, pins in board.nets().items():
        lines.append(f"- **{net}**: " + ", ".join(names[p] for p in pins))
    return "\n".join(lines) + "\n"


def main():
    board = boardnet.Board()
    outputs = {"layout.svg": layout(board), "parts.md": parts_md(board)}
    if "--check" in sys.argv:
        stale = [name for name, text in outputs.items()
                 if not (HERE / name).exists() or (HERE / name).read_text() != text]
        if stale:
            print("made from an older netlist: " + ", ".join(stale) +
                  " (run ./dev board)")
            return 1
        return 0
    for name, text in outputs.items():
        (HERE / name).write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
