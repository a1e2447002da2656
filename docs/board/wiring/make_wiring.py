#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the ICSP wiring pictures of the programmer board's notes: for each
package, the chip seen from above with its pins as the pin diagram of its
programming document places them, and a wire from each line of the board's
six-pin ICSP header (J1) to its pin; and the breadboard wiring of a chip of
the enhanced mid-range to the Nano's own pins.

    python3 docs/board/wiring/make_wiring.py          # writes the SVGs here
    python3 docs/board/wiring/make_wiring.py --check  # fails when one differs"""

import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent

# The header's lines in Microchip's order, with a colour for each wire.
HEADER = [("1", "MCLR/VPP", "#c0392b"), ("2", "VDD", "#e67e22"), ("3", "VSS", "#2c3e50"),
          ("4", "ICSPDAT", "#2980b9"), ("5", "ICSPCLK", "#27ae60"), ("6", "PGM", "#8e44ad")]

# Each picture: its file, title, source line, the chip's pin names (pin 1
# first) and the header lines' pins (line number -> chip pins).
PACKAGES = [
    ("icsp-28.svg", "PIC16F873A/876A and PIC16F882/883/886, 28-pin DIP",
     "Pins: DS39589C pin diagram (PDIP); DS41287D figure 1-1",
     ["MCLR/VPP", "RA0", "RA1", "RA2", "RA3", "RA4", "RA5", "VSS", "OSC1", "OSC2", "RC0",
      "RC1", "RC2", "RC3", "RC4", "RC5", "RC6", "RC7", "VSS", "VDD", "RB0", "RB1", "RB2",
      "RB3/PGM", "RB4", "RB5", "RB6/ICSPCLK", "RB7/ICSPDAT"],
     {"1": [1], "2": [20], "3": [8, 19], "4": [28], "5": [27], "6": [24]}),
    ("icsp-40.svg", "PIC16F874A/877A and PIC16F884/887, 40-pin DIP",
     "Pins: DS39589C pin diagram (PDIP); DS41287D figure 1-3",
     ["MCLR/VPP", "RA0", "RA1", "RA2", "RA3", "RA4", "RA5", "RE0", "RE1", "RE2", "VDD", "VSS",
      "OSC1", "OSC2", "RC0", "RC1", "RC2", "RC3", "RD0", "RD1", "RD2", "RD3", "RC4", "RC5",
      "RC6", "RC7", "RD4", "RD5", "RD6", "RD7", "VSS", "VDD", "RB0", "RB1", "RB2", "RB3/PGM",
      "RB4", "RB5", "RB6/ICSPCLK", "RB7/ICSPDAT"],
     {"1": [1], "2": [11, 32], "3": [12, 31], "4": [40], "5": [39], "6": [36]}),
    ("icsp-18-pgm.svg", "PIC16F87/88 and PIC16F818/819, 18-pin DIP",
     "Pins: DS39607B figures 2-1 and 2-4; DS39603C pin diagram (18-pin DIP)",
     ["RA2", "RA3", "RA4", "RA5/MCLR/VPP", "VSS", "RB0", "RB1", "RB2", "RB3/PGM", "RB4", "RB5",
      "RB6/PGC", "RB7/PGD", "VDD", "RA6", "RA7", "RA0", "RA1"],
     {"1": [4], "2": [14], "3": [5], "4": [13], "5": [12], "6": [9]}),
    ("icsp-18-f1.svg", "PIC16F1826/1827/1847, 18-pin DIP (no PGM pin)",
     "Pins: DS41390C figure 2-1; DS41391D; the 16F1847 has the same pin-out",
     ["RA2", "RA3", "RA4", "RA5/MCLR/VPP", "VSS", "RB0", "RB1", "RB2", "RB3", "RB4", "RB5",
      "RB6/ICSPCLK", "RB7/ICSPDAT", "VDD", "RA6", "RA7", "RA0", "RA1"],
     {"1": [4], "2": [14], "3": [5], "4": [13], "5": [12]}),
    ("icsp-8-f1.svg", "PIC12F1822/1840, 8-pin DIP (no PGM pin)",
     "Pins: DS41390C figure 2-4; DS41413A; the 12F1840 has the same pin-out",
     ["VDD", "RA5", "RA4", "RA3/MCLR/VPP", "RA2", "RA1/ICSPCLK", "RA0/ICSPDAT", "VSS"],
     {"1": [4], "2": [1], "3": [8], "4": [7], "5": [6]}),
    ("icsp-14-f1.svg", "PIC16F1823/1825, 14-pin DIP (no PGM pin)",
     "Pins: DS41390C figure 2-6; DS41413A",
     ["VDD", "RA5", "RA4", "RA3/MCLR/VPP", "RC5", "RC4", "RC3", "RC2", "RC1", "RC0", "RA2",
      "RA1/ICSPCLK", "RA0/ICSPDAT", "VSS"],
     {"1": [4], "2": [1], "3": [14], "4": [13], "5": [12]}),
]

