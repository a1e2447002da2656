// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/DeviceSwitch.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "chip/ConfigWordRules.h"
#include "chip/ImageRelayout.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr uint16_t kErasedWord = 0x3FFF;
constexpr char kLowVoltageKey[] = "lvp";

bool classicPair(const State& s, int from, int to) {
    return deviceRow(s.devices, from).layout == kClassicLayout &&
           deviceRow(s.devices, to).layout == kClassicLayout;
}

const ConfigField* fieldByKey(const ConfigWordFields& config, const std::string& key) {
    for (const ConfigField& f : config.fields) {
        if (key == f.key) {
            return &f;
        }
    }
    return nullptr;
}

// A field's setting in a word: its value's name, or "on" / "off".
std::string settingOf(int device, uint16_t word, size_t field) {
    const ConfigWordFields& config = configWordFields(device);
    const ConfigWord w{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word & 0xFF)};
    for (size_t i = 0; i < config.controls.size(); ++i) {
        if (config.controls[i].field != field) {
            continue;
        }
        const bool shown = fuseShownChecked(device, w, static_cast<FuseControl>(i));
        if (config.fields[field].isChoice()) {
            if (shown) {
                return config.fields[field].values[config.controls[i].value].name;
            }
        } else {
            return shown ? "on" : "off";
        }
    }
    return "?";
}

std::string described(int device, uint16_t word, size_t field) {
    return std::string(configWordFields(device).fields[field].name) + " " +
           settingOf(device, word, field);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    }
    return text;
}

// A word that holds something: neither the empty image's 0 nor erased.
bool wordHeld(uint16_t word) {
    return word != 0 && word != kErasedWord;
}
bool cellHeld(uint8_t cell) {
    return cell != 0 && cell != 0xFF;
}

struct HeldRange {
    uint32_t count = 0;
    uint32_t first = 0;
    uint32_t last = 0;
    void take(uint32_t index) {
        first = count == 0 ? index : first;
        last = index;
        ++count;
    }
};

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

uint16_t wordOf(const MemoryImage& image, const ImageLayout& layout) {
    return readConfigWord(image, layout).value();
}

ConfigWord asWord(uint16_t value) {
    return ConfigWord{static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)};
}

// The word a switch leaves: the settings carried, but for a word that holds
// no settings of anyone's (the empty image's, an erased chip's), whose bits
// are kept as they are.
uint16_t wordAfterSwitch(uint16_t word, int from, int to) {
    if (word == normaliseConfigWord(from, asWord(0)).value() ||
        word == normaliseConfigWord(from, asWord(kErasedWord)).value()) {
        return normaliseConfigWord(to, asWord(word)).value();
    }
    return carryConfigWord(word, from, to);
}

// Whether a switch to the chip the image came from gives its word back.
bool givesWordBack(const State& s, int to) {
    return s.setAside.held && s.setAside.device == to &&
           wordOf(s.image, s.imageLayout) == s.setAside.wordLeft;
}

// A later configuration word of the chip switched to (the second of a chip
// of two): each field takes the setting of the field of its key in the
// other chip's later words, read from the image as it was; a field the
// other chip has not is left as erased (LVP off). From a chip without later
// words the word is kept, normalised.
uint16_t carryLaterWord(const MemoryImage& image, const ImageLayout& was, const DeviceEntry& from,
                        const DeviceEntry& to, const ChipConfigWord& target) {
    auto valueAt = [&](uint32_t address, const DeviceEntry& row) {
        return image.word(was.configArea + 2 * size_t{address - row.layout.configBase});
    };
    if (from.configWords.size() < 2) {
        return normaliseWordValue(target.fields, valueAt(target.address, to));
    }
    uint16_t out = kErasedWord;
    for (const ConfigField& t : target.fields.fields) {
        uint16_t bits = t.mask;  // as erased
        if (std::string(t.key) == kLowVoltageKey) {
            bits = static_cast<uint16_t>(~t.onBits & t.mask);
        }
        for (size_t w = 1; w < from.configWords.size(); ++w) {
            const ConfigWordFields& source = from.configWords[w].fields;
            const ConfigField* f = fieldByKey(source, t.key);
            if (f == nullptr) {
                continue;
            }
            const uint16_t value = valueAt(from.configWords[w].address, from);
            if (t.isChoice()) {
                for (const FieldValue& v : f->values) {
                    for (const FieldValue& mine : t.values) {
                        if ((value & f->mask) == v.bits && std::string(v.name) == mine.name) {
                            bits = mine.bits;
                        }
                    }
                }
            } else {
                const bool on = (value & f->mask) == (f->onBits & f->mask);
                bits = static_cast<uint16_t>((on ? t.onBits : ~t.onBits) & t.mask);
            }
        }
        out = static_cast<uint16_t>((out & ~t.mask) | (bits & t.mask));
    }
    return normaliseWordValue(target.fields, out);
}

}  // namespace

