// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/CalibrationLog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

namespace burnet {

namespace {

std::string hex4(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

bool makeFolders(const std::string& path, std::string& error) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            error = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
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
