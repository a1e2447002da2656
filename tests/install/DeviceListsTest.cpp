// The lists of chips in the documents and the completion name every chip of
// the device table: a chip added as a profile and left out of one fails here.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "chip/DeviceTable.h"

namespace burnet::install::test {
namespace {

std::string sourceFile(const std::string& path) {
    std::ifstream in(std::string(BURNET_SOURCE_DIR) + "/" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text from the first line holding anchor to the next line that ends a
// paragraph (a blank line or a roff request).
std::string passage(const std::string& text, const std::string& anchor) {
    const size_t at = text.find(anchor);
    if (at == std::string::npos) {
        return {};
    }
    size_t end = at;
    while (end != std::string::npos) {
        end = text.find('\n', end + 1);
        if (end == std::string::npos || end + 1 >= text.size() || text[end + 1] == '\n' ||
            text[end + 1] == '.') {
            break;
        }
    }
    return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(DeviceLists, EveryListNamesEveryChipOfTheTable) {
    struct Place {
        const char* file;
        const char* anchor;
    };
    const Place places[] = {
        {"docs/man/burnet-cli.1.in", "The chip: "},
        {"docs/man/burnet-cli.1.in", "memory is kept in \\fIFILE\\fR between runs (\\fICHIP\\fR"},
        {"docs/man/burnet.1.in", "\\fICHIP\\fR 16C84"},
        {"resources/bash-completion/burnet-cli", "--device) _burnet_cli_offer"},
        {"resources/bash-completion/burnet-cli", "_burnet_cli_offer \"$word\" \"${word%,*},"},
        {"README.md", "Options: `--device "},
        {"README.md", "16C84, 16F84 (the default), 16F83"},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(std::string(place.file) + ": " + place.anchor);
        const std::string text = passage(sourceFile(place.file), place.anchor);
        ASSERT_FALSE(text.empty());
        for (const DeviceEntry& row : builtInDevices()) {
            EXPECT_NE(text.find(row.shortName), std::string::npos) << row.shortName << "\n" << text;
        }
    }
}

}  // namespace
}  // namespace burnet::install::test