# The bare Nano for the enhanced mid-range by its low-voltage key: the
# Nano's pins in place of the header's lines.
NANO_LINES = [("D2", "MCLR (held at 0 V)", "#c0392b"), ("D4", "VDD (switched)", "#e67e22"),
              ("GND", "VSS", "#2c3e50"), ("D9", "ICSPDAT", "#2980b9"),
              ("D8", "ICSPCLK", "#27ae60")]
NANO_PICTURE = ("nano-lvp-8-f1.svg", "A bare Nano and a PIC12F1822/1840, by the low-voltage key",
                "Five wires, no other part; pins: DS41390C figure 2-4",
                PACKAGES[4][3], {"D2": [4], "D4": [1], "GND": [8], "D9": [7], "D8": [6]})

PITCH = 22
CHIP_W = 240


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def draw(title, source, names, wiring, lines, left_title):
    pins = len(names)
    half = pins // 2
    top = 110
    start = 48 + 7 * max(len(line) for _, line, _ in lines)  # where the wires leave
    chip_x = start + 40 + 16 * len(lines)
    width = chip_x + CHIP_W + 80
    height = top + max(half * PITCH, int(len(lines) * PITCH * 1.5)) + 20
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, sans-serif" '
           'font-size="11">',
           f'<rect width="{width}" height="{height}" fill="#ffffff"/>',
           f'<text x="10" y="20" font-size="14" font-weight="bold">{esc(title)}</text>',
           f'<text x="10" y="38" fill="#555555">{esc(source)}; the chip seen from above</text>']
    # The chip: pins 1..half down the left side, the rest up the right.
    body_h = half * PITCH + 8
    out.append(f'<rect x="{chip_x}" y="{top - 14}" width="{CHIP_W}" height="{body_h}" '
               'fill="#f4f4f4" stroke="#000000" stroke-width="1.5"/>')
    out.append(f'<path d="M {chip_x + CHIP_W / 2 - 9} {top - 14} a 9 9 0 0 0 18 0" '
               'fill="#ffffff" stroke="#000000" stroke-width="1.5"/>')
    where = {}
    for i, name in enumerate(names):
        pin = i + 1
        # The names inside the body, so that no wire crosses them.
        if pin <= half:
            y = top + i * PITCH
            x_pin, x_num, anchor = chip_x - 8, chip_x + 6, "start"
            x_name = chip_x + 26
        else:
            y = top + (pins - pin) * PITCH
            x_pin, x_num, anchor = chip_x + CHIP_W, chip_x + CHIP_W - 6, "end"
            x_name = chip_x + CHIP_W - 26
        out.append(f'<rect x="{x_pin}" y="{y - 4}" width="8" height="8" fill="#999999"/>')
        out.append(f'<text x="{x_num}" y="{y + 4}" text-anchor="{anchor}">{pin}</text>')
        out.append(f'<text x="{x_name}" y="{y + 4}" text-anchor="{anchor}" '
                   f'fill="#333333">{esc(name)}</text>')
        where[pin] = (x_pin + (0 if pin <= half else 8), y, pin <= half)
    # The header (or the Nano's pins) on the left.
    out.append(f'<text x="10" y="{top - 20}" font-weight="bold">{esc(left_title)}</text>')
    for k, (number, line, colour) in enumerate(lines):
        y = top + k * PITCH * 1.5
        wired = number in wiring
        out.append(f'<rect x="10" y="{y - 8}" width="26" height="16" fill="#ffffff" '
                   f'stroke="#000000"/><text x="23" y="{y + 4}" text-anchor="middle">'
                   f'{esc(number)}</text>')
        out.append(f'<text x="42" y="{y + 4}">{esc(line)}'
                   f'{"" if wired else " (open)"}</text>')
        if not wired:
            continue
        lane = start + 20 + k * 16
        for j, pin in enumerate(wiring[number]):
            px, py, left = where[pin]
            if left:
                path = f"M {start} {y} H {lane} V {py} H {px}"
            else:
                # Around the chip's top to its right side.
                over = top - 24 - k * 7
                far = chip_x + CHIP_W + 16 + k * 7 + j * 3
                path = f"M {start} {y} H {lane} V {over} H {far} V {py} H {px}"
            out.append(f'<path d="{path}" fill="none" stroke="{colour}" stroke-width="2"/>')
            out.append(f'<circle cx="{px}" cy="{py}" r="3" fill="{colour}"/>')
    out.append("</svg>\n")
    return "\n".join(out)


def pictures():
    for name, title, source, names, wiring in PACKAGES:
        yield name, draw(title, source, names, wiring, HEADER, "ICSP header J1")
    name, title, source, names, wiring = NANO_PICTURE
    yield name, draw(title, source, names, wiring, NANO_LINES, "Arduino Nano")


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, text in pictures():
        path = HERE / name
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(name)
        else:
            path.write_text(text)
    if stale:
        print("older than their generator: " + ", ".join(stale) +
              " (run python3 docs/board/wiring/make_wiring.py)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
