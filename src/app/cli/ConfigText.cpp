// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ConfigText.h"

#include <cctype>
#include <cstdio>

#include "chip/DeviceTable.h"

namespace burnet::cli {

namespace {

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

bool onOff(const std::string& value, bool& on) {
    if (value == "on") {
        on = true;
        return true;
    }
    if (value == "off") {
        on = false;
        return true;
    }
    return false;
}

const char* onOffText(bool on) {
    return on ? "on" : "off";
}

// The device's control for a field's value (a choice) or for the field (a flag).
FuseControl controlFor(const ConfigWordFields& config, size_t field, size_t value) {
    for (size_t i = 0; i < config.controls.size(); ++i) {
        const FieldControl& c = config.controls[i];
        if (c.field == field && (!config.fields[field].isChoice() || c.value == value)) {
            return static_cast<FuseControl>(i);
        }
    }
    return -1;
}

// "LP, XT, HS or RC".
std::string valueList(const ConfigField& field) {
    std::string text;
    for (size_t v = 0; v < field.values.size(); ++v) {
        if (v > 0) {
            text += v + 1 == field.values.size() ? " or " : ", ";
        }
        text += field.values[v].name;
    }
    return text;
}

}  // namespace

bool parseFuseSettings(const std::string& text, std::vector<FuseSetting>& settings,
                       std::string& error, int device) {
    const ConfigWordFields& config = configWordFields(device);
    std::vector<FuseSetting> out;
    std::vector<std::pair<std::string, std::string>> seen;  // key, item
    for (const std::string& item : splitAt(text, ',')) {
        const size_t equals = item.find('=');
        const std::string key = lower(item.substr(0, equals));
        size_t field = 0;
        while (field < config.fields.size() && key != config.fields[field].key) {
            ++field;
        }
        const bool known = field < config.fields.size();
        const bool choice = known && config.fields[field].isChoice();
        // Two values for one setting: which was meant is not for us to guess.
        for (const auto& [earlierKey, earlier] : seen) {
            if (earlierKey == key) {
                error =
                    "--set: " + (choice ? "the " + std::string(config.fields[field].name) : key) +
                    " is set twice (" + earlier + ", " + item + ")";
                return false;
            }
        }
        seen.emplace_back(key, item);
        const std::string value =
            equals == std::string::npos ? std::string() : lower(item.substr(equals + 1));
        if (!known) {
            std::string keys;
            for (size_t f = 0; f < config.fields.size(); ++f) {
                keys += std::string(f == 0 ? "" : ", ") + config.fields[f].key + "=";
            }
            error = "--set: \"" + item + "\" is none of " + keys;
            return false;
        }
        const ConfigField& f = config.fields[field];
        if (choice) {
            bool found = false;
            for (size_t v = 0; v < f.values.size(); ++v) {
                if (value == lower(f.values[v].name)) {
                    out.push_back({controlFor(config, field, v), true});
                    found = true;
                }
            }
            if (!found) {
                error = "--set: \"" + item + "\": the " + f.name + " is " + valueList(f);
                return false;
            }
        } else {
            bool on = false;
            if (!onOff(value, on)) {
                error = "--set: \"" + item + "\": " + key + " is on or off";
                return false;
            }
            out.push_back({controlFor(config, field, 0), on});
        }
    }
    settings = out;
    return true;
}

ConfigWord applyFuseSettings(int device, ConfigWord word,
                             const std::vector<FuseSetting>& settings) {
    word = normaliseConfigWord(device, word);
    for (const FuseSetting& setting : settings) {
        word = normaliseConfigWord(device,
                                   applyFuseClick(device, word, setting.control, setting.checked));
    }
    return word;
}

std::string describeConfigWord(int device, const char* deviceName, ConfigWord word) {
    const ConfigWordFields& config = configWordFields(device);
    const ConfigWord shown = normaliseConfigWord(device, word);
    char held[48] = "";
    if (!(shown == word)) {
        std::snprintf(held, sizeof held, ", which the device holds as 0x%04X", shown.value());
    }
    char line[160];
    std::snprintf(line, sizeof line, "Configuration word 0x%04X (%s)%s\n", word.value(), deviceName,
                  held);
    std::string text = line;
    for (size_t field = 0; field < config.fields.size(); ++field) {
        const ConfigField& f = config.fields[field];
        if (f.isChoice()) {
            const char* name = f.values[0].name;
            for (size_t v = 0; v < f.values.size(); ++v) {
                if ((shown.value() & f.mask) == f.values[v].bits) {
                    name = f.values[v].name;
                }
            }
            std::snprintf(line, sizeof line, "  %-12s%s\n", f.name, name);
        } else {
            const bool on = fuseShownChecked(device, shown, controlFor(config, field, 0));
            std::snprintf(line, sizeof line, "  %-12s%-3s (%s)\n", f.name, onOffText(on),
                          f.meaning);
        }
        text += line;
    }
    // The factory calibration bits: the chip's own, kept by a Write.
    const uint16_t calibration = device >= 0 && device <= kHighestDeviceIndex
                                     ? deviceRow(builtInDevices(), device).calibration.configBits
                                     : 0;
    if (calibration != 0) {
        std::snprintf(line, sizeof line, "  %-12s0x%04X (factory calibration, kept by a Write)\n",
                      "BG", shown.value() & calibration);
        text += line;
    }
    return text;
}

}  // namespace burnet::cli
