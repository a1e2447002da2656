# SPDX-License-Identifier: GPL-3.0-or-later
"""The programmer board as its netlist, programmer-board.cir, describes it:
the parts with their annotations, and every net as the physical pins it
joins. The schematic's, the PCB's and the documents' generators all read
the board from here, and the net test compares their nets with these.

A pin is (reference, number): the number printed in the part's data sheet
or footprint (a diode's cathode is 1 and its anode 2, a polarised
capacitor's + is 1, the Nano's header pins are numbered 1-30 as on its
footprint, the socket's 1-18 and the ICSP header's 1-6)."""

import re
import sys
from collections import OrderedDict
from pathlib import Path

HERE = Path(__file__).resolve().parent
NETLIST = HERE / "programmer-board.cir"

# The stages, in the order the schematic and the board lay them out.
GROUPS = OrderedDict([
    ("drive", "The pumps' drive"),
    ("pump", "VPP: charge pump on timer 0"),
    ("clamp", "VPP: reservoir and TL431 clamp, 11 V and 13 V"),
    ("vpp9", "VPP: the 9 V mode"),
    ("mclr", "MCLR: VPP switch and pull-down"),
    ("vdd", "VDD: supply and switch"),
    ("lines", "Clock, data and PGM lines"),
    ("sense", "The board measures itself"),
])

# The Arduino Nano's header pins by name (its footprint's pad numbers).
NANO_PINS = {"D1": 1, "D0": 2, "RESET": 3, "GND": 4, "3V3": 17, "AREF": 18, "5V": 27,
             "RESET2": 28, "GND2": 29, "VIN": 30, "D13": 16}
NANO_PINS.update({f"D{n}": n + 3 for n in range(2, 13)})
NANO_PINS.update({f"A{n}": 19 + n for n in range(8)})
NANO_NAMES = {number: name for name, number in NANO_PINS.items()}


def nano_label(number):
    """The name printed beside a Nano pin (both GND pins say GND)."""
    name = NANO_NAMES.get(number, "")
    return {"GND2": "GND", "RESET2": "RESET"}.get(name, name)

SOCKET_NAMES = {1: "RA2", 2: "RA3", 3: "RA4", 4: "MCLR", 5: "VSS", 6: "RB0", 7: "RB1",
                8: "RB2", 9: "RB3", 10: "RB4", 11: "RB5", 12: "RB6", 13: "RB7", 14: "VDD",
                15: "RA6", 16: "RA7", 17: "RA0", 18: "RA1"}
ICSP_NAMES = {1: "MCLR/VPP", 2: "VDD", 3: "VSS", 4: "ICSPDAT", 5: "ICSPCLK", 6: "PGM"}

# Each kind of part: the names of its pins in the element's node order, and
# how a "pins=" annotation's names become pin numbers.
ROLES = {"Q": ["C", "B", "E"], "D": ["A", "K"], "X": ["K", "A", "REF"], "M": ["D", "G", "S"]}
PIN_NUMBER_OF_NAME = {"A": 2, "K": 1, "+": 1, "-": 2}


class Part:
    def __init__(self, ref, kind, nodes, pins, annotation, value):
        self.ref = ref
        self.kind = kind
        self.nodes = nodes
        # The pin numbers of each node (a node may join several pins, as
        # gates in parallel), and the names the data sheet gives them.
        self.pin_groups = pins
        self.numbers = [group[0] for group in pins]
        roles = annotation.get("roles")
        self.names = roles.split(",") if roles else (
            ROLES.get(kind, [])[:len(nodes)] or
            (["+", "-"] if annotation.get("pins") == "+,-" else ["1", "2"]))
        self.roles_given = bool(roles)
        self.part = annotation["part"]
        self.value = value
        self.group = annotation["group"]
        self.pol = annotation.get("pol", "")
        # The perfboard place (column, row, direction), where the netlist gives one.
        self.at = tuple(annotation["at"].split(",")) if "at" in annotation else None

    @property
    def polarised(self):
        return self.kind == "C" and self.names[0] == "+"

    @property
    def physical_pins(self):
        """(pin number, node) of every pin."""
        return [(n, node) for group, node in zip(self.pin_groups, self.nodes) for n in group]

    def physical_pin_text(self, number):
        """One pin by its number: "B (pin 2)", "1A-3A (pin 3)", "pin 1", "+"."""
        i = next(k for k, group in enumerate(self.pin_groups) if number in group)
        if self.kind in ROLES or self.roles_given:
            return f"{self.names[i]} (pin {number})"
        return self.names[i] if self.polarised else f"pin {number}"

    def pin_text(self, i):
        group = self.pin_groups[i]
        if len(group) > 1:
            return f"{self.names[i]} (pins {', '.join(map(str, group))})"
        if self.kind in ROLES or self.roles_given:
            return f"{self.names[i]} (pin {self.numbers[i]})"
        if self.polarised:
            return self.names[i]
        return f"pin {i + 1}"


