// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/ConfigWordRules.h"

#include "chip/DeviceTable.h"
#include "chip/profiles/Pic16F8x.h"

namespace burnet {

namespace {

constexpr uint16_t kWordBits = 0x3FFF;
constexpr int kClassicDevice = 1;  // the F parts' rules stand for every classic chip here

ConfigWord fromValue(uint16_t value) {
    return ConfigWord{static_cast<uint8_t>((value >> 8) & 0xFF),
                      static_cast<uint8_t>(value & 0xFF)};
}

uint16_t lowestBit(uint16_t bits) {
    return static_cast<uint16_t>(bits & (~bits + 1));
}

const ConfigField* fieldOf(const ConfigWordFields& config, FuseControl control,
                           const FieldControl** which = nullptr) {
    if (control < 0 || static_cast<size_t>(control) >= config.controls.size()) {
        return nullptr;
    }
    const FieldControl& c = config.controls[static_cast<size_t>(control)];
    if (which != nullptr) {
        *which = &c;
    }
    return &config.fields[c.field];
}

bool flagOn(const ConfigField& field, uint16_t word) {
    // A wide field is read by the lowest of its click bits; the rest follow it.
    const uint16_t key = lowestBit(field.clickMask);
    return (word & key) == (field.onBits & key);
}

}  // namespace

ConfigWord readConfigWord(const MemoryImage& image) {
    return readConfigWord(image, kClassicLayout);
}

void storeConfigWord(MemoryImage& image, ConfigWord word) {
    storeConfigWord(image, kClassicLayout, word);
}

ConfigWord readConfigWord(const MemoryImage& image, const ImageLayout& layout) {
    const size_t at = layout.configOffset(layout.configWordAddress());
    return ConfigWord{image.at(at), image.at(at + 1)};
}

void storeConfigWord(MemoryImage& image, const ImageLayout& layout, ConfigWord word) {
    const size_t at = layout.configOffset(layout.configWordAddress());
    image.put(at, word.high);
    image.put(at + 1, word.low);
}

uint16_t normaliseWordValue(const ConfigWordFields& config, uint16_t value, uint16_t calibration) {
    uint16_t held = static_cast<uint16_t>(kWordBits & ~calibration);
    for (const ConfigField& field : config.fields) {
        held = static_cast<uint16_t>(held & ~field.mask);
        const uint16_t followers = static_cast<uint16_t>(field.mask & ~field.clickMask);
        if (followers != 0) {
            const bool set = (value & lowestBit(field.clickMask)) != 0;
            value = static_cast<uint16_t>(set ? value | field.mask : value & ~field.mask);
        }
    }
    return static_cast<uint16_t>((value & kWordBits) | held);
}

bool controlShownChecked(const ConfigWordFields& config, uint16_t value, FuseControl control) {
    const FieldControl* which = nullptr;
    const ConfigField* field = fieldOf(config, control, &which);
    if (field == nullptr) {
        return false;
    }
    if (field->isChoice()) {
        return (value & field->mask) == field->values[which->value].bits;
    }
    return flagOn(*field, value);
}

uint16_t applyControl(const ConfigWordFields& config, uint16_t value, FuseControl control,
                      bool checked) {
    const FieldControl* which = nullptr;
    const ConfigField* field = fieldOf(config, control, &which);
    if (field == nullptr) {
        return value;
    }
    const uint16_t bits = field->isChoice() ? field->values[which->value].bits
                                            : (checked ? field->onBits : ~field->onBits);
    return static_cast<uint16_t>((value & ~field->clickMask) | (bits & field->clickMask));
}

ConfigWord normaliseConfigWord(int device, ConfigWord word) {
    // The factory calibration bits (BG1:BG0) are the chip's own: kept as
    // they stand.
    const uint16_t calibration = device >= 0 && device <= kHighestDeviceIndex
                                     ? deviceRow(builtInDevices(), device).calibration.configBits
                                     : 0;
    return fromValue(normaliseWordValue(configWordFields(device), word.value(), calibration));
}

bool fuseShownChecked(int device, ConfigWord word, FuseControl control) {
    return controlShownChecked(configWordFields(device), word.value(), control);
}

bool fuseShownChecked(int device, uint8_t low, FuseControl control) {
    return fuseShownChecked(device, ConfigWord{0, low}, control);
}

ConfigWord applyFuseClick(int device, ConfigWord word, FuseControl control, bool checked) {
    return fromValue(applyControl(configWordFields(device), word.value(), control, checked));
}

ConfigWord clickLP(ConfigWord word) {
    return applyFuseClick(kClassicDevice, word, f8x::LP, true);
}
ConfigWord clickXT(ConfigWord word) {
    return applyFuseClick(kClassicDevice, word, f8x::XT, true);
}
ConfigWord clickHS(ConfigWord word) {
    return applyFuseClick(kClassicDevice, word, f8x::HS, true);
}
ConfigWord clickRC(ConfigWord word) {
    return applyFuseClick(kClassicDevice, word, f8x::RC, true);
}
ConfigWord clickWDTE(ConfigWord word, bool checked) {
    return applyFuseClick(kClassicDevice, word, f8x::WDTE, checked);
}
ConfigWord clickPWRTE(int device, ConfigWord word, bool checked) {
    return applyFuseClick(device, word, f8x::PWRTE, checked);
}
ConfigWord clickCP(int device, ConfigWord word, bool checked) {
    return applyFuseClick(device, word, f8x::CP, checked);
}

bool isRadio(int device, FuseControl control) {
    const ConfigField* field = fieldOf(configWordFields(device), control);
    return field != nullptr && field->isChoice();
}

bool isRadio(FuseControl control) {
    return isRadio(kClassicDevice, control);
}

int fuseControlCount(int device) {
    return static_cast<int>(configWordFields(device).controls.size());
}

}  // namespace burnet
