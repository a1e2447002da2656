#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the fabrication files of a board: Gerbers of both copper layers,
their solder masks and silkscreens and the outline, the Excellon drill file,
the bill of materials with part numbers (bom.csv) and the placement list
(placement.csv).

    /usr/bin/python3 docs/board/pcb/make_fab.py BOARD.kicad_pcb OUTDIR"""

import csv
import sys
from pathlib import Path

import pcbnew

sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
import boardnet  # noqa: E402

LAYERS = [
    ("F_Cu", "F.Cu", "top copper"),
    ("B_Cu", "B.Cu", "bottom copper"),
    ("F_Mask", "F.Mask", "top solder mask"),
    ("B_Mask", "B.Mask", "bottom solder mask"),
    ("F_SilkS", "F.SilkS", "top silkscreen"),
    ("B_SilkS", "B.SilkS", "bottom silkscreen"),
    ("Edge_Cuts", "Edge.Cuts", "board outline"),
]


def gerbers(board, out):
    plot = pcbnew.PLOT_CONTROLLER(board)
    options = plot.GetPlotOptions()
    options.SetOutputDirectory(str(out))
    options.SetPlotFrameRef(False)
    options.SetUseGerberProtelExtensions(False)
    # No creation date or other run-to-run attributes: the same board makes
    # the same files.
    options.SetUseGerberX2format(False)
    options.SetIncludeGerberNetlistInfo(False)
    options.SetCreateGerberJobFile(False)
    options.SetSubtractMaskFromSilk(True)
    options.SetExcludeEdgeLayer(True)
    options.SetDrillMarksType(pcbnew.PCB_PLOT_PARAMS.NO_DRILL_SHAPE)
    options.SetSkipPlotNPTH_Pads(False)
    for attr, suffix, what in LAYERS:
        plot.SetLayer(getattr(pcbnew, attr))
        plot.OpenPlotfile(suffix.replace(".", "_"), pcbnew.PLOT_FORMAT_GERBER, what)
        plot.PlotLayer()
    plot.ClosePlot()
    for path in out.glob("*.gbr"):
        same_each_run(path, "TF.CreationDate")
        same_each_run(path, "Created by KiCad")


def same_each_run(path, marker):
    """Takes out the line that carries the date of the run."""
    lines = path.read_text().splitlines(keepends=True)
    path.write_text("".join(line for line in lines if marker not in line))


def drill(board, out):
    writer = pcbnew.EXCELLON_WRITER(board)
    writer.SetOptions(False, False, board.GetDesignSettings().GetAuxOrigin(), True)
    writer.SetFormat(True)
    # Plated and unplated holes in one file.
    writer.CreateDrillandMapFilesSet(str(out), True, False)
    for path in out.glob("*.drl"):
        same_each_run(path, "date")
        same_each_run(path, "CreationDate")


def bom(board, out):
    net = boardnet.Board()
    described = {p.ref: p for p in net.parts}
    rows = {}
    for fp in board.GetFootprints():
        ref = fp.GetReference()
        if ref in described:
            part = described[ref]
            key = (part.value, part.part, fp.GetFPIDAsString())
        elif ref in boardnet.CONNECTORS:
            key = ("", boardnet.CONNECTORS[ref], fp.GetFPIDAsString())
        else:
            key = ("", "M3 mounting hole (a screw and spacer)", fp.GetFPIDAsString())
        rows.setdefault(key, []).append(ref)
    for refs in rows.values():
        refs.sort(key=natural)
    with open(out / "bom.csv", "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["references", "quantity", "value", "part", "footprint"])
        for key, refs in sorted(rows.items(), key=lambda kv: natural(kv[1][0])):
            w.writerow([" ".join(refs), len(refs), *key])


def placement(board, out):
    origin = board.GetBoardEdgesBoundingBox().GetOrigin()
    with open(out / "placement.csv", "w", newline="") as f:
        w = csv.writer(f)
        w.writerow(["reference", "value", "footprint", "x mm", "y mm", "rotation", "side"])
        for fp in sorted(board.GetFootprints(), key=lambda fp: natural(fp.GetReference())):
            p = fp.GetPosition()
            w.writerow([fp.GetReference(), fp.GetValue(), fp.GetFPIDAsString(),
                         f"{(p.x - origin.x) / 1e6:.3f}", f"{(origin.y - p.y) / 1e6:.3f}",
                         f"{fp.GetOrientationDegrees():.0f}", "top"])


def order_sheet(board, out):
    """What a board house's order form asks, in a line each."""
    box = board.GetBoardEdgesBoundingBox()
    rules = board.GetDesignSettings().GetNetClasses().GetDefault()
    holes = sorted({pad.GetDrillSize().x for fp in board.GetFootprints() for pad in fp.Pads()
                    if pad.GetDrillSize().x} |
                   {via.GetDrillValue() for via in board.GetTracks()
                    if isinstance(via, pcbnew.PCB_VIA)})
    lines = [
        "Burnet 84 programmer board: fabrication files",
        f"size: {box.GetWidth() / 1e6:.2f} x {box.GetHeight() / 1e6:.2f} mm",
        "layers: 2 (F_Cu top, B_Cu bottom), 1.6 mm FR-4, 35 um copper, solder mask and "
        "silkscreen on both sides",
        f"smallest track {rules.GetTrackWidth() / 1e6:.2f} mm, smallest clearance "
        f"{rules.GetClearance() / 1e6:.2f} mm, vias {rules.GetViaDiameter() / 1e6:.2f} mm "
        f"with a {rules.GetViaDrill() / 1e6:.2f} mm drill",
        "holes (mm): " + ", ".join(f"{h / 1e6:.2f}" for h in holes),
        "files: programmer-board-F_Cu.gbr, -B_Cu.gbr (copper), -F_Mask.gbr, -B_Mask.gbr "
        "(solder masks), -F_SilkS.gbr, -B_SilkS.gbr (silkscreens), -Edge_Cuts.gbr (outline), "
        "programmer-board.drl (Excellon, metric, plated and unplated holes), bom.csv, "
        "placement.csv (mm from the board's lower left corner, top side)",
    ]
    (out / "README.txt").write_text("\n".join(lines) + "\n")


def natural(ref):
    head = ref.rstrip("0123456789")
    return head, int(ref[len(head):] or 0)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pcbnew.KIID.SeedGenerator(84)
    board = pcbnew.LoadBoard(sys.argv[1])
    out = Path(sys.argv[2]).resolve()
    out.mkdir(parents=True, exist_ok=True)
    gerbers(board, out)
    drill(board, out)
    bom(board, out)
    placement(board, out)
    order_sheet(board, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
