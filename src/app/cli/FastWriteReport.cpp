#include "app/cli/FastWriteReport.h"

#include <algorithm>
#include <cstdio>

namespace burnet::cli {

namespace {

constexpr uint32_t kFirstCellAddress = 0x2100;  // where HEX files put the cells

std::string count(uint32_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// Words by address (program memory below the configuration words), cells after.
bool listedBefore(const FastWriteMismatch& a, const FastWriteMismatch& b) {
    if (a.cell != b.cell) {
        return b.cell;
    }
    return a.address < b.address;
}

}  // namespace

std::vector<std::string> fastWriteMismatchLines(const FastWriteResult& result) {
    std::vector<FastWriteMismatch> sorted = result.mismatches;
    std::stable_sort(sorted.begin(), sorted.end(), listedBefore);
    std::vector<std::string> lines;
    for (const FastWriteMismatch& m : sorted) {
        char line[64];
        const auto read = static_cast<unsigned>(m.read);
        if (m.cell) {
            std::snprintf(line, sizeof line, "0x%04X: file 0x%02X, chip 0x%02X (cell %u)",
                          static_cast<unsigned>(kFirstCellAddress + m.address),
                          static_cast<unsigned>(m.expected), read,
                          static_cast<unsigned>(m.address));
        } else {
            std::snprintf(line, sizeof line, "0x%04X: file 0x%04X, chip 0x%04X",
                          static_cast<unsigned>(m.address), static_cast<unsigned>(m.expected),
                          read);
        }
        lines.emplace_back(line);
    }
    return lines;
}

std::string fastWriteTally(const FastWriteResult& result) {
    return "programmed " + count(result.wordsProgrammed, "word") + " and " +
           count(result.cellsProgrammed, "cell") + ", skipped " +
           count(result.wordsSkipped, "word") + " and " + count(result.cellsSkipped, "cell") +
           " the chip already held";
}

std::string fastWriteEraseReason(EraseNeed need, const std::string& device,
                                 const std::string& path) {
    switch (need) {
        case EraseNeed::CodeProtected: return "the " + device + " is code-protected";
        case EraseNeed::ProtectionChanges:
            return path + " changes the code protection of the " + device;
        case EraseNeed::CycleWritesOnly:
            return "the " + device + "'s programming cycle does not erase a word first";
        case EraseNeed::None: break;
    }
    return "the " + device + " needs no erase";
}

}  // namespace burnet::cli
