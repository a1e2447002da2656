#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the programmer board's schematic (schematic.svg), perfboard layout
(layout.svg) and parts list with its wiring list (parts.md) from its netlist,
programmer-board.cir, the one source of the circuit.

    python3 docs/board/make_board_docs.py           # writes the three files
    python3 docs/board/make_board_docs.py --check   # fails when one differs
"""

import re
import sys
from collections import OrderedDict
from pathlib import Path

HERE = Path(__file__).resolve().parent
NETLIST = HERE / "programmer-board.cir"

GROUPS = OrderedDict([
    ("drive", "The pumps' drive (U3)"),
    ("pump", "VPP: charge pump on timer 0"),
    ("clamp", "VPP: reservoir and TL431 clamp"),
    ("vpp9", "VPP: the 9 V mode (Q6, Q7)"),
    ("mclr", "MCLR: VPP switch (Q3, Q4) and pull-down (Q5)"),
    ("vdd", "VDD: doubler, regulator (U4) and switch (Q1, Q2)"),
    ("lines", "Clock, data and PGM lines"),
    ("sense", "The board measures itself (A0, A1, A2, AREF)"),
])

# How each kind of element names its pins, in its node order.
ROLES = {"Q": ["C", "B", "E"], "D": ["A", "K"], "X": ["K", "A", "REF"]}
HEADER_ORDER = ["5V", "GND", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D11", "D12",
                "A0", "A1", "A2", "AREF"]
SOCKET_NAMES = {"4": "MCLR", "5": "VSS", "9": "RB3/PGM", "10": "RB4/PGM", "12": "RB6 clock",
                "13": "RB7 data", "14": "VDD"}
ICSP_NAMES = {"1": "MCLR/VPP", "2": "VDD", "3": "VSS", "4": "ICSPDAT", "5": "ICSPCLK",
              "6": "PGM"}


def parse():
    parts, header, socket, icsp, annotation, ports = [], {}, {}, {}, None, []
    lines = []
    inside = False
    for raw in NETLIST.read_text().splitlines():
        line = raw.strip()
        if line.startswith("+") and lines:
            lines[-1] += " " + line[1:]
            continue
        lines.append(line)
    for line in lines:
        if line.startswith("*@header"):
            header = dict(kv.split("=") for kv in line.split()[1:])
        elif line.startswith("*@socket"):
            socket = dict(kv.split("=") for kv in line.split()[1:])
        elif line.startswith("*@icsp"):
            icsp = dict(kv.split("=") for kv in line.split()[1:])
        elif line.startswith("*@ "):
            ref = line.split()[1]
            annotation = {"ref": ref}
            for key, value in re.findall(r'(\w+)=("[^"]*"|\S+)', line):
                annotation[key] = value.strip('"')
        elif line.startswith(".subckt programmer_board"):
            ports = line.split()[2:]
            inside = True
        elif line.startswith(".ends"):
            inside = False
        elif inside and line and not line.startswith("*") and annotation:
            fields = line.split()
            name = fields[0]
            kind = name[0].upper()
            pins = annotation.get("pins")
            pins = pins.split(",") if pins else ["1", "2"]
            count = len(pins)
            nodes = fields[1:1 + count]
            ref = annotation["ref"]
            if name.upper().lstrip("X") != ref.upper():
                sys.exit(f"annotation {ref} stands before element {name}")
            value = annotation.get("value", "" if kind in "QDX" else fields[1 + count])
            if value.startswith("{"):
                value = re.search(r"\.param\s+rs_mclr=(\S+)", NETLIST.read_text()).group(1)
            roles = annotation.get("roles")
            parts.append({"ref": ref, "kind": kind, "nodes": nodes, "pins": pins,
                          "roles": roles.split(",") if roles else ROLES.get(kind),
                          "part": annotation["part"], "value": value,
                          "group": annotation["group"], "pol": annotation.get("pol", ""),
                          "at": tuple(annotation["at"].split(","))})
            annotation = None
    return parts, header, socket, icsp, ports


def net_names(header, socket):
    names = {"0": "GND"}
    for pin, node in header.items():
        if node != "0":
            names[node] = f"{pin}"
    for pin, node in socket.items():
        if node != "0" and node not in names:
            names[node] = node.upper()
    names["vpp"] = "VPP"
    names["vdd"] = "VDD"
    names["v5"] = "5V"
    return names


def label(node, names):
    return names.get(node, node)


def pin_text(part, i):
    roles = part["roles"]
    if part["kind"] == "C" and part["pins"][0] == "+":
        return "+" if i == 0 else "-"
    if roles:
        pin = part["pins"][i]
        if "+" in pin:
            return f"{roles[i]} (pins {pin.replace('+', ', ')})"
        return f"{roles[i]} (pin {pin})" if pin.isdigit() else roles[i]
    return f"pin {i + 1}"


def nets(parts, header, socket, icsp):
    table = OrderedDict()
    for part in parts:
        for i, node in enumerate(part["nodes"]):
            table.setdefault(node, []).append(f"{part['ref']} {pin_text(part, i)}")
    for pin in HEADER_ORDER:
        node = header.get(pin)
        if node is not None:
            table.setdefault(node, []).append(f"Nano {pin}")
    for pin, node in socket.items():
        table.setdefault(node, []).append(f"socket pin {pin} ({SOCKET_NAMES[pin]})")
    for pin, node in icsp.items():
        table.setdefault(node, []).append(f"ICSP J1 pin {pin} ({ICSP_NAMES[pin]})")
    return table


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def schematic(parts, header, socket):
    names = net_names(header, socket)
    width, col_w, row_h = 1400, 460, 58
    out = []
    columns = [["drive", "pump", "clamp", "vpp9"], ["mclr", "vdd"], ["lines", "sense"]]
    heights = []
    body = []
    for c, groups in enumerate(columns):
        x = 20 + c * col_w
        y = 90
        for group in groups:
            body.append(f'<text x="{x}" y="{y}" font-weight="bold">{esc(GROUPS[group])}</text>')
            y += 14
            for part in [p for p in parts if p["group"] == group]:
                y += row_h
                body.extend(symbol(part, x, y, names))
                if len(part["nodes"]) >= 3:
                    y += 22 + 16 * max(len(part["nodes"]) // 2 - 1, 0)
            y += 40
        heights.append(y)
    # The Nano's header and the socket, as the nets name them.
    y = max(heights) + 10
    body.append(f'<text x="20" y="{y}" font-weight="bold">Arduino Nano header</text>')
    for i, pin in enumerate(HEADER_ORDER):
        node = header[pin]
        body.append(f'<text x="{20 + (i % 7) * 190}" y="{y + 24 + (i // 7) * 20}">'
                    f'{pin} = net {esc(label(node, names))}</text>')
    y += 80
    body.append(f'<text x="20" y="{y}" font-weight="bold">18-pin socket (PIC16F84A and '
                f'family, pin 1 at the notch)</text>')
    for i, (pin, node) in enumerate(socket.items()):
        body.append(f'<text x="{20 + i * 225}" y="{y + 24}">pin {pin} {SOCKET_NAMES[pin]}'
                    f' = net {esc(label(node, names))}</text>')
    height = y + 70
    body.append(f'<text x="20" y="{height - 20}" font-size="11">Pins with the same net name '
                f'are wired together. Transistors and TL431: TO-92, flat face towards you, '
                f'leads down, pins 1-2-3 from the left. Made from docs/board/programmer-board.cir '
                f'by make_board_docs.py.</text>')
    out.append(f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
               f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, sans-serif" '
               f'font-size="12">')
    out.append(f'<rect width="{width}" height="{height}" fill="white"/>')
    out.append('<text x="20" y="40" font-size="18" font-weight="bold">Burnet 84 programmer '
               'board: schematic (net names)</text>')
    out.extend(body)
    out.append("</svg>")
    return "\n".join(out) + "\n"


def symbol(part, x, y, names):
    """One part: its symbol in the middle, a lead per pin with the pin's name
    and number and the net it goes to."""
    s = []
    kind = part["kind"]
    cx, cy = x + 150, y - 10
    if kind == "R":
        s.append(f'<rect x="{cx - 22}" y="{cy - 7}" width="44" height="14" fill="white" '
                 f'stroke="#333" stroke-width="1.5"/>')
    elif kind == "C":
        s.append(f'<line x1="{cx - 4}" y1="{cy - 12}" x2="{cx - 4}" y2="{cy + 12}" '
                 f'stroke="#333" stroke-width="2.5"/>')
        s.append(f'<line x1="{cx + 4}" y1="{cy - 12}" x2="{cx + 4}" y2="{cy + 12}" '
                 f'stroke="#333" stroke-width="2.5"/>')
        if part["pins"][0] == "+":
            s.append(f'<text x="{cx - 16}" y="{cy - 8}" font-weight="bold">+</text>')
    elif kind == "D":
        s.append(f'<polygon points="{cx - 10},{cy - 10} {cx - 10},{cy + 10} {cx + 8},{cy}" '
                 f'fill="white" stroke="#333" stroke-width="1.5"/>')
        s.append(f'<line x1="{cx + 9}" y1="{cy - 10}" x2="{cx + 9}" y2="{cy + 10}" '
                 f'stroke="#333" stroke-width="2.5"/>')
    else:
        s.append(f'<circle cx="{cx}" cy="{cy}" r="16" fill="white" stroke="#333" '
                 f'stroke-width="1.5"/>')
        kind_text = {"Q": "NPN" if "3904" in part["part"] else "PNP",
                     "X": part["part"].split()[0][:8]}[kind]
        s.append(f'<text x="{cx}" y="{cy + 4}" text-anchor="middle" font-size="9">'
                 f'{kind_text}</text>')
    s.append(f'<text x="{x}" y="{cy - 18}" font-weight="bold">{part["ref"]}</text>')
    s.append(f'<text x="{x + 40}" y="{cy - 18}" font-size="11">{esc(part["value"])} '
             f'{esc(part["part"])}</text>')
    # Leads: the first to the left, the second to the right, a third below.
    leads = [(cx - 26, cy, cx - 70, "end"), (cx + 26, cy, cx + 70, "start")]
    if len(part["nodes"]) == 3:
        leads = [(cx - 16, cy, cx - 70, "end"), (cx + 16, cy, cx + 70, "start"),
                 (cx, cy + 16, cx, "middle")]
    if len(part["nodes"]) > 3:
        leads = [(cx - 16 if k % 2 == 0 else cx + 16, cy + (k // 2) * 16,
                  cx - 70 if k % 2 == 0 else cx + 70, "end" if k % 2 == 0 else "start")
                 for k in range(len(part["nodes"]))]
    for i, node in enumerate(part["nodes"]):
        x0, y0, x1, anchor = leads[i]
        text = f'{pin_text(part, i)}: {label(node, names)}'
        if anchor == "middle":
            s.append(f'<line x1="{x0}" y1="{y0}" x2="{x0}" y2="{y0 + 10}" stroke="#1f5fbf" '
                     f'stroke-width="2"/>')
            s.append(f'<text x="{x0}" y="{y0 + 22}" text-anchor="middle" fill="#1f5fbf" '
                     f'font-size="11">{esc(text)}</text>')
        else:
            s.append(f'<line x1="{x0}" y1="{y0}" x2="{x1}" y2="{y0}" stroke="#1f5fbf" '
                     f'stroke-width="2"/>')
            tx = x1 - 4 if anchor == "end" else x1 + 4
            s.append(f'<text x="{tx}" y="{y0 + 4}" text-anchor="{anchor}" fill="#1f5fbf" '
                     f'font-size="11">{esc(text)}</text>')
    return s


def layout(parts, header, socket):
    """Perfboard, component side, 0.1 inch holes: each part at its place
    with its pins' holes; the nets as wires between the holes."""
    pitch, ox, oy = 22, 40, 80
    cols, rows = 40, 48
    names = net_names(header, socket)
    holes = {}
    body = []
    taken = {}
    for part in parts:
        c, r, d = int(part["at"][0]), int(part["at"][1]), part["at"][2]
        n = len(part["nodes"])
        span = 1 if n == 3 else (2 if part["kind"] in "DC" else 4)
        if part["kind"] == "C" and part["value"] in ("2.2u",):
            span = 1
        # No two parts may sit on the same hole, nor one part's body on another's.
        for k in range((2 if n == 3 else span) + 1):
            cell = (c + k, r) if d == "h" else (c, r + k)
            if cell in taken or cell[0] >= cols - 1 or cell[1] >= rows:
                sys.exit(f"{part['ref']} at {cell} collides with "
                         f"{taken.get(cell, 'the board edge')}")
            taken[cell] = part["ref"]
        for i in range(n):
            step = i if n == 3 else i * span
            hc, hr = (c + step, r) if d == "h" else (c, r + step)
            holes.setdefault(part["nodes"][i], []).append((hc, hr, part["ref"], i))
        x0, y0 = ox + c * pitch, oy + r * pitch
        length = (2 if n == 3 else span) * pitch
        w, h = (length, 0) if d == "h" else (0, length)
        body.append(f'<rect x="{x0 - 8}" y="{y0 - 8}" width="{w + 16}" height="{h + 16}" rx="5" '
                    f'fill="#f4f0d8" stroke="#333"/>')
        body.append(f'<text x="{x0 - 8}" y="{y0 - 11}" font-size="10" font-weight="bold">'
                    f'{part["ref"]}</text>')
    # The Nano's header along the left edge, the socket along the right.
    for i, pin in enumerate(HEADER_ORDER):
        holes.setdefault(header[pin], []).append((0, 2 + i * 2, f"Nano {pin}", 0))
        body.append(f'<text x="{ox - 6}" y="{oy + (2 + i * 2) * pitch + 4}" text-anchor="end" '
                    f'font-size="10">{pin}</text>')
    for i, (pin, node) in enumerate(socket.items()):
        holes.setdefault(node, []).append((cols - 1, 4 + i * 3, f"socket {pin}", 0))
        body.append(f'<text x="{ox + (cols - 1) * pitch + 8}" y="{oy + (4 + i * 3) * pitch + 4}" '
                    f'font-size="10">{pin} {SOCKET_NAMES[pin]}</text>')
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
                         f'stroke="{colour}" stroke-width="1.6" opacity="0.8">'
                         f'<title>{esc(label(node, names))}</title></polyline>')
    dots = []
    for node, points in holes.items():
        for hc, hr, _, _ in points:
            dots.append(f'<circle cx="{ox + hc * pitch}" cy="{oy + hr * pitch}" r="3.5" '
                        f'fill="#333"/>')
    width, height = ox + cols * pitch + 120, oy + rows * pitch + 40
    grid = [f'<circle cx="{ox + c * pitch}" cy="{oy + r * pitch}" r="1.2" fill="#bbb"/>'
            for c in range(cols) for r in range(rows)]
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, sans-serif" '
           f'font-size="12">',
           f'<rect width="{width}" height="{height}" fill="white"/>',
           '<text x="20" y="30" font-size="18" font-weight="bold">Burnet 84 programmer board: '
           'perfboard layout, component side, 0.1 inch pitch</text>',
           '<text x="20" y="52" font-size="11">Each coloured line is one net of parts.md\'s '
           'wiring list, run as insulated wire on the solder side; black is GND. '
           'Transistors and TL431: flat face towards the top edge.</text>']
    out += grid + body + wires + dots + ["</svg>"]
    return "\n".join(out) + "\n"


