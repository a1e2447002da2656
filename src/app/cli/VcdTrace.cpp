// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/VcdTrace.h"

namespace burnet::cli {

namespace {

char identifier(char line) {
    switch (line) {
        case 'C': return '!';
        case 'D': return '"';
        default: return '#';
    }
}

void change(std::string& out, char line, bool level) {
    out.push_back(level ? '1' : '0');
    out.push_back(identifier(line));
    out.push_back('\n');
}

}  // namespace

std::string vcdText(const std::vector<sim::LineChange>& log, const TraceStart& start) {
    std::string out;
    out.reserve(64 + log.size() * 16);
    out +=
        "$version burnet-cli $end\n"
        "$comment clock, data and MCLR of the emulated chip; mclr_vpp is 1 while MCLR is at "
        "the programming voltage $end\n"
        "$timescale 1ns $end\n"
        "$scope module pic $end\n"
        "$var wire 1 ! clock $end\n"
        "$var wire 1 \" data $end\n"
        "$var wire 1 # mclr_vpp $end\n"
        "$upscope $end\n"
        "$enddefinitions $end\n"
        "#0\n"
        "$dumpvars\n";
    change(out, 'C', start.clock);
    change(out, 'D', start.data);
    change(out, 'M', start.mclrVpp);
    out += "$end\n";
    uint64_t current = 0;
    for (const sim::LineChange& c : log) {
        const uint64_t t = c.ns > start.ns ? c.ns - start.ns : 0;
        if (t > current) {  // time never runs backwards in a dump
            out += '#';
            out += std::to_string(t);
            out += '\n';
            current = t;
        }
        change(out, c.line, c.level);
    }
    return out;
}

}  // namespace burnet::cli
