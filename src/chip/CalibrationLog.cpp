// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/CalibrationLog.h"
#include "chip/HexText.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/FolderPath.h"

namespace burnet {

namespace {

// The folders above the log's file.
bool makeFolders(const std::string& path, std::string& error) {
    const size_t slash = path.rfind('/');
    std::string failed;
    if (slash == std::string::npos || slash == 0 || makeFolderPath(path.substr(0, slash), failed)) {
        return true;
    }
    error = failed + ": " + std::strerror(errno);
    return false;
}

}  // namespace

std::string calibrationLogPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') {
        return std::string(state) + "/burnet/calibration.log";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.local/state/burnet/calibration.log";
    }
    return "";
}

std::string calibrationText(const CalibrationValues& values) {
    std::string text;
    const auto add = [&](const char* name, int32_t value) {
        if (value >= 0) {
            text += (text.empty() ? "" : ", ") + std::string(name) + " " + hex4(value);
        }
    };
    add("OSCCAL", values.osccal);
    add("BG", values.configBits);
    add("calibration word", values.word);
    return text;
}

bool appendCalibrationLog(const std::string& path, const std::string& chip, const std::string& port,
                          const CalibrationValues& values, std::string& error) {
    if (!makeFolders(path, error)) {
        return false;
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &utc);
    std::ofstream log(path, std::ios::app);
    log << date << '\t' << chip << '\t' << port << '\t' << calibrationText(values) << '\n';
    log.flush();
    if (!log) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::vector<std::string> calibrationLogLines(const std::string& path, const std::string& chip) {
    std::vector<std::string> lines;
    std::ifstream log(path);
    const std::string field = '\t' + chip + '\t';
    for (std::string line; std::getline(log, line);) {
        if (chip.empty() || line.find(field) != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace burnet