class Board:
    """The parsed netlist."""

    def __init__(self, text=None):
        self.text = NETLIST.read_text() if text is None else text
        self.parts = []
        self.header = OrderedDict()  # Nano pin name -> node
        self.socket = OrderedDict()  # socket pin number -> node
        self.icsp = OrderedDict()    # ICSP header pin number -> node
        self.ports = []
        self._parse()

    def _parse(self):
        params = dict(re.findall(r"\.param\s+(\w+)=(\S+)", self.text))
        annotation, inside = None, False
        lines = []
        for raw in self.text.splitlines():
            line = raw.strip()
            # A "+" line goes on with the line before it.
            if line.startswith("+") and lines:
                lines[-1] += " " + line[1:].strip()
            else:
                lines.append(line)
        for line in lines:
            if line.startswith("*@header"):
                self.header = OrderedDict(kv.split("=") for kv in line.split()[1:])
            elif line.startswith("*@socket"):
                self.socket = OrderedDict((int(k), v) for k, v in
                                          (kv.split("=") for kv in line.split()[1:]))
            elif line.startswith("*@icsp"):
                self.icsp = OrderedDict((int(k), v) for k, v in
                                        (kv.split("=") for kv in line.split()[1:]))
            elif line.startswith("*@ "):
                annotation = {"ref": line.split()[1]}
                for key, value in re.findall(r'(\w+)=("[^"]*"|\S+)', line):
                    annotation[key] = value.strip('"')
            elif line.startswith(".subckt programmer_board"):
                self.ports = line.split()[2:]
                inside = True
            elif line.startswith(".ends"):
                inside = False
            elif inside and line and not line.startswith(("*", ".")) and annotation:
                self._element(line, annotation, params)
                annotation = None
        clash = {p.ref for p in self.parts} & set(CONNECTORS)
        if clash:
            sys.exit(f"the netlist's {', '.join(sorted(clash))} is a connector's reference")

    def _element(self, line, annotation, params):
        fields = line.split()
        name, kind = fields[0], fields[0][0].upper()
        names = annotation.get("pins")
        count = len(names.split(",")) if names else (3 if kind in "QX" else 2)
        nodes = fields[1:1 + count]
        ref = annotation["ref"]
        if name.upper().lstrip("X") != ref.upper():
            sys.exit(f"annotation {ref} stands before element {name}")
        value = annotation.get("value", "" if kind in "QDXM" else fields[1 + count])
        if value.startswith("{"):
            value = params[value.strip("{}")]
        if names:
            pins = [[int(n) for n in p.split("+")] if p[0].isdigit() else [PIN_NUMBER_OF_NAME[p]]
                    for p in names.split(",")]
        else:
            pins = [[n] for n in range(1, count + 1)]
        self.parts.append(Part(ref, kind, nodes, pins, annotation, value))

    def stages(self):
        """(group, title, parts) of every stage, in the board's order; a
        group the list above does not know comes last, under its own name."""
        groups = list(GROUPS) + [g for g in dict.fromkeys(p.group for p in self.parts)
                                 if g not in GROUPS]
        return [(g, GROUPS.get(g, g), [p for p in self.parts if p.group == g]) for g in groups
                if any(p.group == g for p in self.parts)]

    def stage_parts(self):
        return [p for _, _, parts in self.stages() for p in parts]

    def part(self, ref):
        return next(p for p in self.parts if p.ref == ref)

    def nano_pins(self):
        """(pad number, node) of each header pin the netlist wires; the
        Nano's second GND pin joins the first."""
        pins = [(NANO_PINS[name], node) for name, node in self.header.items()]
        if "GND" in self.header:
            pins.append((NANO_PINS["GND2"], self.header["GND"]))
        return pins

    def connectors(self):
        """(reference, pin number, node) of the Nano, socket and ICSP header."""
        pins = [("A1", number, node) for number, node in self.nano_pins()]
        pins += [(SOCKET, number, node) for number, node in self.socket.items()]
        pins += [("J1", number, node) for number, node in self.icsp.items()]
        return pins

    def pins(self):
        """Every wired pin as (reference, pin number) -> net name."""
        table = {}
        for part in self.parts:
            for number, node in part.physical_pins:
                table[(part.ref, number)] = net_name(node)
        for ref, number, node in self.connectors():
            table[(ref, number)] = net_name(node)
        return table

    def nets(self):
        """Net name -> the pins it joins, in the netlist's order."""
        table = OrderedDict()
        for pin, net in self.pins().items():
            table.setdefault(net, []).append(pin)
        return table


def net_name(node):
    """The name a net carries on the schematic and the PCB: the netlist's
    node, GND for node 0."""
    return "GND" if node == "0" else node


# The connectors' references and what they are.
SOCKET = "J2"
CONNECTORS = OrderedDict([
    ("A1", "Arduino Nano (A000005) on two 1 x 15 female headers, 2.54 mm"),
    (SOCKET, "18-pin DIP socket, 7.62 mm (a ZIF socket fits the same holes)"),
    ("J1", "1 x 6 pin header, 2.54 mm (ICSP: 1 MCLR/VPP, 2 VDD, 3 VSS, 4 ICSPDAT, "
           "5 ICSPCLK, 6 PGM)"),
])


def first_difference(expected, actual, what):
    """The first pin whose net differs between two pin tables (the netlist's
    and another's), as a sentence; None when they agree."""
    for pin in sorted(set(expected) | set(actual), key=lambda p: (p[0], p[1])):
        want, got = expected.get(pin), actual.get(pin)
        if want != got:
            where = f"{pin[0]} pin {pin[1]}"
            if got is None:
                return f"{where}: on net {want} in the netlist, unconnected in the {what}"
            if want is None:
                return f"{where}: on net {got} in the {what}, not in the netlist"
            return f"{where}: on net {want} in the netlist, on net {got} in the {what}"
    return None
