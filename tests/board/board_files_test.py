#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The board's schematic (Lepton) and PCB (KiCad) against the netlist they
are made from: the same nets, part by part and pin by pin; the PCB's
design-rule check clean, with every pad connected; and the committed files
those the generators make today.

    /usr/bin/python3 tests/board/board_files_test.py DOCS_BOARD_DIR"""

import csv
import os
import re
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

import pcbnew

BOARD_DIR = Path(sys.argv.pop(1) if len(sys.argv) > 1 else
                 Path(__file__).resolve().parents[2] / "docs" / "board").resolve()
sys.path.insert(0, str(BOARD_DIR))
sys.path.insert(0, str(BOARD_DIR / "schematic"))
sys.path.insert(0, str(BOARD_DIR / "pcb"))
sys.path.insert(0, str(BOARD_DIR / "perfboard"))
import boardnet  # noqa: E402
import make_perfboard  # noqa: E402
import make_schematic  # noqa: E402

SCHEMATIC = BOARD_DIR / "programmer-board.sch"
PCB = BOARD_DIR / "programmer-board.kicad_pcb"
LEPTON = dict(os.environ, GUILE_AUTO_COMPILE="0")


def schematic_pins(sch):
    """(refdes, pin number) -> net, as lepton-netlist reads a schematic."""
    with tempfile.TemporaryDirectory() as scratch:
        out = Path(scratch) / "nets"
        run = subprocess.run(["lepton-netlist", "-g", "geda", "-o", str(out), str(sch)],
                             capture_output=True, text=True, env=LEPTON, cwd=scratch)
        if run.returncode != 0:
            raise AssertionError(f"lepton-netlist failed: {run.stderr[-2000:]}")
        text = out.read_text()
    block = text[text.index("START nets"):text.index("END nets")]
    pins = {}
    for line in block.splitlines()[1:]:
        if " : " not in line:
            continue
        net, members = line.split(" : ", 1)
        for member in members.split(", "):
            ref, number = member.split()
            pins[(ref, int(number))] = net.strip()
    return pins


def pcb_pins(board):
    """(reference, pad number) -> net of every pad on a net."""
    pins = {}
    for fp in board.GetFootprints():
        for pad in fp.Pads():
            if pad.GetNetname() and pad.GetNumber().isdigit():
                pins[(fp.GetReference(), int(pad.GetNumber()))] = pad.GetNetname()
    return pins


def drc(board):
    """(violations, unconnected pads, the report) of KiCad's design-rule check."""
    with tempfile.TemporaryDirectory() as scratch:
        report = Path(scratch) / "drc.rpt"
        pcbnew.WriteDRCReport(board, str(report), pcbnew.EDA_UNITS_MILLIMETRES, True)
        text = report.read_text()
    found = dict((what, int(n)) for n, what in
                 re.findall(r"\*\* Found (\d+) (DRC violations|unconnected pads) \*\*", text))
    return found["DRC violations"], found["unconnected pads"], text


def moved(text, element, old, new):
    """The netlist with one node of one element changed."""
    changed = re.sub(rf"^({element}(?: \S+)*?) {old}\b", rf"\1 {new}", text, count=1,
                     flags=re.M)
    assert changed != text, f"{element} has no node {old}"
    return changed


def holes_of(a, b):
    """The holes a straight wire from a to b passes, ends included."""
    (c0, r0), (c1, r1) = a, b
    if c0 != c1 and r0 != r1:
        raise AssertionError(f"a wire from {a} to {b} is not along a row or a column")
    n = max(abs(c1 - c0), abs(r1 - r0))
    return [(c0 + (c1 > c0) * k - (c1 < c0) * k, r0 + (r1 > r0) * k - (r1 < r0) * k)
            for k in range(n + 1)]