uint16_t carryConfigWord(uint16_t word, int from, int to) {
    const ConfigWordFields& source = configWordFields(from);
    const ConfigWordFields& target = configWordFields(to);
    uint16_t out = kErasedWord;
    for (const ConfigField& t : target.fields) {
        const ConfigField* f = fieldByKey(source, t.key);
        uint16_t bits = static_cast<uint16_t>(t.mask);  // as erased
        if (f == nullptr) {
            if (std::string(t.key) == kLowVoltageKey) {
                bits = static_cast<uint16_t>(~t.onBits & t.mask);
            }
        } else {
            const std::string setting =
                settingOf(from, word, static_cast<size_t>(f - source.fields.data()));
            if (t.isChoice()) {
                for (const FieldValue& v : t.values) {
                    if (setting == v.name) {
                        bits = v.bits;
                    }
                }
            } else {
                bits = static_cast<uint16_t>((setting == "on" ? t.onBits : ~t.onBits) & t.mask);
            }
        }
        out = static_cast<uint16_t>((out & ~t.mask) | (bits & t.mask));
    }
    return normaliseConfigWord(
               to, ConfigWord{static_cast<uint8_t>(out >> 8), static_cast<uint8_t>(out & 0xFF)})
        .value();
}

std::string deviceSwitchQuestion(const State& s, int to) {
    const int from = s.imageDevice;
    if (from < 0 || from == to || classicPair(s, from, to)) {
        return {};
    }
    const DeviceEntry& was = deviceRow(s.devices, from);
    const DeviceEntry& next = deviceRow(s.devices, to);
    const ImageLayout& now = s.imageLayout;
    std::vector<std::string> lines;

    HeldRange words;
    for (uint32_t w = next.layout.codeSlots; w < now.codeSlots; ++w) {
        if (wordHeld(s.image.word(now.codeOffset(w)))) {
            words.take(w);
        }
    }
    if (words.count > 0) {
        lines.push_back(std::to_string(words.count) + " program words from " + hex(words.first, 4) +
                        " to " + hex(words.last, 4) + " have no place on it");
    }
    HeldRange cells;
    for (uint32_t c = next.layout.dataCells; c < now.dataCells; ++c) {
        if (cellHeld(s.image.at(now.dataOffset(c)))) {
            cells.take(c);
        }
    }
    if (cells.count > 0) {
        lines.push_back(std::to_string(cells.count) + " data cells from " + hex(cells.first, 2) +
                        " to " + hex(cells.last, 2) + " have no place on it");
    }

    const uint16_t word = wordOf(s.image, now);
    const uint16_t carried = wordAfterSwitch(word, from, to);
    if (!givesWordBack(s, to) && carried != normaliseConfigWord(to, asWord(word)).value()) {
        // The same bits would mean other settings: the settings are carried.
        std::vector<std::string> gone;
        const ConfigWordFields& source = configWordFields(from);
        for (size_t f = 0; f < source.fields.size(); ++f) {
            const ConfigField* t = fieldByKey(next.config, source.fields[f].key);
            const std::string setting = settingOf(from, word, f);
            bool kept = t != nullptr;
            if (t != nullptr && t->isChoice()) {
                kept = std::any_of(t->values.begin(), t->values.end(),
                                   [&](const FieldValue& v) { return setting == v.name; });
            }
            if (!kept) {
                gone.push_back(described(from, word, f));
            }
        }
        std::vector<std::string> settings;
        for (size_t f = 0; f < next.config.fields.size(); ++f) {
            settings.push_back(described(to, carried, f));
        }
        std::string line = "the configuration word " + hex(word, 4) + " becomes " +
                           hex(carried, 4) + " (" + joined(settings) + ")";
        if (!gone.empty()) {
            line += "; " + joined(gone) + (gone.size() == 1 ? " has" : " have") + " no place on it";
        }
        lines.push_back(line);
    }
    if (lines.empty()) {
        return {};
    }
    std::string text =
        std::string("Switching the buffer from the ") + was.name + " to the " + next.name + ":\n";
    for (const std::string& line : lines) {
        text += "\n- " + line;
    }
    return text + "\n\nOK switches and keeps what goes aside: a switch back to the " +
           deviceRow(s.devices,
                     s.setAside.held && s.setAside.device != to ? s.setAside.device : from)
               .name +
           " gives it back, until the next Load or Read. Cancel keeps the " + was.name +
           " and the buffer as they are.";
}

