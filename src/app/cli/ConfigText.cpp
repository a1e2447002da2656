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

namespace {

// The configuration words whose fields a setting may name: the device's, or
// the fields of the index's rules alone outside the table.
std::vector<ConfigWordFields> wordsOf(int device) {
    std::vector<ConfigWordFields> words{configWordFields(device)};
    if (device >= 0 && device <= kHighestDeviceIndex) {
        const DeviceEntry& row = deviceRow(builtInDevices(), device);
        for (size_t w = 1; w < row.configWords.size(); ++w) {
            words.push_back(row.configWords[w].fields);
        }
    }
    return words;
}

}  // namespace

bool parseFuseSettings(const std::string& text, std::vector<FuseSetting>& settings,
                       std::string& error, int device) {
    const std::vector<ConfigWordFields> words = wordsOf(device);
    std::vector<FuseSetting> out;
    std::vector<std::pair<std::string, std::string>> seen;  // key, item
    for (const std::string& item : splitAt(text, ',')) {
        const size_t equals = item.find('=');
        const std::string key = lower(item.substr(0, equals));
        size_t word = 0;
        size_t field = 0;
        for (; word < words.size(); ++word) {
            field = 0;
            while (field < words[word].fields.size() && key != words[word].fields[field].key) {
                ++field;
            }
            if (field < words[word].fields.size()) {
                break;
            }
        }
        const bool known = word < words.size();
        const ConfigWordFields& config = words[known ? word : 0];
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
            for (const ConfigWordFields& each : words) {
                for (const ConfigField& f : each.fields) {
                    keys += std::string(keys.empty() ? "" : ", ") + f.key + "=";
                }
            }
            error = "--set: \"" + item + "\" is none of " + keys;
            return false;
        }
        const auto index = static_cast<uint8_t>(word);
        const ConfigField& f = config.fields[field];
        if (choice) {
            bool found = false;
            for (size_t v = 0; v < f.values.size(); ++v) {
                if (value == lower(f.values[v].name)) {
                    out.push_back({controlFor(config, field, v), true, index});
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
            out.push_back({controlFor(config, field, 0), on, index});
        }
    }
    settings = out;
    return true;
}

ConfigWord applyFuseSettings(int device, ConfigWord word,
                             const std::vector<FuseSetting>& settings) {
    word = normaliseConfigWord(device, word);
    for (const FuseSetting& setting : settings) {
        if (setting.word != 0) {
            continue;
        }
        word = normaliseConfigWord(device,
                                   applyFuseClick(device, word, setting.control, setting.checked));
    }
    return word;
}

namespace {

// One line a field: a choice's value, a flag on or off as its control shows it.
std::string fieldLines(const ConfigWordFields& config, uint16_t shown) {
    std::string text;
    char line[160];
    for (size_t field = 0; field < config.fields.size(); ++field) {
        const ConfigField& f = config.fields[field];
        if (f.isChoice()) {
            const char* name = f.values[0].name;
            for (size_t v = 0; v < f.values.size(); ++v) {
                if ((shown & f.mask) == f.values[v].bits) {
                    name = f.values[v].name;
                }
            }
            std::snprintf(line, sizeof line, "  %-12s%s\n", f.name, name);
        } else {
            const bool on = controlShownChecked(config, shown, controlFor(config, field, 0));
            std::snprintf(line, sizeof line, "  %-12s%-3s (%s)\n", f.name, onOffText(on),
                          f.meaning);
        }
        text += line;
    }
    return text;
}

}  // namespace

std::string describeConfigWord(int device, const char* deviceName, ConfigWord word) {
    const ConfigWordFields& config = configWordFields(device);
    const ConfigWord shown = normaliseConfigWord(device, word);
    char held[48] = "";
    if (!(shown == word)) {
        std::snprintf(held, sizeof held, ", which the device holds as 0x%04X", shown.value());
    }
    // A chip of more words says which this one is.
    const DeviceEntry* row = device >= 0 && device <= kHighestDeviceIndex
                                 ? &deviceRow(builtInDevices(), device)
                                 : nullptr;
    char at[24] = "";
    if (row != nullptr && row->configWords.size() > 1) {
        std::snprintf(at, sizeof at, " at 0x%04X",
                      static_cast<unsigned>(row->configWords[0].address));
    }
    char line[160];
    std::snprintf(line, sizeof line, "Configuration word 0x%04X%s (%s)%s\n", word.value(), at,
                  deviceName, held);
    std::string text = line + fieldLines(config, shown.value());
    // The factory calibration bits: the chip's own, kept by a Write.
    const uint16_t calibration = row != nullptr ? row->calibration.configBits : 0;
    if (calibration != 0) {
        std::snprintf(line, sizeof line, "  %-12s0x%04X (factory calibration, kept by a Write)\n",
                      "BG", shown.value() & calibration);
        text += line;
    }
    return text;
}

uint16_t applyLaterWordSettings(const ChipConfigWord& word, uint8_t index, uint16_t value,
                                const std::vector<FuseSetting>& settings) {
    value = normaliseWordValue(word.fields, value);
    for (const FuseSetting& setting : settings) {
        if (setting.word == index) {
            value = normaliseWordValue(
                word.fields, applyControl(word.fields, value, setting.control, setting.checked));
        }
    }
    return value;
}

std::string describeLaterConfigWord(const ChipConfigWord& word, uint16_t value) {
    const uint16_t shown = normaliseWordValue(word.fields, value);
    char held[48] = "";
    if (shown != value) {
        std::snprintf(held, sizeof held, ", which the device holds as 0x%04X", shown);
    }
    char line[96];
    std::snprintf(line, sizeof line, "Configuration word 0x%04X at 0x%04X%s\n", value,
                  static_cast<unsigned>(word.address), held);
    return line + fieldLines(word.fields, shown);
}

}  // namespace burnet::cli