def perfboard_fault(pads, pins, wires):
    """The first way a perfboard plan cannot be followed, or None: a wire
    over another net's pin, two nets' wires meeting other than crossing at
    right angles, a net whose pins its wires do not join."""
    net_at = {place: pins.get(pin) for pin, place in pads.items()}
    ref_at = {place: pin for pin, place in pads.items()}
    passing = {}  # hole -> [(net, "row" or "column", interior)]
    for net, a, b in wires:
        holes = holes_of(a, b)
        way = "row" if a[1] == b[1] else "column"
        for k, hole in enumerate(holes):
            if hole in net_at and net_at[hole] != net:
                ref, number = ref_at[hole]
                return f"a wire of {net} passes over {ref} pin {number} ({net_at[hole]})"
            passing.setdefault(hole, []).append((net, way, 0 < k < len(holes) - 1))
    for hole, here in sorted(passing.items()):
        for i, (net_a, way_a, inside_a) in enumerate(here):
            for net_b, way_b, inside_b in here[i + 1:]:
                if net_a != net_b and not (inside_a and inside_b and way_a != way_b):
                    return f"wires of {net_a} and {net_b} meet at hole {hole}"
    parent = {}

    def root(x):
        while parent.setdefault(x, x) != x:
            x = parent[x]
        return x

    for net, a, b in wires:
        holes = holes_of(a, b)
        for h0, h1 in zip(holes, holes[1:]):
            parent[root((net, h0))] = root((net, h1))
    for net, members in boardnet.Board().nets().items():
        roots = {root((net, pads[pin])) for pin in members if pin in pads}
        if len(roots) > 1:
            return f"the wires of {net} do not join all its pins"
    return None


