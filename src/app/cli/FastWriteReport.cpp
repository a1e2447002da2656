// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/FastWriteReport.h"

namespace burnet::cli {

namespace {

std::string count(uint32_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

std::string fastWriteTally(const FastWriteResult& result) {
    const std::string rows =
        result.rowsWritten != 0 ? " (" + count(result.rowsWritten, "row") + " written)" : "";
    return "programmed " + count(result.wordsProgrammed, "word") + " and " +
           count(result.cellsProgrammed, "cell") + ", skipped " +
           count(result.wordsSkipped, "word") + " and " + count(result.cellsSkipped, "cell") +
           " the chip already held" + rows;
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
