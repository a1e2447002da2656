// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ConfigWordRules.h"

#include "chip/DeviceTable.h"

namespace burnet {

namespace {

constexpr uint8_t kOscillatorBits = 0x03;
constexpr uint8_t kWdteBit = 0x04;
constexpr uint8_t kPwrteBit = 0x08;
constexpr uint8_t kCpBit = 0x10;

const ConfigWordLayout& layoutOf(int device) {
    return configWordLayout(device);
}

ConfigWord withOscillator(ConfigWord word, uint8_t mode) {
    word.low = static_cast<uint8_t>((word.low & ~kOscillatorBits) | mode);
    return word;
}

ConfigWord withBits(ConfigWord word, uint8_t bits, bool set) {
    word.low = static_cast<uint8_t>(set ? word.low | bits : word.low & ~bits);
    return word;
}

}  // namespace

ConfigWord readConfigWord(const MemoryImage& image) {
    return ConfigWord{image.at(kConfigWordHigh), image.at(kConfigWordLow)};
}

void storeConfigWord(MemoryImage& image, ConfigWord word) {
    image.put(kConfigWordHigh, word.high);
    image.put(kConfigWordLow, word.low);
}

ConfigWord normaliseConfigWord(int device, ConfigWord word) {
    const uint8_t b = word.low;
    if (!layoutOf(device).cpFieldWholeWord) {
        return ConfigWord{0x3F, static_cast<uint8_t>(b | 0xE0)};
    }
    if ((b & kCpBit) != 0) {
        return ConfigWord{0x3F, static_cast<uint8_t>(b | 0xF0)};
    }
    return ConfigWord{0x00, static_cast<uint8_t>(b & 0x0F)};
}

bool fuseShownChecked(int device, uint8_t low, FuseControl control) {
    switch (control) {
        case FuseControl::LP: return (low & kOscillatorBits) == 0;
        case FuseControl::XT: return (low & kOscillatorBits) == 1;
        case FuseControl::HS: return (low & kOscillatorBits) == 2;
        case FuseControl::RC: return (low & kOscillatorBits) == 3;
        case FuseControl::WDTE: return (low & kWdteBit) != 0;
        case FuseControl::PWRTE: return ((low & kPwrteBit) != 0) == layoutOf(device).pwrteOnWhenSet;
        case FuseControl::CP: return (low & kCpBit) == 0;
    }
    return false;
}

ConfigWord clickLP(ConfigWord word) {
    return withOscillator(word, 0);
}
ConfigWord clickXT(ConfigWord word) {
    return withOscillator(word, 1);
}
ConfigWord clickHS(ConfigWord word) {
    return withOscillator(word, 2);
}
ConfigWord clickRC(ConfigWord word) {
    return withOscillator(word, 3);
}

ConfigWord clickWDTE(ConfigWord word, bool checked) {
    return withBits(word, kWdteBit, checked);
}

ConfigWord clickPWRTE(int device, ConfigWord word, bool checked) {
    return withBits(word, kPwrteBit, checked == layoutOf(device).pwrteOnWhenSet);
}

ConfigWord clickCP(int device, ConfigWord word, bool checked) {
    // Where bits 4-13 are one field, the whole field of the low byte goes with bit 4.
    return withBits(word, layoutOf(device).cpLowBits, !checked);
}

ConfigWord applyFuseClick(int device, ConfigWord word, FuseControl control, bool checked) {
    switch (control) {
        case FuseControl::LP: return clickLP(word);
        case FuseControl::XT: return clickXT(word);
        case FuseControl::HS: return clickHS(word);
        case FuseControl::RC: return clickRC(word);
        case FuseControl::WDTE: return clickWDTE(word, checked);
        case FuseControl::PWRTE: return clickPWRTE(device, word, checked);
        case FuseControl::CP: return clickCP(device, word, checked);
    }
    return word;
}

}  // namespace burnet