class Perfboard(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.board = boardnet.Board()
        cls.plan = make_perfboard.make(cls.board)
        cls.pins = cls.board.pins()

    def test_the_plan_can_be_followed(self):
        self.assertIsNone(perfboard_fault(self.plan.pads, self.pins, self.plan.wires))

    def test_every_pin_has_its_hole_and_no_two_share_one(self):
        self.assertLessEqual(set(self.pins), set(self.plan.pads))
        places = list(self.plan.pads.values())
        self.assertEqual(len(places), len(set(places)))
        # The Nano's rows 0.6 inch apart, the socket's 0.3 inch, as the parts are.
        pads = self.plan.pads
        self.assertEqual(pads[("A1", 30)][0] - pads[("A1", 1)][0], 6)
        self.assertEqual(pads[("A1", 15)][1] - pads[("A1", 1)][1], 14)
        self.assertEqual(pads[(boardnet.SOCKET, 18)][0] - pads[(boardnet.SOCKET, 1)][0], 3)
        self.assertEqual(pads[(boardnet.SOCKET, 9)][1] - pads[(boardnet.SOCKET, 1)][1], 8)

    def test_the_check_finds_each_fault(self):
        pads, wires = self.plan.pads, self.plan.wires
        r5 = pads[("R5", 1)]
        d3 = next(w for w in wires if w[0] == "d3")
        # A stretch of a GND wire that passes no pin, for another net to run along.
        taken = set(pads.values())
        along = next((a, b) for net, a0, b0 in wires if net == "GND"
                     for a, b in [holes_of(a0, b0)[1:3]] if len(holes_of(a0, b0)) > 3
                     and a not in taken and b not in taken)
        cases = [
            ("over a pin", [("vpp", (r5[0] - 1, r5[1]), (r5[0] + 1, r5[1]))], [],
             "a wire of vpp passes over R5 pin 1 (d2)"),
            ("along a wire", [("vpp", *along)], [], "wires of GND and vpp meet at hole"),
            ("a wire taken out", [], [d3], "the wires of d3 do not join all its pins"),
        ]
        for name, add, remove, message in cases:
            with self.subTest(name):
                changed = [w for w in wires if w not in remove] + add
                fault = perfboard_fault(pads, self.pins, changed)
                self.assertIsNotNone(fault)
                self.assertIn(message, fault)


class Nets(unittest.TestCase):
    def setUp(self):
        self.board = boardnet.Board()
        self.expected = self.board.pins()

    def test_the_schematics_nets_are_the_netlists(self):
        self.assertIsNone(boardnet.first_difference(self.expected, schematic_pins(SCHEMATIC),
                                                    "schematic"))

    def test_the_pcbs_nets_are_the_netlists(self):
        board = pcbnew.LoadBoard(str(PCB))
        self.assertIsNone(boardnet.first_difference(self.expected, pcb_pins(board), "PCB"))

    def test_every_pin_of_the_netlist_is_compared(self):
        # Each part's every node, and the connectors' pins, are in the table.
        for part in self.board.parts:
            for number, _ in part.physical_pins:
                self.assertIn((part.ref, number), self.expected)
        self.assertIn(("A1", boardnet.NANO_PINS["D2"]), self.expected)
        self.assertIn((boardnet.SOCKET, 4), self.expected)

    def test_a_changed_netlist_is_named_at_its_first_difference(self):
        # A netlist that differs from the drawings in one pin: the schematic
        # drawn from it, and the committed schematic and PCB, disagree at
        # that pin and the message names it.
        text = self.board.text
        # A resistor's first pin, a transistor's base, a diode's anode, each
        # moved to the net of a part elsewhere on the board.
        elsewhere = self.board.part("R20").nodes[0]
        cases = []
        for ref, index in (("R5", 0), ("Q3", 1), ("D1", 0)):
            part = self.board.part(ref)
            old = part.nodes[index]
            cases.append((part, old, elsewhere,
                          f"{ref} pin {part.pin_groups[index][0]}: on net {elsewhere} in the "
                          f"netlist, on net {boardnet.net_name(old)} in the"))
        pcb = pcb_pins(pcbnew.LoadBoard(str(PCB)))
        committed = schematic_pins(SCHEMATIC)
        for part, old, new, message in cases:
            element = ("X" if part.kind == "X" else "") + part.ref
            with self.subTest(element=element):
                changed = boardnet.Board(moved(text, element, old, new)).pins()
                for what, pins in (("schematic", committed), ("PCB", pcb)):
                    self.assertEqual(boardnet.first_difference(changed, pins, what),
                                     f"{message} {what}")
                # And the schematic drawn from the changed netlist carries it.
                with tempfile.TemporaryDirectory() as scratch:
                    sch = Path(scratch) / "changed.sch"
                    sch.write_text(make_schematic.Sheet(boardnet.Board(moved(
                        text, element, old, new))).draw())
                    self.assertIsNone(boardnet.first_difference(changed, schematic_pins(sch),
                                                                "schematic"))

    def test_a_pin_left_out_or_added_is_named(self):
        expected = {("R1", 1): "d6", ("R1", 2): "pa"}
        self.assertEqual(boardnet.first_difference(expected, {("R1", 1): "d6"}, "PCB"),
                         "R1 pin 2: on net pa in the netlist, unconnected in the PCB")
        self.assertEqual(boardnet.first_difference(expected, {**expected, ("R2", 1): "d5"},
                                                   "PCB"),
                         "R2 pin 1: on net d5 in the PCB, not in the netlist")


class DesignRules(unittest.TestCase):
    def test_the_pcb_passes_its_design_rule_check_with_every_pad_connected(self):
        violations, unconnected, report = drc(pcbnew.LoadBoard(str(PCB)))
        self.assertEqual((violations, unconnected), (0, 0), report)

    def test_the_check_sees_a_missing_track_and_a_short(self):
        # Without the tracks of one net its pads are unconnected; a track
        # laid across the pads of two nets is a short.
        text = PCB.read_text()
        name = boardnet.Board().pins()[("R5", 2)]
        net = re.search(rf'\(net (\d+) "{name}"\)', text).group(1)
        kept = [line for line in text.splitlines(keepends=True)
                if not re.match(rf"\s*\((segment|via) .*\(net {net}\)", line)]
        self.assertLess(len(kept), len(text.splitlines()))
        with tempfile.TemporaryDirectory() as scratch:
            cut = Path(scratch) / "cut.kicad_pcb"
            cut.write_text("".join(kept))
            self.assertGreater(drc(pcbnew.LoadBoard(str(cut)))[1], 0)

        board = pcbnew.LoadBoard(str(PCB))
        r5 = board.FindFootprintByReference("R5")
        pads = {int(p.GetNumber()): p for p in r5.Pads()}
        short = pcbnew.PCB_TRACK(board)
        short.SetStart(pads[1].GetPosition())
        short.SetEnd(pads[2].GetPosition())
        short.SetWidth(pcbnew.FromMM(0.4))
        short.SetLayer(pcbnew.F_Cu)
        short.SetNet(pads[1].GetNet())
        board.Add(short)
        self.assertGreater(drc(board)[0], 0)

    def test_every_part_has_its_footprint_and_the_board_its_outline_and_holes(self):
        board = pcbnew.LoadBoard(str(PCB))
        refs = {fp.GetReference() for fp in board.GetFootprints()}
        want = {p.ref for p in boardnet.Board().parts} | {"A1", boardnet.SOCKET}
        self.assertLessEqual(want, refs)
        self.assertEqual(len([r for r in refs if r.startswith("H")]), 4)
        for fp in board.GetFootprints():
            for pad in fp.Pads():
                self.assertNotEqual(pad.GetAttribute(), pcbnew.PAD_ATTRIB_SMD,
                                    fp.GetReference())
        edges = [d for d in board.GetDrawings() if d.GetLayer() == pcbnew.Edge_Cuts]
        self.assertEqual(len(edges), 4)


class Fabrication(unittest.TestCase):
    def test_the_bom_names_every_part_and_the_placement_list_places_it(self):
        fab = BOARD_DIR / "fab"
        with open(fab / "bom.csv", newline="") as f:
            bom = {ref: row for row in csv.DictReader(f) for ref in row["references"].split()}
        with open(fab / "placement.csv", newline="") as f:
            placed = {row["reference"]: row for row in csv.DictReader(f)}
        for part in boardnet.Board().parts:
            with self.subTest(part=part.ref):
                self.assertEqual(bom[part.ref]["part"], part.part)
                self.assertEqual(bom[part.ref]["value"], part.value)
                self.assertIn(part.ref, placed)
        for ref in boardnet.CONNECTORS:
            if ref != "J1" or boardnet.Board().icsp:
                self.assertIn(ref, bom)
                self.assertIn(ref, placed)
        for name in ("F_Cu", "B_Cu", "F_Mask", "B_Mask", "F_SilkS", "B_SilkS", "Edge_Cuts"):
            gerber = (fab / f"programmer-board-{name}.gbr").read_text()
            self.assertIn("%FSLA", gerber, name)
            self.assertTrue(gerber.rstrip().endswith("M02*"), name)
        self.assertTrue((fab / "programmer-board.drl").read_text().startswith("M48"))


class Generators(unittest.TestCase):
    def test_the_committed_schematic_and_its_pictures_are_made_from_todays_netlist(self):
        drawn = make_schematic.Sheet(boardnet.Board()).draw()
        self.assertEqual(SCHEMATIC.read_text(), drawn, "run ./dev board")
        with tempfile.TemporaryDirectory() as scratch:
            svg = Path(scratch) / "schematic.svg"
            subprocess.run(["lepton-cli", "export", "-o", str(svg), str(SCHEMATIC)],
                           check=True, capture_output=True, env=LEPTON, cwd=scratch)
            self.assertEqual((BOARD_DIR / "schematic.svg").read_bytes(), svg.read_bytes(),
                             "run ./dev board")

    def test_the_committed_pcb_and_its_fabrication_files_are_made_from_todays_netlist(self):
        with tempfile.TemporaryDirectory() as scratch:
            pcb = Path(scratch) / PCB.name
            subprocess.run([sys.executable, str(BOARD_DIR / "pcb" / "make_pcb.py"), str(pcb)],
                           check=True, capture_output=True)
            subprocess.run([sys.executable, str(BOARD_DIR / "pcb" / "make_fab.py"), str(pcb),
                            str(Path(scratch) / "fab")], check=True, capture_output=True)
            self.assertEqual(PCB.read_bytes(), pcb.read_bytes(), "run ./dev board")
            made = sorted(p.name for p in (Path(scratch) / "fab").iterdir())
            for name in made:
                with self.subTest(name=name):
                    self.assertEqual((BOARD_DIR / "fab" / name).read_bytes(),
                                     (Path(scratch) / "fab" / name).read_bytes(),
                                     "run ./dev board")


if __name__ == "__main__":
    unittest.main(verbosity=2)
