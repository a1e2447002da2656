// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ParportDiscovery.h"
#include "platform/HexDigit.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/PortMapping.h"

namespace burnet {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kParportPrefix = "parport";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void skipSpaces(std::string_view& text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
}

int digitValue(char c, unsigned radix) {
    const int value = hexDigitValue(c);
    return value >= 0 && static_cast<unsigned>(value) < radix ? value : -1;
}

// Takes an unsigned number off the front of text; nothing when there is no
// digit or the number does not fit in 32 bits.
std::optional<uint32_t> takeNumber(std::string_view& text, unsigned radix) {
    uint64_t value = 0;
    size_t used = 0;
    while (used < text.size()) {
        const int digit = digitValue(text[used], radix);
        if (digit < 0) {
            break;
        }
        value = value * radix + static_cast<unsigned>(digit);
        if (value > std::numeric_limits<uint32_t>::max()) {
            return std::nullopt;
        }
        ++used;
    }
    if (used == 0) {
        return std::nullopt;
    }
    text.remove_prefix(used);
    return static_cast<uint32_t>(value);
}

// N of "parportN", nothing for any other name.
std::optional<uint32_t> parportIndex(std::string_view name) {
    if (!name.starts_with(kParportPrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(kParportPrefix.size());
    std::optional<uint32_t> index = takeNumber(name, 10);
    if (!index || !name.empty()) {
        return std::nullopt;
    }
    return index;
}

// The first number of a base-addr file ("888\t1912"): decimal, ending at a
// space or the end of the text.
std::optional<uint32_t> firstDecimalNumber(std::string_view text) {
    skipSpaces(text);
    std::optional<uint32_t> number = takeNumber(text, 10);
    if (!number || (!text.empty() && !isSpace(text.front()))) {
        return std::nullopt;
    }
    return number;
}

std::optional<std::string> readSmallFile(const fs::path& path) {
    std::ifstream in(path);
    if (!in) {
        return std::nullopt;
    }
    std::string text;
    char buffer[256];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > 4096) {  // a base-addr file holds two numbers
            break;
        }
    }
    return text;
}

std::optional<uint32_t> indexFromSysctl(uint32_t base, const std::string& procRoot) {
    std::error_code error;
    fs::directory_iterator it(fs::path(procRoot) / "sys/dev/parport", error);
    if (error) {
        return std::nullopt;
    }
    std::vector<uint32_t> matches;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) {
            break;
        }
        const std::optional<uint32_t> index = parportIndex(it->path().filename().string());
        if (!index) {
            continue;
        }
        const std::optional<std::string> text = readSmallFile(it->path() / "base-addr");
        if (text && firstDecimalNumber(*text) == base) {
            matches.push_back(*index);
        }
    }
    if (matches.empty()) {
        return std::nullopt;
    }
    return *std::min_element(matches.begin(), matches.end());
}

// One line of /proc/ioports: "  0378-037a : parport0".
std::optional<uint32_t> indexFromIoportsLine(uint32_t base, std::string_view line) {
    skipSpaces(line);
    const std::optional<uint32_t> start = takeNumber(line, 16);
    if (!start || line.empty() || line.front() != '-') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    const std::optional<uint32_t> end = takeNumber(line, 16);
    // Without the right to see them, the kernel shows every range as 0000-0000.
    if (!end || *start != base || (*start == 0 && *end == 0)) {
        return std::nullopt;
    }
    skipSpaces(line);
    if (line.empty() || line.front() != ':') {
        return std::nullopt;
    }
    line.remove_prefix(1);
    skipSpaces(line);
    while (!line.empty() && isSpace(line.back())) {
        line.remove_suffix(1);
    }
    return parportIndex(line);
}

std::optional<uint32_t> indexFromIoports(uint32_t base, const std::string& procRoot) {
    std::ifstream in(fs::path(procRoot) / "ioports");
    std::string line;
    while (std::getline(in, line)) {
        if (const std::optional<uint32_t> index = indexFromIoportsLine(base, line)) {
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> findParportDevice(uint32_t base, const std::string& procRoot,
                                             const std::string& devRoot, PortOpenFailure& failure) {
    std::optional<uint32_t> index = indexFromSysctl(base, procRoot);
    if (!index) {
        index = indexFromIoports(base, procRoot);
    }
    if (index) {
        return (fs::path(devRoot) / (std::string(kParportPrefix) + std::to_string(*index)))
            .string();
    }
    char address[16];
    std::snprintf(address, sizeof address, "0x%X", static_cast<unsigned>(base));
    failure.device.clear();
    failure.reason = std::string("no parallel port at address ") + address + " was found";
    failure.hint =
        "Load the parallel-port drivers (sudo modprobe parport_pc ppdev), or map the port "
        "by hand: " +
        lptMappingVariable(base) + "=/dev/parportN.";
    return std::nullopt;
}

}  // namespace burnet
