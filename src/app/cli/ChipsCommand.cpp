// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ChipsCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/cli/CommandContext.h"
#include "chip/chipfile/LoadedChips.h"
#include "chip/families/ChipFamily.h"

namespace burnet::cli {

namespace {

std::string padded(std::string text, size_t width) {
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text + "  ";
}

std::string table(const std::vector<std::vector<std::string>>& rows) {
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], row[i].size());
        }
    }
    std::string text;
    for (const auto& row : rows) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            line += i + 1 == row.size() ? row[i] : padded(row[i], widths[i]);
        }
        text += line + "\n";
    }
    return text;
}

std::string deviceIdText(const DeviceEntry& row) {
    if (row.caps.deviceId == 0) {
        return "none";
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", row.caps.deviceId);
    return text;
}

// The user's files named in the folder, by name, when none is given.
std::vector<std::string> userFiles() {
    std::vector<std::string> files;
    std::error_code error;
    const std::string folder = userChipFolder();
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
        return files;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == ".toml") {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

std::string chipsReport(const ChipSet& set) {
    std::vector<std::vector<std::string>> rows = {
        {"CHIP", "FAMILY", "WORDS", "CELLS", "DEVICE ID", "FILE"}};
    for (size_t i = 0; i < set.rows().size(); ++i) {
        const DeviceEntry& row = set.rows()[i];
        const ChipOrigin& origin = set.origins()[i];
        std::string file = origin.file;
        if (origin.user) {
            file += origin.overrides ? " (yours, in place of the shipped one)" : " (yours)";
        }
        rows.push_back({row.shortName, row.family != nullptr ? row.family->name : "?",
                        std::to_string(row.codeWords), std::to_string(row.dataBytes),
                        deviceIdText(row), file});
    }
    std::string text = table(rows);
    for (const std::string& line : chipFileFaultLines(set)) {
        text += "left out: " + line + "\n";
    }
    return text;
}

std::string chipCheckReport(const std::vector<std::string>& files, const std::string& shippedFolder,
                            bool& faulty) {
    faulty = false;
    std::vector<std::vector<std::string>> rows = {{"FILE:LINE", "FAULT"}};
    std::string good;
    // As the program reads them: the shipped chips, then each file in turn,
    // so that a file may start its chips "like" one of a file before it.
    ChipSet set;
    set.addFolder(shippedFolder, false);
    for (const std::string& file : files) {
        const size_t before = set.faults().size();
        set.addFile(file, true);
        for (size_t i = before; i < set.faults().size(); ++i) {
            const ChipFileFault& fault = set.faults()[i];
            rows.push_back(
                {fault.line > 0 ? fault.file + ":" + std::to_string(fault.line) : fault.file,
                 fault.what});
        }
        if (set.faults().size() == before) {
            good += file + ": no faults\n";
        }
        faulty = faulty || set.faults().size() != before;
    }
    return (rows.size() > 1 ? table(rows) : std::string()) + good;
}

int runChipsCommand(CommandContext& c) {
    if (!c.o.checkChips && !c.o.files.empty()) {
        return c.usage("chips takes a FILE only with --check");
    }
    if (!c.o.checkChips) {
        std::fputs(chipsReport(loadedChips()).c_str(), c.io.out);
        std::fflush(c.io.out);
        return kExitDone;
    }
    const std::vector<std::string> files = c.o.files.empty() ? userFiles() : c.o.files;
    if (files.empty()) {
        return c.failed(
            "chips --check: no FILE given and no chip files in " +
            (userChipFolder().empty() ? std::string("the user's folder") : userChipFolder()));
    }
    bool faulty = false;
    const std::string report = chipCheckReport(files, shippedChipFolder(), faulty);
    std::fputs(report.c_str(), c.io.out);
    std::fflush(c.io.out);
    return faulty ? kExitFailed : kExitDone;
}

}  // namespace burnet::cli
