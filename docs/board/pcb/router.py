# SPDX-License-Identifier: GPL-3.0-or-later
"""A two-layer grid maze router: tracks run along the grid's rows and
columns, on either copper layer, and change layer through a via. Every
cell remembers which net may use it, so a track keeps its clearance to the
pads and the tracks of every other net by construction."""

import heapq
import math

FREE = -1
BLOCKED = -2


class Grid:
    def __init__(self, width, height, pitch, clearance, track, via, strict=False):
        """strict: layer 0 runs along rows only, layer 1 along columns only
        (a perfboard's wires, which change direction at a hole)."""
        self.pitch = pitch
        self.strict = strict
        self.via_cost = 12
        self.cols = int(width / pitch) + 1
        self.rows = int(height / pitch) + 1
        self.owner = [[FREE] * (self.cols * self.rows) for _ in range(2)]
        self.via_owner = [FREE] * (self.cols * self.rows)
        # How far a track's and a via's centre must keep from other copper,
        # with a little for the run between two cells.
        self.track_keep = track / 2 + clearance + 0.05
        self.via_keep = via / 2 + clearance + 0.05
        self.via_reach = int(math.ceil((via / 2 + clearance + track / 2) / pitch)) - 1

    def index(self, c, r):
        return r * self.cols + c

    def at(self, c, r):
        return c * self.pitch, r * self.pitch

    def claim(self, cells, net, layers=(0, 1)):
        """Gives cells to a net; a cell two nets want is nobody's."""
        for i in cells:
            for layer in layers:
                have = self.owner[layer][i]
                if have == FREE:
                    self.owner[layer][i] = net
                elif have != net:
                    self.owner[layer][i] = BLOCKED

    def claim_via(self, cells, net):
        for i in cells:
            have = self.via_owner[i]
            if have == FREE:
                self.via_owner[i] = net
            elif have != net:
                self.via_owner[i] = BLOCKED

    def near(self, box, keep):
        """The cells whose centres lie within keep of a box (x0, y0, x1, y1)."""
        x0, y0, x1, y1 = box
        c0, c1 = max(0, int((x0 - keep) / self.pitch)), min(self.cols - 1,
                                                            int((x1 + keep) / self.pitch) + 1)
        r0, r1 = max(0, int((y0 - keep) / self.pitch)), min(self.rows - 1,
                                                            int((y1 + keep) / self.pitch) + 1)
        for r in range(r0, r1 + 1):
            for c in range(c0, c1 + 1):
                x, y = self.at(c, r)
                dx = max(x0 - x, 0, x - x1)
                dy = max(y0 - y, 0, y - y1)
                if dx * dx + dy * dy < keep * keep:
                    yield self.index(c, r)

    def add_copper(self, box, net):
        """A pad or other copper: its surroundings go to its net (BLOCKED
        for copper of no net)."""
        self.claim(self.near(box, self.track_keep), net)
        self.claim_via(self.near(box, self.via_keep), net)

    def block_outside(self, x0, y0, x1, y1):
        for r in range(self.rows):
            for c in range(self.cols):
                x, y = self.at(c, r)
                if not (x0 <= x <= x1 and y0 <= y <= y1):
                    i = self.index(c, r)
                    self.owner[0][i] = self.owner[1][i] = BLOCKED
                    self.via_owner[i] = BLOCKED

    def via_cells(self, i):
        c, r = i % self.cols, i // self.cols
        reach = self.via_reach
        for dr in range(-reach, reach + 1):
            for dc in range(-reach, reach + 1):
                if abs(dr) + abs(dc) <= reach and 0 <= c + dc < self.cols and \
                        0 <= r + dr < self.rows:
                    yield self.index(c + dc, r + dr)

    def via_allowed(self, i, net):
        if self.via_owner[i] not in (FREE, net):
            return False
        return all(self.owner[layer][j] in (FREE, net)
                   for j in self.via_cells(i) for layer in (0, 1))

    def route(self, net, sources, targets, goal):
        """The cheapest path of (layer, cell) from any source to any target,
        over cells the net may use, or None. Layer 0 prefers rows, layer 1
        columns; a via costs as much as a few cells."""
        cols, owner = self.cols, self.owner
        gx, gy = goal
        targets = set(targets)

        def h(i):
            return abs(i % cols - gx) + abs(i // cols - gy)

        best = {}
        queue = []
        for state in sources:
            best[state] = 0
            heapq.heappush(queue, (h(state[1]), 0, state, None))
        came = {}
        while queue:
            _, cost, state, parent = heapq.heappop(queue)
            if state in came:
                continue
            came[state] = parent
            if state in targets:
                path = [state]
                while came[path[-1]] is not None:
                    path.append(came[path[-1]])
                return path[::-1]
            layer, i = state
            c = i % cols
            steps = []
            rows_ok = not self.strict or layer == 0
            columns_ok = not self.strict or layer == 1
            if c > 0 and rows_ok:
                steps.append((layer, i - 1, 1 if layer == 0 else 3))
            if c < cols - 1 and rows_ok:
                steps.append((layer, i + 1, 1 if layer == 0 else 3))
            if i >= cols and columns_ok:
                steps.append((layer, i - cols, 3 if layer == 0 else 1))
            if i + cols < len(owner[0]) and columns_ok:
                steps.append((layer, i + cols, 3 if layer == 0 else 1))
            if self.via_allowed(i, net):
                steps.append((1 - layer, i, self.via_cost))
            for nl, ni, step in steps:
                if owner[nl][ni] not in (FREE, net):
                    continue
                nxt = (nl, ni)
                ncost = cost + step
                if ncost < best.get(nxt, 1 << 30):
                    best[nxt] = ncost
                    heapq.heappush(queue, (ncost + h(ni), ncost, nxt, state))
        return None

    def commit(self, net, path):
        """Gives a found path's cells, and its vias' surroundings, to the net."""
        for (la, ia), (lb, ib) in zip(path, path[1:]):
            if la != lb:
                self.claim(self.via_cells(ia), net)
        for layer, i in path:
            self.claim([i], net, (layer,))


def segments(path):
    """A path as straight runs [(layer, (c0, r0), (c1, r1))] and via cells."""
    runs, vias = [], []
    start = path[0]
    direction = None
    for prev, cur in zip(path, path[1:]):
        if prev[0] != cur[0]:
            if start[1] != prev[1]:
                runs.append((start[0], start[1], prev[1]))
            vias.append(prev[1])
            start, direction = cur, None
            continue
        step = cur[1] - prev[1]
        if direction is not None and step != direction:
            runs.append((start[0], start[1], prev[1]))
            start = prev
        direction = step
    if start[1] != path[-1][1]:
        runs.append((start[0], start[1], path[-1][1]))
    return runs, vias
