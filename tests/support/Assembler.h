// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// gpasm turning an assembler source of tests/support/fixtures into an
// INHX8M file, for the suites that program what an assembler really writes.

#include <cstdlib>
#include <string>

namespace burnet::test {

inline bool gpasmInstalled() {
    return std::system("command -v gpasm >/dev/null 2>&1") == 0;
}

// gpasm -p PROCESSOR -a inhx8m SOURCE into hexPath; false when it fails.
inline bool assembleFixture(const std::string& source, const std::string& processor,
                            const std::string& hexPath) {
    const std::string command = "gpasm -q -p " + processor + " -a inhx8m -o '" + hexPath +
                                "' '" BURNET_SUPPORT_FIXTURES "/" + source + "'";
    return std::system(command.c_str()) == 0;
}

}  // namespace burnet::test
