// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/families/EnhancedChipText.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace burnet::sim {

namespace {

constexpr char kHeader[] = "burnet-enhanced-chip 1 ";
constexpr uint32_t kConfigWords = kEnhancedCalibration2Address - kEnhancedConfigBase + 1;
constexpr uint32_t kPerLine = 16;

void putWords(std::string& text, const char* name, const std::vector<uint32_t>& words) {
    text += name;
    text += "\n";
    for (size_t i = 0; i < words.size(); ++i) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%04X", static_cast<unsigned>(words[i]));
        text += buffer;
        text += (i + 1) % kPerLine == 0 || i + 1 == words.size() ? "\n" : " ";
    }
}

bool takeWords(std::istringstream& in, const char* name, size_t count, uint32_t limit,
               std::vector<uint32_t>& out, std::string& error) {
    std::string word;
    if (!(in >> word) || word != name) {
        error = std::string("no ") + name + " section";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        std::string digits;
        if (!(in >> digits) || digits.size() != 4) {
            error = std::string("the ") + name + " section is short or malformed";
            return false;
        }
        char* end = nullptr;
        const unsigned long value = std::strtoul(digits.c_str(), &end, 16);
        if (*end != '\0' || value > limit) {
            error = std::string("the ") + name + " section holds \"" + digits + "\"";
            return false;
        }
        out.push_back(static_cast<uint32_t>(value));
    }
    return true;
}

}  // namespace

std::string enhancedChipText(const EnhancedChipModel& chip) {
    std::string text = std::string(kHeader) + chip.facts().name + "\n";
    std::vector<uint32_t> words;
    for (uint32_t w = 0; w < chip.programWords(); ++w) {
        words.push_back(chip.programWord(w));
    }
    putWords(text, "program", words);
    words.clear();
    for (uint32_t a = 0; a < kConfigWords; ++a) {
        words.push_back(chip.configWord(kEnhancedConfigBase + a));
    }
    putWords(text, "config", words);
    words.clear();
    for (uint32_t c = 0; c < chip.dataCells(); ++c) {
        words.push_back(chip.dataCell(c));
    }
    putWords(text, "data", words);
    return text;
}

bool loadEnhancedChipText(const std::string& text, EnhancedChipModel& chip, std::string& error) {
    const std::string header = std::string(kHeader) + chip.facts().name + "\n";
    if (text.compare(0, header.size(), header) != 0) {
        error = std::string("it does not hold a ") + chip.facts().name;
        return false;
    }
    std::istringstream in(text.substr(header.size()));
    std::vector<uint32_t> program, config, data;
    if (!takeWords(in, "program", chip.programWords(), 0x3FFF, program, error) ||
        !takeWords(in, "config", kConfigWords, 0x3FFF, config, error) ||
        !takeWords(in, "data", chip.dataCells(), 0xFF, data, error)) {
        return false;
    }
    for (uint32_t w = 0; w < program.size(); ++w) {
        chip.setProgramWord(w, static_cast<uint16_t>(program[w]));
    }
    for (uint32_t a = 0; a < config.size(); ++a) {
        chip.setConfigWord(kEnhancedConfigBase + a, static_cast<uint16_t>(config[a]));
    }
    for (uint32_t c = 0; c < data.size(); ++c) {
        chip.setDataCell(c, static_cast<uint8_t>(data[c]));
    }
    return true;
}

}  // namespace burnet::sim
