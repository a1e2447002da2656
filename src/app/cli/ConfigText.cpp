// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ConfigText.h"

#include <cctype>
#include <cstdio>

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

}  // namespace

bool parseFuseSettings(const std::string& text, std::vector<FuseSetting>& settings,
                       std::string& error) {
    std::vector<FuseSetting> out;
    std::vector<std::pair<std::string, std::string>> seen;  // key, item
    for (const std::string& item : splitAt(text, ',')) {
        const size_t equals = item.find('=');
        const std::string key = lower(item.substr(0, equals));
        // Two values for one setting: which was meant is not for us to guess.
        for (const auto& [earlierKey, earlier] : seen) {
            if (earlierKey == key) {
                error = "--set: " + std::string(key == "osc" ? "the oscillator" : key) +
                        " is set twice (" + earlier + ", " + item + ")";
                return false;
            }
        }
        seen.emplace_back(key, item);
        const std::string value =
            equals == std::string::npos ? std::string() : lower(item.substr(equals + 1));
        bool on = false;
        if (key == "osc") {
            static const std::pair<const char*, FuseControl> kModes[] = {{"lp", FuseControl::LP},
                                                                         {"xt", FuseControl::XT},
                                                                         {"hs", FuseControl::HS},
                                                                         {"rc", FuseControl::RC}};
            bool found = false;
            for (const auto& [name, control] : kModes) {
                if (value == name) {
                    out.push_back({control, true});
                    found = true;
                }
            }
            if (!found) {
                error = "--set: \"" + item + "\": the oscillator is LP, XT, HS or RC";
                return false;
            }
        } else if (key == "wdte" || key == "pwrte" || key == "cp") {
            if (!onOff(value, on)) {
                error = "--set: \"" + item + "\": " + key + " is on or off";
                return false;
            }
            const FuseControl control = key == "wdte"    ? FuseControl::WDTE
                                        : key == "pwrte" ? FuseControl::PWRTE
                                                         : FuseControl::CP;
            out.push_back({control, on});
        } else {
            error = "--set: \"" + item + "\" is none of osc=, wdte=, pwrte=, cp=";
            return false;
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
    const ConfigWord shown = normaliseConfigWord(device, word);
    const char* oscillator = "LP";
    for (const auto& [control, name] :
         {std::pair{FuseControl::XT, "XT"}, std::pair{FuseControl::HS, "HS"},
          std::pair{FuseControl::RC, "RC"}}) {
        if (fuseShownChecked(device, shown.low, control)) {
            oscillator = name;
        }
    }
    char held[48] = "";
    if (!(shown == word)) {
        std::snprintf(held, sizeof held, ", which the device holds as 0x%04X", shown.value());
    }
    char text[400];
    std::snprintf(text, sizeof text,
                  "Configuration word 0x%04X (%s)%s\n"
                  "  oscillator  %s\n"
                  "  WDTE        %-3s (watchdog timer)\n"
                  "  PWRTE       %-3s (power-up timer)\n"
                  "  CP          %-3s (code protection)\n",
                  word.value(), deviceName, held, oscillator,
                  onOffText(fuseShownChecked(device, shown.low, FuseControl::WDTE)),
                  onOffText(fuseShownChecked(device, shown.low, FuseControl::PWRTE)),
                  onOffText(fuseShownChecked(device, shown.low, FuseControl::CP)));
    return text;
}

}  // namespace burnet::cli
