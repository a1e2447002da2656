// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A reader of the VCD files --trace writes, written here from the format's
// definition: the wires' levels at the start and every change after.

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace burnet::cli::test {

struct Change {
    uint64_t ns;
    std::string wire;
    bool level;
};

struct Vcd {
    bool ok = false;
    std::string error;
    std::string timescale;
    std::map<std::string, bool> initial;
    std::vector<Change> changes;
};

// Header declarations up to $enddefinitions, then time stamps ("#n", rising
// strictly) and scalar changes ("0x", "1x") for declared identifiers.
inline Vcd parseVcd(const std::string& text) {
    Vcd vcd;
    std::istringstream in(text);
    std::map<std::string, std::string> names;  // identifier -> wire name
    std::string token;
    auto fail = [&](const std::string& why) {
        vcd.error = why;
        return vcd;
    };
    while (in >> token && token != "$enddefinitions") {
        if (token == "$var") {
            std::string type, width, id, name;
            in >> type >> width >> id >> name;
            if (type != "wire" || width != "1") {
                return fail("unexpected $var " + type + " " + width);
            }
            names[id] = name;
        } else if (token == "$timescale") {
            in >> vcd.timescale;
        }
        if (token[0] == '$' && token != "$end") {
            while (in >> token && token != "$end") {
            }
        }
    }
    if (token != "$enddefinitions" || !(in >> token) || token != "$end") {
        return fail("no $enddefinitions");
    }
    bool haveTime = false, inDump = false;
    uint64_t now = 0;
    while (in >> token) {
        if (token == "$dumpvars") {
            inDump = true;
            continue;
        }
        if (token == "$end") {
            inDump = false;
            continue;
        }
        if (token[0] == '#') {
            const uint64_t t = std::stoull(token.substr(1));
            if (haveTime && t <= now) {
                return fail("time " + token + " does not rise");
            }
            now = t;
            haveTime = true;
            continue;
        }
        if ((token[0] != '0' && token[0] != '1') || !names.count(token.substr(1)) || !haveTime) {
            return fail("unexpected " + token);
        }
        const std::string& wire = names[token.substr(1)];
        if (inDump) {
            vcd.initial[wire] = token[0] == '1';
        } else {
            vcd.changes.push_back({now, wire, token[0] == '1'});
        }
    }
    vcd.ok = vcd.initial.size() == 3;
    if (!vcd.ok) {
        vcd.error = "not every wire has a value at the start";
    }
    return vcd;
}

// Every wire's level after the last change.
inline std::map<std::string, bool> finalLevels(const Vcd& vcd) {
    std::map<std::string, bool> level = vcd.initial;
    for (const Change& c : vcd.changes) {
        level[c.wire] = c.level;
    }
    return level;
}

}  // namespace burnet::cli::test
