#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Makes the programmer board's two-layer PCB (programmer-board.kicad_pcb)
from its netlist: every part through-hole with its footprint from KiCad's
library, placed stage by stage between the Nano's headers and the socket,
and every net routed by the grid router beside this file.

    /usr/bin/python3 docs/board/pcb/make_pcb.py OUT.kicad_pcb

Runs with KiCad 6's pcbnew module (Debian's kicad), headless."""

import math
import sys
from pathlib import Path

import pcbnew

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
sys.path.insert(0, str(Path(__file__).resolve().parent))
import boardnet  # noqa: E402
import router  # noqa: E402

LIBRARY = Path("/usr/share/kicad/footprints")

# Design rules any hobbyist's board house makes (mm).
TRACK, CLEARANCE, VIA, VIA_DRILL = 0.4, 0.2, 0.8, 0.4
PITCH = 0.635  # the router's grid: a quarter of the parts' 2.54 mm
EDGE_KEEP = 1.0

SLOT_W, SLOT_H = 15.24, 7.62  # one part's place in a stage's block
ROWS = 11
MARGIN = 5.08


def footprint_of(part):
    """KiCad library and footprint for a part of the netlist."""
    if part.kind == "R" and "0.5 W" in part.part:
        return "Resistor_THT", "R_Axial_DIN0309_L9.0mm_D3.2mm_P12.70mm_Horizontal"
    if part.kind == "R":
        return "Resistor_THT", "R_Axial_DIN0207_L6.3mm_D2.5mm_P10.16mm_Horizontal"
    if part.kind == "D" and "DO-34" in part.part:
        return "Diode_THT", "D_DO-34_SOD68_P7.62mm_Horizontal"
    if part.kind == "D":
        return "Diode_THT", "D_DO-41_SOD81_P10.16mm_Horizontal"
    if "DIP-14" in part.part:
        # The IC goes in a socket: the footprint draws the socket's outline.
        return "Package_DIP", "DIP-14_W7.62mm_Socket"
    if part.kind == "C" and part.polarised:
        return "Capacitor_THT", "CP_Radial_D5.0mm_P2.00mm"
    if part.kind == "C":
        return "Capacitor_THT", "C_Disc_D5.0mm_W2.5mm_P5.00mm"
    if part.kind in "QXM":
        return "Package_TO_SOT_THT", "TO-92_Inline_Wide"
    sys.exit(f"no footprint for {part.ref} ({part.part})")


CONNECTOR_FOOTPRINTS = {
    "A1": ("Module", "Arduino_Nano"),
    boardnet.SOCKET: ("Package_DIP", "DIP-18_W7.62mm_Socket"),
    "J1": ("Connector_PinHeader_2.54mm", "PinHeader_1x06_P2.54mm_Vertical"),
}


def mm(value):
    return pcbnew.FromMM(value)


def point(x, y):
    return pcbnew.wxPoint(mm(x), mm(y))


def load(lib, name):
    fp = pcbnew.FootprintLoad(str(LIBRARY / f"{lib}.pretty"), name)
    if fp is None:
        sys.exit(f"footprint {lib}:{name} is not installed (Debian's kicad-footprints)")
    fp.SetFPID(pcbnew.LIB_ID(lib, name))
    return fp


class Layout:
    def __init__(self, board_net):
        self.net = board_net
        self.board = pcbnew.BOARD()
        self.nets = {}
        self._rules()

    def _rules(self):
        ds = self.board.GetDesignSettings()
        ds.SetCopperLayerCount(2)
        default = ds.GetNetClasses().GetDefault()
        default.SetClearance(mm(CLEARANCE))
        default.SetTrackWidth(mm(TRACK))
        default.SetViaDiameter(mm(VIA))
        default.SetViaDrill(mm(VIA_DRILL))
        ds.SetCopperEdgeClearance(mm(0.5))

    def net_item(self, name):
        if name not in self.nets:
            item = pcbnew.NETINFO_ITEM(self.board, name)
            self.board.Add(item)
            self.nets[name] = item
        return self.nets[name]

    def place(self, ref, lib, name, x, y, angle, value, pin_nets):
        fp = load(lib, name)
        fp.SetReference(ref)
        fp.SetValue(value)
        self.board.Add(fp)
        fp.SetPosition(point(x, y))
        if angle:
            fp.SetOrientationDegrees(angle)
        for pad in fp.Pads():
            number = int(pad.GetNumber()) if pad.GetNumber().isdigit() else None
            if number in pin_nets:
                pad.SetNet(self.net_item(pin_nets[number]))
        return fp

    def build(self):
        pins = self.net.pins()
        # Each part takes as many places of a column as its pads need.
        places, col, row = [], 0, 0
        for part in self.net.stage_parts():
            fp = load(*footprint_of(part))
            xs = [p.GetPosition().x / 1e6 for p in fp.Pads()]
            ys = [p.GetPosition().y / 1e6 for p in fp.Pads()]
            need = math.ceil((max(ys) - min(ys) + 5.08) / SLOT_H)
            if row + need > ROWS:
                col, row = col + 1, 0
            places.append((part, col, row, max(xs) - min(xs)))
            row += need
        cols = col + 1
        nano_w = 15.24
        x_slots = MARGIN + nano_w + 7.62
        x_socket = x_slots + cols * SLOT_W + 5.08
        width = x_socket + 7.62 + 10.16 + MARGIN
        height = MARGIN * 2 + ROWS * SLOT_H
        self.width, self.height = width, height
        y_nano = MARGIN + 5.08
        # The Nano along the left edge, USB towards the bottom edge.
        self.place("A1", *CONNECTOR_FOOTPRINTS["A1"], MARGIN + 2.54, y_nano, 0,
                   "Arduino Nano", {n: pins[("A1", n)] for (r, n) in pins if r == "A1"})
        socket = boardnet.SOCKET
        self.place(socket, *CONNECTOR_FOOTPRINTS[socket], x_socket, MARGIN + 10.16, 0,
                   "DIP-18 socket", {n: pins[(socket, n)] for (r, n) in pins if r == socket})
        if any(r == "J1" for r, _ in pins):
            # Below the socket, away from the corner's mounting hole.
            self.place("J1", *CONNECTOR_FOOTPRINTS["J1"], x_socket + 7.62,
                       MARGIN + 10.16 + 8 * 2.54 + 12.7, 0, "ICSP",
                       {n: pins[("J1", n)] for (r, n) in pins if r == "J1"})
        for part, col, row, span in places:
            # Pads on the 2.54 mm grid, the part in the middle of its place.
            x = x_slots + col * SLOT_W + round((SLOT_W - span) / 2 / 2.54) * 2.54
            y = MARGIN + row * SLOT_H + 3.81
            self.place(part.ref, *footprint_of(part), x, y, 0,
                       part.value or part.part.split(" (")[0],
                       {n: boardnet.net_name(node) for n, node in part.physical_pins})
        for i, (x, y) in enumerate([(3.5, 3.5), (width - 3.5, 3.5), (3.5 + 22, height - 3.5),
                                    (width - 3.5, height - 3.5)]):
            self.place(f"H{i + 1}", "MountingHole", "MountingHole_3.2mm_M3", x, y, 0,
                       "M3", {})
        self.outline()
        self.labels()

    def outline(self):
        corners = [(0, 0), (self.width, 0), (self.width, self.height), (0, self.height)]
        for a, b in zip(corners, corners[1:] + corners[:1]):
            seg = pcbnew.PCB_SHAPE(self.board)
            seg.SetShape(pcbnew.SHAPE_T_SEGMENT)
            seg.SetStart(point(*a))
            seg.SetEnd(point(*b))
            seg.SetLayer(pcbnew.Edge_Cuts)
            seg.SetWidth(mm(0.1))
            self.board.Add(seg)

    def text(self, value, x, y, size=1.0, layer=pcbnew.F_SilkS):
        t = pcbnew.PCB_TEXT(self.board)
        t.SetText(value)
        t.SetPosition(point(x, y))
        t.SetTextSize(pcbnew.wxSize(mm(size), mm(size)))
        t.SetTextThickness(mm(size * 0.15))
        t.SetLayer(layer)
        self.board.Add(t)

    def labels(self):
        """The silkscreen beyond the footprints' own: the transistors' and
        TL431s' pins, the header pins' names, the board's name."""
        for part in self.net.parts:
            if part.kind in "QXM" and len(part.nodes) == 3:
                fp = self.board.FindFootprintByReference(part.ref)
                names = {n: name for n, name in zip(part.numbers, part.names)}
                for pad in fp.Pads():
                    p = pad.GetPosition()
                    self.text(names.get(int(pad.GetNumber()), ""), p.x / 1e6, p.y / 1e6 + 2.45,
                              0.7)
        nano = self.board.FindFootprintByReference("A1")
        for pad in nano.Pads():
            name = boardnet.nano_label(int(pad.GetNumber()))
            p = pad.GetPosition()
            left = int(pad.GetNumber()) <= 15
            # Between the rows, but outside them beside the USB socket's outline.
            inward = p.y / 1e6 - nano.GetPosition().y / 1e6 < 28
            side = (1 if left else -1) * (1 if inward else -1)
            self.text(name, p.x / 1e6 + 3.2 * side, p.y / 1e6, 0.8)
        socket = self.board.FindFootprintByReference(boardnet.SOCKET)
        for pad in socket.Pads():
            number = int(pad.GetNumber())
            if number in self.net.socket:
                p = pad.GetPosition()
                self.text(boardnet.SOCKET_NAMES[number], p.x / 1e6 + (-3.6 if number <= 9 else 3.6),
                          p.y / 1e6, 0.7)
        header = self.board.FindFootprintByReference("J1")
        if header:
            for pad in header.Pads():
                p = pad.GetPosition()
                self.text(boardnet.ICSP_NAMES[int(pad.GetNumber())].split("/")[0],
                          p.x / 1e6 + 4.6, p.y / 1e6, 0.8)
        self.text("Burnet 84 programmer", self.width / 2, self.height - 1.8, 1.2)

    def route(self):
        """Routes every net; the nets that found no way go first in the next
        try, on a fresh grid, until all are routed or the tries run out.
        The tracks go on the board once all are found."""
        first = []
        for _ in range(8):
            failed, found = self.route_in_order(first)
            if not failed:
                break
            first = list(dict.fromkeys(failed + first))
        for grid, name, path in found:
            self.emit(grid, name, path)
        return failed

    def route_in_order(self, first):
        grid = router.Grid(self.width, self.height, PITCH, CLEARANCE, TRACK, VIA)
        grid.block_outside(EDGE_KEEP, EDGE_KEEP, self.width - EDGE_KEEP, self.height - EDGE_KEEP)
        ids = {name: k for k, name in enumerate(sorted(self.nets))}
        terminals = {}
        for fp in self.board.GetFootprints():
            for pad in fp.Pads():
                box = pad.GetBoundingBox()
                rect = (box.GetX() / 1e6, box.GetY() / 1e6, box.GetRight() / 1e6,
                        box.GetBottom() / 1e6)
                name = pad.GetNetname()
                net = ids[name] if name in ids else router.BLOCKED
                grid.add_copper(rect, net)
                if net != router.BLOCKED:
                    inside = [i for i in grid.near(rect, 0.0001)
                              if pad.HitTest(point(*grid.at(i % grid.cols, i // grid.cols)))]
                    terminals.setdefault(name, []).append(inside)
        # Short nets first, they have the fewest ways round; but those that
        # failed a try before all of them.
        order = sorted(terminals, key=lambda n: (n not in first, first.index(n) if n in first
                                                 else 0, self.spread(grid, terminals[n])))
        failed, found = [], []
        for name in order:
            if not self.route_net(grid, ids[name], name, terminals[name], found):
                failed.append(name)
        return failed, found

    @staticmethod
    def spread(grid, pads):
        xs = [i % grid.cols for cells in pads for i in cells]
        ys = [i // grid.cols for cells in pads for i in cells]
        return (max(xs) - min(xs)) + (max(ys) - min(ys))

    def route_net(self, grid, net, name, pads, found):
        def centre(cells):
            return (sum(i % grid.cols for i in cells) / len(cells),
                    sum(i // grid.cols for i in cells) / len(cells))

        tree = {(layer, i) for i in pads[0] for layer in (0, 1)}
        left = pads[1:]
        ok = True
        while left:
            # The pad nearest the tree next.
            tc = centre([i for _, i in tree])
            left.sort(key=lambda cells: abs(centre(cells)[0] - tc[0]) +
                      abs(centre(cells)[1] - tc[1]))
            cells = left.pop(0)
            if any((layer, i) in tree for i in cells for layer in (0, 1)):
                continue
            goal = centre(cells)
            path = grid.route(net, tree, [(layer, i) for i in cells for layer in (0, 1)],
                              (round(goal[0]), round(goal[1])))
            if path is None:
                ok = False
                continue
            grid.commit(net, path)
            found.append((grid, name, path))
            tree |= set(path)
            tree |= {(layer, i) for i in cells for layer in (0, 1)}
        return ok

    def emit(self, grid, name, path):
        runs, vias = router.segments(path)
        layers = [pcbnew.F_Cu, pcbnew.B_Cu]
        for layer, a, b in runs:
            track = pcbnew.PCB_TRACK(self.board)
            track.SetStart(point(*grid.at(a % grid.cols, a // grid.cols)))
            track.SetEnd(point(*grid.at(b % grid.cols, b // grid.cols)))
            track.SetWidth(mm(TRACK))
            track.SetLayer(layers[layer])
            track.SetNet(self.nets[name])
            self.board.Add(track)
        for i in vias:
            via = pcbnew.PCB_VIA(self.board)
            via.SetPosition(point(*grid.at(i % grid.cols, i // grid.cols)))
            via.SetWidth(mm(VIA))
            via.SetDrill(mm(VIA_DRILL))
            via.SetLayerPair(pcbnew.F_Cu, pcbnew.B_Cu)
            via.SetNet(self.nets[name])
            self.board.Add(via)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    # The same identifiers each run, so the same netlist makes the same file.
    pcbnew.KIID.SeedGenerator(84)
    layout = Layout(boardnet.Board())
    layout.build()
    failed = layout.route()
    if failed:
        sys.exit("could not route: " + ", ".join(failed))
    layout.board.Save(sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
