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
