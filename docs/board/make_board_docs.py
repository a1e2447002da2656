#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the programmer board's perfboard plan (layout.svg, drawn by
perfboard/make_perfboard.py) and parts list with its wiring list (parts.md)
from its netlist,
programmer-board.cir, the one source of the circuit. The schematic and the
PCB have generators of their own (schematic/, pcb/; `./dev board` runs all).

    python3 docs/board/make_board_docs.py           # writes the two files
    python3 docs/board/make_board_docs.py --check   # fails when one differs
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parent / "perfboard"))
import boardnet  # noqa: E402
import make_perfboard  # noqa: E402

HERE = boardnet.HERE


def pin_names(board):
    """Every wired pin's name for the lists: "R5 pin 1", "Q3 B (pin 2)",
    "Nano D2 (pin 5)", "socket pin 4 (MCLR)"."""
    names = {}
    for part in board.parts:
        for number, _ in part.physical_pins:
            names[(part.ref, number)] = f"{part.ref} {part.physical_pin_text(number)}"
    for ref, number, _ in board.connectors():
        if ref == "A1":
            names[(ref, number)] = f"Nano {boardnet.nano_label(number)} (A1 pin {number})"
        elif ref == boardnet.SOCKET:
            names[(ref, number)] = f"socket pin {number} ({boardnet.SOCKET_NAMES[number]})"
        else:
            names[(ref, number)] = f"ICSP pin {number} ({boardnet.ICSP_NAMES[number]})"
    return names


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def solder_order(board):
    """The steps of the assembly, kind by kind, each naming its parts."""
    def natural(part):
        head = part.ref.rstrip("0123456789")
        return head, int(part.ref[len(head):] or 0)

    def refs(parts):
        return ", ".join(f"{p.ref} ({p.value})" if p.value else p.ref
                         for p in sorted(parts, key=natural))

    def pins_left_to_right(part):
        order = sorted((n, part.names[k]) for k, group in enumerate(part.pin_groups)
                       for n in group)
        return "-".join(name for _, name in order)

    kinds = [
        ([p for p in board.parts if p.kind == "R"],
         "The resistors {}: measure each before it goes in, the colour bands of 1 % and "
         "0.1 % parts are easy to misread."),
        ([p for p in board.parts if p.kind == "D"],
         "The diodes {}: the band is the cathode, pin 1 (the square pad on the PCB, the "
         "left hole on the perfboard plan)."),
        ([p for p in board.parts if p.kind == "C" and not p.polarised],
         "The ceramic capacitors {}."),
        ([p for p in board.parts if "DIP" in p.part],
         "A socket of the IC's size for each of {} (the IC goes in last, its notch as "
         "the silkscreen draws it)."),
    ]
    steps = [text.format(refs(parts)) for parts, text in kinds if parts]
    to92 = [p for p in board.parts if len(p.nodes) == 3 and p.kind in "QXM"]
    if to92:
        types = {}
        for p in to92:
            types.setdefault((p.part.split(" (")[0], pins_left_to_right(p)), []).append(p)
        steps.append("The TO-92 parts, flat face as the silkscreen draws it, pins 1-2-3 from "
                     "the left: " + "; ".join(f"{name} ({pins}): {refs(r)}"
                                              for (name, pins), r in types.items()) +
                     ". Parts that look alike have different pins: read each one's print.")
    polar = [p for p in board.parts if p.polarised]
    if polar:
        steps.append(f"The electrolytic capacitors {refs(polar)}: the + leg in the pad marked "
                     "+, the stripe (minus) towards the other.")
    steps.append(f"The 18-pin socket {boardnet.SOCKET}, its notch (pin 1, the square pad) as "
                 "the silkscreen draws it" + (", and the ICSP header J1." if board.icsp else "."))
    steps.append("The Nano's two 1 x 15 female headers (A1): push them onto the Nano, put it "
                 "in the board and solder them so, for them to line up.")
    return steps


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
    lines += ["", "## Solder in this order", "",
              "Lowest parts first, so that the board lies flat on the bench while you solder.",
              ""]
    lines += [f"{k}. {step}" for k, step in enumerate(solder_order(board), 1)]
    lines += ["", "## Wiring, net by net", "",
              "Every pin in a row is wired to every other in it.", ""]
    for net, pins in board.nets().items():
        lines.append(f"- **{net}**: " + ", ".join(names[p] for p in pins))
    return "\n".join(lines) + "\n"


def main():
    board = boardnet.Board()
    outputs = {"layout.svg": make_perfboard.svg(make_perfboard.make(board)),
               "parts.md": parts_md(board)}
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