def parts_md(parts, header, socket, icsp):
    names = net_names(header, socket)
    lines = ["# Programmer board: parts and wiring", "",
             "Made from `programmer-board.cir` by `make_board_docs.py`; do not edit by hand.",
             "", "## Parts", "",
             "| ref | value | part | pins |", "|---|---|---|---|"]
    for part in parts:
        pins = ", ".join(f"{pin_text(part, i)} to {label(n, names)}"
                         for i, n in enumerate(part["nodes"]))
        if part["pol"] == "band-at-K":
            pins += " (the band is K)"
        if part["pol"].startswith("minus-stripe"):
            pins += " (the stripe marks -)"
        lines.append(f"| {part['ref']} | {part['value']} | {part['part']} | {pins} |")
    lines += ["| Nano | | Arduino Nano (A000005), ATmega328P at 16 MHz, USB | header pins "
              "below |",
              "| socket | | 18-pin DIP socket (a ZIF socket is easier), 0.3 inch | pins below |",
              "| J1 | | 6-pin header, 2.54 mm (the ICSP header) | pins below |",
              "| U3 socket | | 14-pin DIP socket, 0.3 inch, for U3 | U3's pins |",
              "", "## Wiring, net by net", "",
              "Every pin in a row is wired to every other in it.", ""]
    for node, pins in nets(parts, header, socket, icsp).items():
        lines.append(f"- **{label(node, names)}**: " + ", ".join(pins))
    return "\n".join(lines) + "\n"


def main():
    parts, header, socket, icsp, _ = parse()
    outputs = {"schematic.svg": schematic(parts, header, socket),
               "layout.svg": layout(parts, header, socket),
               "parts.md": parts_md(parts, header, socket, icsp)}
    if "--check" in sys.argv:
        stale = [name for name, text in outputs.items()
                 if not (HERE / name).exists() or (HERE / name).read_text() != text]
        if stale:
            print("made from an older netlist: " + ", ".join(stale) +
                  " (run python3 docs/board/make_board_docs.py)")
            return 1
        return 0
    for name, text in outputs.items():
        (HERE / name).write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
