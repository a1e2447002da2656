// SPDX-License-Identifier: GPL-3.0-or-later
#include "Figures.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <ostream>
#include <sstream>

namespace burnet::bench {

namespace {

std::vector<Figure>& store() {
    static std::vector<Figure> all;
    return all;
}

std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const auto colon = line.find(':');
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    }
    return "unknown";
}

std::string ratioText(const Figure& f) {
    if (f.referenceNs <= 0 || !f.error.empty()) {
        return "-";
    }
    char text[32];
    // A very small ratio (the serial wait's) keeps its digits.
    std::snprintf(text, sizeof text, f.ratio() < 0.001 ? "%.1e" : "%.4f", f.ratio());
    return text;
}

std::string goalText(const Figure& f) {
    if (!f.hasGoal()) {
        return "";
    }
    if (!f.hasRatioGoal()) {
        return "<= " + formatNs(f.goalNs);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%s %.2f", f.strictGoal ? "<" : "<=", f.goal);
    return text;
}

std::string verdictText(const Figure& f) {
    if (!f.error.empty()) {
        return "FAILED";
    }
    if (!f.hasGoal()) {
        return "";
    }
    return f.meetsGoal() ? "met" : "MISSED";
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string jsonNumber(double value) {
    std::ostringstream out;
    out << std::setprecision(12) << value;
    return out.str();
}

}  // namespace

void record(Figure figure) {
    auto& all = store();
    const auto same =
        std::find_if(all.begin(), all.end(), [&](const Figure& f) { return f.key == figure.key; });
    if (same != all.end()) {
        *same = std::move(figure);
    } else {
        all.push_back(std::move(figure));
    }
}

void recordFailure(const std::string& key, const std::string& label, const std::string& error) {
    Figure f;
    f.key = key;
    f.label = label;
    f.error = error;
    record(std::move(f));
}

const std::vector<Figure>& figures() {
    return store();
}

std::string loadAverages() {
    std::istringstream in(firstLine("/proc/loadavg"));
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

MachineInfo describeMachine() {
    MachineInfo m;
    m.cpuModel = cpuModel();
    m.cpus = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    m.clockSource = firstLine("/sys/devices/system/clocksource/clocksource0/current_clocksource");
    if (m.clockSource.empty()) {
        m.clockSource = "unknown";
    }
    m.loadBefore = loadAverages();
    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    m.date = date;
    return m;
}

std::string formatNs(double ns) {
    if (ns < 0) {
        std::string text = formatNs(-ns);
        text.insert(text.begin(), '-');
        return text;
    }
    char text[32];
    if (ns < 1e3) {
        std::snprintf(text, sizeof text, "%.0f ns", ns);
    } else if (ns < 1e6) {
        std::snprintf(text, sizeof text, "%.2f us", ns / 1e3);
    } else if (ns < 1e9) {
        std::snprintf(text, sizeof text, "%.3f ms", ns / 1e6);
    } else {
        std::snprintf(text, sizeof text, "%.3f s", ns / 1e9);
    }
    return text;
}

void printTable(std::ostream& out, const MachineInfo& machine) {
    struct Row {
        std::string cells[7];
    };
    std::vector<Row> rows;
    rows.push_back({{"Figure", "Measured", "Reference", "Ratio", "Goal", "", "Note"}});
    for (const Figure& f : figures()) {
        Row row;
        row.cells[0] = f.label;
        row.cells[1] = f.error.empty() ? formatNs(f.measuredNs) : "-";
        if (f.referenceNs > 0 && f.error.empty()) {
            row.cells[2] = formatNs(f.referenceNs);
            if (!f.referenceLabel.empty()) {
                row.cells[2] += " (" + f.referenceLabel + ")";
            }
        }
        row.cells[3] = ratioText(f);
        row.cells[4] = goalText(f);
        row.cells[5] = verdictText(f);
        row.cells[6] = f.error.empty() ? f.note : f.error;
        rows.push_back(row);
    }
    size_t widths[7] = {};
    for (const Row& row : rows) {
        for (size_t i = 0; i < 6; ++i) {
            widths[i] = std::max(widths[i], row.cells[i].size());
        }
    }

    out << "Burnet 84 benchmarks, " << machine.date << "\n"
        << machine.cpuModel << ", " << machine.cpus << " CPUs, clock source " << machine.clockSource
        << ", load " << machine.loadBefore << " before, " << machine.loadAfter << " after\n\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (size_t i = 0; i < 7; ++i) {
            const std::string& cell = rows[r].cells[i];
            if (i == 0 || i == 6) {
                line += cell;
            } else {
                // Numbers line up on the right.
                line += std::string(widths[i] - cell.size(), ' ') + cell;
            }
            if (i == 0) {
                line += std::string(widths[0] - cell.size(), ' ');
            }
            if (i < 6) {
                line += "  ";
            }
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out << line << "\n";
        if (r == 0) {
            out << std::string(widths[0] + widths[1] + widths[2] + widths[3] + widths[4] +
                                   widths[5] + 10 + 4,
                               '-')
                << "\n";
        }
    }
}

bool writeJson(const std::string& path, const MachineInfo& machine) {
    std::ofstream out(path);
    if (!out) {
        return false;
    }
    out << "{\n  \"machine\": {\"date\": " << jsonString(machine.date)
        << ", \"cpu\": " << jsonString(machine.cpuModel) << ", \"cpus\": " << machine.cpus
        << ", \"clock_source\": " << jsonString(machine.clockSource)
        << ", \"load_before\": " << jsonString(machine.loadBefore)
        << ", \"load_after\": " << jsonString(machine.loadAfter) << "},\n  \"figures\": [";
    bool first = true;
    for (const Figure& f : figures()) {
        out << (first ? "\n" : ",\n") << "    {\"key\": " << jsonString(f.key)
            << ", \"label\": " << jsonString(f.label);
        first = false;
        if (!f.error.empty()) {
            out << ", \"error\": " << jsonString(f.error) << "}";
            continue;
        }
        out << ", \"measured_ns\": " << jsonNumber(f.measuredNs);
        if (f.referenceNs > 0) {
            out << ", \"reference_ns\": " << jsonNumber(f.referenceNs)
                << ", \"reference\": " << jsonString(f.referenceLabel)
                << ", \"ratio\": " << jsonNumber(f.ratio());
        }
        if (f.hasRatioGoal()) {
            out << ", \"goal\": " << jsonNumber(f.goal)
                << ", \"goal_strict\": " << (f.strictGoal ? "true" : "false");
        }
        if (f.goalNs > 0) {
            out << ", \"goal_ns\": " << jsonNumber(f.goalNs);
        }
        if (f.hasGoal()) {
            out << ", \"met\": " << (f.meetsGoal() ? "true" : "false");
        }
        if (!f.note.empty()) {
            out << ", \"note\": " << jsonString(f.note);
        }
        for (const auto& [name, value] : f.extra) {
            out << ", " << jsonString(name) << ": " << jsonNumber(value);
        }
        out << "}";
    }
    out << "\n  ]\n}\n";
    return static_cast<bool>(out);
}

}  // namespace burnet::bench
