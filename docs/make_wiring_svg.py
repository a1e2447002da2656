#!/usr/bin/env python3
"""Draws the programmer board's wiring (docs/wiring.svg): an Arduino Nano or
Uno, the PIC in its socket, the Vdd switch and the MCLR stage from a 13 V
supply. Run: python3 docs/make_wiring_svg.py > docs/wiring.svg"""

import sys

W, H = 960, 600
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


def resistor(x, y, label, vertical=False):
    if vertical:
        add(f'<rect x="{x - 6}" y="{y}" width="12" height="30" fill="white" stroke="#333"/>')
        add(f'<text x="{x + 10}" y="{y + 19}">{label}</text>')
    else:
        add(f'<rect x="{x}" y="{y - 6}" width="30" height="12" fill="white" stroke="#333"/>')
        add(f'<text x="{x}" y="{y - 10}">{label}</text>')


def transistor(x, y, name, kind):
    add(f'<circle cx="{x}" cy="{y}" r="16" fill="white" stroke="#333" stroke-width="2"/>')
    add(f'<text x="{x}" y="{y + 4}" text-anchor="middle" font-size="11">{kind}</text>')
    add(f'<text x="{x}" y="{y - 22}" text-anchor="middle">{name}</text>')


add(f'<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" '
    f'viewBox="0 0 {W} {H}" font-family="DejaVu Sans, sans-serif" font-size="13">')
add(f'<rect width="{W}" height="{H}" fill="white"/>')
add('<text x="20" y="30" font-size="18" font-weight="bold">Burnet 84 serial programmer: '
    'Arduino Nano / Uno (ATmega328P, 16 MHz)</text>')

# The Arduino.
box(40, 70, 220, 380, "Arduino Nano / Uno")
arduino = {"D8 (PB0)": 130, "D9 (PB1)": 170, "D4 (PD4)": 230, "D5 (PD5)": 290,
           "D6 (PD6)": 350, "5V": 400, "GND": 430}
for label, y in arduino.items():
    pin(260, y, label, "end")
add('<text x="60" y="110">USB to the computer</text>')
add('<text x="60" y="460" font-size="11">RESET: 10 uF to GND (after flashing)</text>')

# The PIC in its socket.
box(700, 70, 220, 300, "PIC16F84 / 16F83 / 16C84")
pic = {"RB6 (12) clock": 130, "RB7 (13) data": 170, "VDD (14)": 230, "MCLR (4)": 290,
       "VSS (5)": 340}
for label, y in pic.items():
    pin(700, y, label)

# Clock and data.
wire([(260, 130), (700, 130)], label="clock", at=(470, 124))
resistor(400, 170, "470 R")
wire([(260, 170), (400, 170)])
wire([(430, 170), (700, 170)], label="data (both ways)", at=(470, 164))
resistor(560, 190, "10 k to 5V", vertical=True)
wire([(560, 170), (560, 190)])
resistor(330, 140, "10 k to GND", vertical=True)
wire([(330, 130), (330, 140)])

# Vdd switch: D4 drives T1 (NPN), which pulls the base of T2 (PNP) low.
transistor(360, 230, "T1", "NPN")
transistor(520, 230, "T2", "PNP")
wire([(260, 230), (300, 230)], colour="#333")
resistor(300, 230, "4k7")
wire([(330, 230), (344, 230)], colour="#333")
wire([(376, 230), (504, 230)], colour="#333", label="T2 base (4k7)", at=(395, 222))
wire([(536, 230), (700, 230)], colour="#c03030", label="Vdd 5 V switched", at=(560, 222))
add('<text x="500" y="265" font-size="11">T2 emitter to 5V</text>')

# MCLR: D5 switches 13 V through T3 (NPN) and T4 (PNP); D6 pulls MCLR low through T5.
transistor(360, 290, "T3", "NPN")
transistor(520, 290, "T4", "PNP")
wire([(260, 290), (300, 290)], colour="#333")
resistor(300, 290, "4k7")
wire([(330, 290), (344, 290)], colour="#333")
wire([(376, 290), (504, 290)], colour="#333", label="T4 base (4k7, 10 k to 13 V)", at=(380, 282))
wire([(536, 290), (700, 290)], colour="#8030c0", label="MCLR: 0 V / Vdd / 13 V", at=(560, 282))
transistor(620, 350, "T5", "NPN")
wire([(260, 350), (604, 350)], colour="#333", label="D6 through 4k7: MCLR to 0 V", at=(300, 344))
wire([(620, 334), (620, 290)], colour="#8030c0")
add('<text x="540" y="390" font-size="11">1k from Vdd to MCLR with a diode (1N4148)</text>')
add('<text x="540" y="405" font-size="11">so 13 V never reaches Vdd</text>')

# Supply and ground.
box(40, 500, 220, 70, "13 V supply (12-14 V)", fill="#fff4e0")
wire([(260, 520), (520, 520), (520, 306)], colour="#e08000", label="13 V to T4 emitter", at=(300, 514))
wire([(260, 430), (680, 430), (680, 340), (700, 340)], colour="#333", label="GND (common)", at=(300, 424))
wire([(260, 550), (300, 550), (300, 430)], colour="#333")

add('<text x="700" y="470" font-size="12">Pin numbers: 18-pin DIP.</text>')
add('<text x="700" y="490" font-size="12">Firmware: firmware/board (BoardPins.h).</text>')
add('</svg>')
sys.stdout.write("\n".join(out) + "\n")
