// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The figures a benchmark run produces, kept in the order they are recorded
// and printed at the end as one table (and as JSON). A figure is a measured
// time set against a reference time: their ratio is what the table is for.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace burnet::bench {

struct Figure {
    std::string key;             // stable name in the JSON ("tick.median")
    std::string label;           // the table's first column
    double measuredNs = 0;       // what was measured
    double referenceNs = 0;      // what it is set against; 0: nothing
    std::string referenceLabel;  // how the reference is made ("22 ticks")
    double goal = 0;             // the ratio the figure should stay within; 0: none
    bool strictGoal = false;     // the ratio must be below the goal, not merely at most it
    double goalNs = 0;           // or the time the measured one should stay within; 0: none
    std::string note;
    std::string error;                    // the run failed; no time is reported
    std::map<std::string, double> extra;  // further numbers for the JSON

    double ratio() const { return referenceNs > 0 ? measuredNs / referenceNs : 0; }
    bool hasRatioGoal() const { return goal > 0 && referenceNs > 0; }
    bool hasGoal() const { return (hasRatioGoal() || goalNs > 0) && error.empty(); }
    bool meetsGoal() const {
        if (goalNs > 0 && measuredNs > goalNs) {
            return false;
        }
        return !hasRatioGoal() || (strictGoal ? ratio() < goal : ratio() <= goal);
    }
};

// Records a figure; a later one with the same key replaces it (the benchmark
// library may call a benchmark more than once while it settles on a count).
void record(Figure figure);
// Marks a figure as failed, keeping its label.
void recordFailure(const std::string& key, const std::string& label, const std::string& error);

const std::vector<Figure>& figures();

// What the numbers were taken on.
struct MachineInfo {
    std::string cpuModel;
    int cpus = 0;
    std::string clockSource;
    std::string loadBefore;  // /proc/loadavg's three averages
    std::string loadAfter;
    std::string date;
};

MachineInfo describeMachine();
std::string loadAverages();

// "838 ns", "18.44 us", "22.619 s".
std::string formatNs(double ns);

void printTable(std::ostream& out, const MachineInfo& machine);
// False when the file cannot be written.
bool writeJson(const std::string& path, const MachineInfo& machine);

}  // namespace burnet::bench
