// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/WindowSettings.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "files/WholeFiles.h"
#include "platform/FolderPath.h"

namespace burnet {

namespace {

constexpr size_t kFileLimit = 64 * 1024;

// Each key with the field it sets, in the order the file lists them.
struct Key {
    const char* name;
    bool WindowSettings::*field;
};
constexpr Key kKeys[] = {
    {"save_and_verify", &WindowSettings::saveAndVerify},
    {"low_voltage", &WindowSettings::lowVoltage},
};

std::string trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::string windowSettingsFile(const std::string& folder) {
    return folder.empty() ? std::string() : folder + "/" + kWindowSettingsFileName;
}

WindowSettings loadWindowSettings(const std::string& file) {
    WindowSettings settings;
    std::string bytes;
    std::string message;
    if (file.empty() || !readSmallFile(file, kFileLimit, bytes, message)) {
        return settings;
    }
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        const size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        for (const Key& k : kKeys) {
            if (key == k.name && (value == "0" || value == "1")) {
                settings.*k.field = value == "1";
            }
        }
    }
    return settings;
}

std::string windowSettingsText(const WindowSettings& settings) {
    std::string text = "# Burnet 84 desktop program settings\n";
    for (const Key& k : kKeys) {
        text += std::string(k.name) + "=" + (settings.*k.field ? "1" : "0") + "\n";
    }
    return text;
}

bool saveWindowSettings(const std::string& file, const WindowSettings& settings,
                        std::string& error) {
    if (file.empty()) {
        error = "no folder for the settings";
        return false;
    }
    const size_t slash = file.rfind('/');
    std::string failed;
    if (slash != std::string::npos && slash > 0 && !makeFolderPath(file.substr(0, slash), failed)) {
        error = "cannot make the settings folder " + failed + ": " + std::strerror(errno);
        return false;
    }
    return replaceWholeFile(file, windowSettingsText(settings), error);
}

}  // namespace burnet
