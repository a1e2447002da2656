#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the programmer board's wiring (docs/wiring.svg): an Arduino Nano or
Uno, the PIC in its socket, the Vdd switch and the MCLR stage from a 13 V
supply. Run: python3 docs/make_wiring_svg.py > docs/wiring.svg"""

import sys

W, H = 1050, 690
out = []


def add(s):
    out.append(s)


def box(x, y, w, h, title, fill="#f4f4f4"):
    add(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="6" fill="{fill}" stroke="#333" stroke-width="2"/>')
    add(f'<text x="{x + w / 2}" y="{y + 20}" text-anchor="middle" font-weight="bold">{title}</text>')


def pin(x, y, label, anchor="start"):
    add(f'<circle cx="{x}" cy="{y}" r="4" fill="#333"/>')
    dx = 8 if anchor == "start" else -8
    add(f'<text x="{x + dx}" y="{y + 4}" text-anchor="{anchor}">{label}</text>')


def wire(points, colour="#1f5fbf", label=None, at=None):
    path = " ".join(f"{x},{y}" for x, y in points)
    add(f'<polyline points="{path}" fill="none" stroke="{colour}" stroke-width="2.5"/>')
    if label and at:
        add(f'<text x="{at[0]}" y="{at[1]}" fill="{colour}">{label}</text>')


def rising_wire(x, bottom, top, hops, colour, label=None, at=None):
    # A vertical wire that jumps over the horizontal wires it crosses (at the
    # heights in hops), so a crossing never reads as a joint.
    d = f"M{x},{bottom}"
    for y in sorted(hops, reverse=True):
        d += f" L{x},{y + 6} A6,6 0 0,1 {x},{y - 6}"
    d += f" L{x},{top}"
    add(f'<path d="{d}" fill="none" stroke="{colour}" stroke-width="2.5"/>')
    if label and at:
        add(f'<text x="{at[0]}" y="{at[1]}" fill="{colour}">{label}</text>')


def joint(x, y, colour="#333"):
    add(f'<circle cx="{x}" cy="{y}" r="3.5" fill="{colour}"/>')


def resistor(x, y, label, vertical=False):
    if vertical:
        add(f'<rect x="{x - 6}" y="{y}" width="12" height="30" fill="white" stroke="#333"/>')
        add(f'<text x="{x + 10}" y="{y + 19}">{label}</text>')
    else:
        add(f'<rect x="{x}" y="{y - 6}" width="30" height="12" fill="white" stroke="#333"/>')
        add(f'<text x="{x}" y="{y - 10}">{label}</text>')


def transistor(x, y, name, kind, name_right=False):
    add(f'<circle cx="{x}" cy="{y}" r="16" fill="white" stroke="#333" stroke-width="2"/>')
    add(f'<text x="{x}" y="{y + 4}" text-anchor="middle" font-size="11">{kind}</text>')
    if name_right:
        add(f'<text x="{x + 22}" y="{y + 5}">{name}</text>')
    else:
        add(f'<text x="{x}" y="{y - 22}" text-anchor="middle">{name}</text>')


def note(x, y, lines, size=11, step=15):
    for i, line in enumerate(lines):
        add(f'<text x="{x}" y="{y + i * step}" font-size="{size}">{line}</text>')


add(f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" '
    f'viewBox="0 0 {W} {H}" font-family="DejaVu Sans, sans-serif" font-size="13">')
add(f'<rect width="{W}" height="{H}" fill="white"/>')
add('<text x="20" y="30" font-size="18" font-weight="bold">Burnet 84 serial programmer: '
    'Arduino Nano / Uno (ATmega328P, 16 MHz)</text>')

# One row per line, the same height on both boards, so every wire runs straight.
CLOCK, DATA, VDD, MCLR, PULL, V5, GND = 130, 200, 280, 360, 440, 500, 530
LEFT, RIGHT = 260, 760  # the Arduino's pin edge, the PIC's

# The Arduino.
box(40, 70, 220, 490, "Arduino Nano / Uno")
arduino = {"D8 (PB0)": CLOCK, "D9 (PB1)": DATA, "D4 (PD4)": VDD, "D5 (PD5)": MCLR,
           "D6 (PD6)": PULL, "5V": V5, "GND": GND}
for label, y in arduino.items():
    pin(LEFT, y, label, "end")
add('<text x="60" y="110">USB to the computer</text>')
add('<text x="60" y="576" font-size="11">RESET: 10 uF to GND (after flashing)</text>')

# The PIC in its socket.
box(RIGHT, 70, 270, 410, "PIC16F84A / 16F84 / 16F83 / 16C84")
pic = {"RB6 (12) clock": CLOCK, "RB7 (13) data": DATA, "VDD (14)": VDD, "MCLR (4)": MCLR,
       "VSS (5)": PULL}
for label, y in pic.items():
    pin(RIGHT, y, label)

# Clock and data; the pull-down hangs under the clock line, the pull-up under
# the data line, each well clear of the next line down.
wire([(LEFT, CLOCK), (RIGHT, CLOCK)], label="clock", at=(500, CLOCK - 6))
wire([(330, CLOCK), (330, CLOCK + 10)])
resistor(330, CLOCK + 10, "10 k to GND", vertical=True)
joint(330, CLOCK, "#1f5fbf")
wire([(LEFT, DATA), (460, DATA)])
resistor(460, DATA, "470 R")
wire([(490, DATA), (RIGHT, DATA)], label="data (both ways)", at=(520, DATA - 6))
wire([(660, DATA), (660, DATA + 10)])
resistor(660, DATA + 10, "10 k to 5V", vertical=True)
joint(660, DATA, "#1f5fbf")

# Vdd switch: D4 drives T1 (NPN), which pulls the base of T2 (PNP) low.
transistor(370, VDD, "T1", "NPN")
transistor(540, VDD, "T2", "PNP")
wire([(LEFT, VDD), (300, VDD)], colour="#333")
resistor(300, VDD, "4k7")
wire([(330, VDD), (354, VDD)], colour="#333")
wire([(386, VDD), (524, VDD)], colour="#333", label="T2 base (4k7)", at=(405, VDD - 8))
wire([(556, VDD), (RIGHT, VDD)], colour="#c03030", label="Vdd 5 V switched", at=(585, VDD - 8))
add(f'<text x="540" y="{VDD + 34}" text-anchor="middle" font-size="11">T2 emitter to 5V</text>')

# MCLR: D5 switches 13 V through T3 (NPN) and T4 (PNP); D6 pulls MCLR low through T5.
transistor(370, MCLR, "T3", "NPN")
transistor(540, MCLR, "T4", "PNP")
wire([(LEFT, MCLR), (300, MCLR)], colour="#333")
resistor(300, MCLR, "4k7")
wire([(330, MCLR), (354, MCLR)], colour="#333")
wire([(386, MCLR), (524, MCLR)], colour="#333", label="T4 base (4k7)", at=(405, MCLR - 8))
add(f'<text x="405" y="{MCLR + 20}" font-size="11">T4 base: 10 k to 13 V</text>')
wire([(556, MCLR), (RIGHT, MCLR)], colour="#8030c0", label="MCLR: 0 V / Vdd / 13 V",
     at=(580, MCLR - 8))
transistor(650, PULL, "T5", "NPN", name_right=True)
wire([(260, PULL), (634, PULL)], colour="#333", label="D6 through 4k7: MCLR to 0 V",
     at=(300, PULL - 8))
wire([(650, PULL - 16), (650, MCLR)], colour="#8030c0")
joint(650, MCLR, "#8030c0")
note(RIGHT, 508, ["1 k from Vdd to MCLR with a diode (1N4148)",
                  "so 13 V never reaches Vdd"])

# Supply and ground.
box(40, 590, 220, 70, "13 V supply (12-14 V)", fill="#fff4e0")
wire([(LEFT, 640), (540, 640)], colour="#e08000", label="13 V to T4 emitter", at=(320, 634))
rising_wire(540, 640, MCLR + 16, [GND, PULL], "#e08000")
wire([(LEFT, GND), (740, GND), (740, PULL), (RIGHT, PULL)], colour="#333",
     label="GND (common)", at=(320, GND - 6))
wire([(LEFT, 610), (300, 610), (300, GND)], colour="#333")
joint(300, GND)

note(RIGHT, 570, ["Pin numbers: 18-pin DIP.", "Firmware: firmware/board (BoardPins.h)."],
     size=12, step=20)
add('</svg>')
sys.stdout.write("\n".join(out) + "\n")
