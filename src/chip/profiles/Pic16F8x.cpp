// SPDX-License-Identifier: GPL-3.0-or-later
// The PIC16C84, PIC16F84, PIC16F83 and PIC16F84A: the chips of Microchip's
// PIC16F8X programming document (DS30262; DS30189 for the 16C84; the
// PIC16F84A's data sheet DS35007). All four share the 4096-byte image
// layout, the commands 0 to 8 and the protection erase; their waits and
// erase sequences are their facts (chip/ChipFacts.h).

#include "chip/profiles/Pic16F8x.h"
#include "chip/DeviceTable.h"

namespace burnet {

namespace {

constexpr FieldValue kOscillators[] = {{0, "LP"}, {1, "XT"}, {2, "HS"}, {3, "RC"}};

// Bits 0-1 oscillator, bit 2 WDTE (1 = on), bit 3 PWRTE, then code
// protection. On the 16C84 PWRTE is 1 = on, one protection bit (4, 0 =
// protected), bits 5-13 held at 1.
constexpr ConfigField kC84Fields[] = {
    {"oscillator", "osc", "oscillator", 0x0003, 0x0003, 0, kOscillators},
    {"WDTE", "wdte", "watchdog timer", 0x0004, 0x0004, 0x0004, {}},
    {"PWRTE", "pwrte", "power-up timer", 0x0008, 0x0008, 0x0008, {}},
    {"CP", "cp", "code protection", 0x0010, 0x0010, 0x0000, {}},
};
// On the F parts PWRTE is 0 = on and bits 4-13 are one protection field,
// all 0 or all 1, that follows bit 4 (a click changes its low-byte bits;
// the high byte follows when the word is normalised).
constexpr ConfigField kFlashFields[] = {
    {"oscillator", "osc", "oscillator", 0x0003, 0x0003, 0, kOscillators},
    {"WDTE", "wdte", "watchdog timer", 0x0004, 0x0004, 0x0004, {}},
    {"PWRTE", "pwrte", "power-up timer", 0x0008, 0x0008, 0x0000, {}},
    {"CP", "cp", "code protection", 0x3FF0, 0x00F0, 0x0000, {}},
};

// The window's controls LP, XT, HS, RC, PWRTE, WDTE, CP, and the order a
// sync sets them: CP, PWRTE, WDTE, then LP, XT, HS, RC.
constexpr FieldControl kControls[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 0}, {1, 0}, {3, 0}};
constexpr uint8_t kSyncOrder[] = {f8x::CP, f8x::PWRTE, f8x::WDTE, f8x::LP,
                                  f8x::XT, f8x::HS,    f8x::RC};

constexpr ConfigWordFields kC84Config{kC84Fields, kControls, kSyncOrder};
// The 16F84A's data sheet gives its word the same bits as the 16F84's.
constexpr ConfigWordFields kFlashConfig{kFlashFields, kControls, kSyncOrder};

// The configuration word keeps all 14 bits: on the F parts CP bits 13-4,
// PWRTE, WDTE and FOSC1:0 (DS30262, section 3.0); Microchip's device file
// gives every one of the four config_masks 0x3fff, so its programmer
// compares all of them, on the 16C84 too. Code protection covers the data
// memory as well (DS30262, section 4.0).
constexpr uint16_t kAllBits = 0x3FFF;
constexpr ChipCapabilities kC84Caps{
    kC84Facts.deviceId, kC84Facts.deviceIdMask, 0x0010, 0, nullptr, kAllBits};
constexpr ChipCapabilities kFlashCaps{
    kF84Facts.deviceId, kF84Facts.deviceIdMask, 0x3FF0, 0, nullptr, kAllBits};
// Device ID 0x0560 in bits 5-13 of 0x2006, the revision in bits 0-4.
constexpr ChipCapabilities kF84aCaps{
    kF84aFacts.deviceId, kF84aFacts.deviceIdMask, 0x3FF0, 0, nullptr, kAllBits};

// The Write session's fixed 12 ms after every Begin Erase/Programming and
// after each half of the erase.
constexpr ChipAlgorithm kF8xAlgorithm{
    EraseKind::ProtectionErase, ConfigStage::SixteenWords, EntryOrder::VddFirst, 12, 12, 12, 12};
// The 16F84A: the ID words and the configuration word, its device ID read.
constexpr ChipAlgorithm kF84aAlgorithm{EraseKind::ProtectionErase,
                                       ConfigStage::IdsAndConfigWord,
                                       EntryOrder::VddFirst,
                                       12,
                                       12,
                                       12,
                                       12};

// Command 8 is an erase/write cycle on all four chips: the chip's own timer
// erases the addressed word or cell before it writes it, so a word is
// programmed again without a bulk erase (DS30262, DS30189). The waits are the
// chips' facts.
constexpr ProgrammingCycle cycleOf(const ChipFacts& facts) {
    return ProgrammingCycle{facts.wordCycle.ms, facts.eraseCycle.ms, true};
}

}  // namespace

// Program words and data cells: Microchip's device file (program_mem 0x400,
// 0x200 on the 16F83; ee_mem 0x40), as DS30262 and DS30189 give them.
void fillPic16F8xRows(DeviceEntry* out) {
    out[0] = {"PIC 16C84",
              0,
              1024,
              64,
              0,
              "16C84",
              kClassicLayout,
              kC84Config,
              kC84Caps,
              kF8xAlgorithm,
              cycleOf(kC84Facts),
              &kC84Facts};
    out[1] = {"PIC 16F84",
              0,
              1024,
              64,
              1,
              "16F84",
              kClassicLayout,
              kFlashConfig,
              kFlashCaps,
              kF8xAlgorithm,
              cycleOf(kF84Facts),
              &kF84Facts};
    out[2] = {"PIC 16F83",
              0,
              512,
              64,
              1,
              "16F83",
              kClassicLayout,
              kFlashConfig,
              kFlashCaps,
              kF8xAlgorithm,
              cycleOf(kF83Facts),
              &kF83Facts};
    out[3] = {"PIC 16F84A",
              0,
              1024,
              64,
              1,
              "16F84A",
              kClassicLayout,
              kFlashConfig,
              kF84aCaps,
              kF84aAlgorithm,
              cycleOf(kF84aFacts),
              &kF84aFacts};
}

}  // namespace burnet