void switchImageToDevice(State& s, int to) {
    const int from = s.imageDevice;
    const ImageLayout& next = deviceRow(s.devices, to).layout;
    if (from < 0 || from == to || classicPair(s, from, to)) {
        relayImage(s.image, s.imageLayout, next);
        s.imageLayout = next;
        s.imageDevice = to;
        return;
    }
    SetAside& aside = s.setAside;
    const bool back = aside.held && aside.device == to;
    const bool wordBack = givesWordBack(s, to);
    const uint16_t carried = wordAfterSwitch(wordOf(s.image, s.imageLayout), from, to);
    const auto before = s.image.snapshot();
    const ImageLayout was = s.imageLayout;
    relayImage(s.image, s.imageLayout, next);
    s.imageLayout = next;
    s.imageDevice = to;
    storeConfigWord(
        s.image, next,
        ConfigWord{static_cast<uint8_t>(carried >> 8), static_cast<uint8_t>(carried & 0xFF)});
    // The later words, from the image as it was.
    const DeviceEntry& target = deviceRow(s.devices, to);
    auto old = std::make_unique<MemoryImage>();
    for (size_t i = 0; i < before.size() && target.configWords.size() > 1; ++i) {
        old->put(i, before[i]);
    }
    for (size_t w = 1; w < target.configWords.size(); ++w) {
        const ChipConfigWord& word = target.configWords[w];
        s.image.putWord(
            next.configOffset(next.configBase + (word.address - target.layout.configBase)),
            carryLaterWord(*old, was, deviceRow(s.devices, from), target, word));
    }
    if (back) {
        // Back on the chip the image came from: what went comes back.
        auto restore = [&](size_t offset) { s.image.put(offset, aside.bytes[offset]); };
        for (uint32_t w = aside.codeKept; w < next.codeSlots; ++w) {
            restore(next.codeOffset(w));
            restore(next.codeOffset(w) + 1);
        }
        for (uint32_t c = aside.cellsKept; c < next.dataCells; ++c) {
            restore(next.dataOffset(c));
        }
        if (wordBack) {
            restore(next.configOffset(next.configWordAddress()));
            restore(next.configOffset(next.configWordAddress()) + 1);
        }
    }
    if (!aside.held || back) {
        // The image now comes from the chip it was switched from.
        aside.held = true;
        aside.device = from;
        aside.bytes = before;
        aside.codeKept = was.codeSlots;
        aside.cellsKept = was.dataCells;
    }
    aside.codeKept = std::min(aside.codeKept, next.codeSlots);
    aside.cellsKept = std::min(aside.cellsKept, next.dataCells);
    aside.wordLeft = wordOf(s.image, next);
}

}  // namespace burnet
