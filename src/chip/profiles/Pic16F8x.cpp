// The PIC16C84, PIC16F84, PIC16F83 and PIC16F84A: the chips of Microchip's
// PIC16F8X programming document (DS30262; DS30189 for the 16C84) and the
// PIC16F84A's (DS41173, with its data sheet DS35007). All four share the
// 4096-byte image layout, the commands 0 to 8 and the protection erase.

#include "chip/profiles/Pic16F8x.h"
#include "chip/DeviceTable.h"

namespace burnet {

namespace {

constexpr FieldValue kOscillators[] = {{0, "LP"}, {1, "XT"}, {2, "HS"}, {3, "RC"}};

// Bits 0-1 oscillator, bit 2 WDTE (1 = on), bit 3 PWRTE, then code
// protection. On the 16C84 PWRTE is 1 = on, one protection bit (4, 0 =
// protected), bits 5-13 read as 1.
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

// Cycle times: 10 ms for every cycle of the 16C84, 16F84 and 16F83
// (DS30262); on the 16F84A 8 ms for a word or cell, with command 8 or 24
// (the data sheet's longest erase/write cycle, TPEW and TDEW), and 10 ms for
// a bulk or protection erase (DS41173: wait 10 ms to complete the bulk erase).
constexpr CycleTimes kF8xTimes{10000, 10000, 0, 10000};
constexpr CycleTimes kF84aTimes{8000, 8000, 8000, 10000};

constexpr ChipCapabilities kC84Caps{0, kDeviceIdMask, 0x0010, 0, nullptr, 0, kF8xTimes};
constexpr ChipCapabilities kFlashCaps{0, kDeviceIdMask, 0x3FF0, 0, nullptr, 0, kF8xTimes};
// Device ID 0x0560 in bits 5-13 of 0x2006, the revision in bits 0-4 (DS41173).
constexpr ChipCapabilities kF84aCaps{0x0560, kDeviceIdMask, 0x3FF0, 0, nullptr, 0, kF84aTimes};

// The Write session's fixed 12 ms after every Begin Erase/Programming and
// after each half of the erase.
constexpr ChipAlgorithm kF8xAlgorithm{EraseSequence::ProtectionErase,
                                      ConfigStage::SixteenWords,
                                      EntryOrder::VddFirst,
                                      12,
                                      12,
                                      12,
                                      12};
// The 16F84A: the ID words and the configuration word, its device ID read.
constexpr ChipAlgorithm kF84aAlgorithm{EraseSequence::ProtectionErase,
                                       ConfigStage::IdsAndConfigWord,
                                       EntryOrder::VddFirst,
                                       12,
                                       12,
                                       12,
                                       12};

// Command 8 is an erase/write cycle on all three chips: in Microchip's
// PIC16F8X programming document (DS30262) the chip's own timer erases the
// addressed word or cell before it writes it, so a word is programmed again
// without a bulk erase. A cycle takes 10 ms at most, the erase/write cycle
// time of program and data memory (PIC16F8X data sheet, DS30430); the erase
// of a protected chip waits 10 ms as well (DS30262).
constexpr ProgrammingCycle kF8xCycle{10, 10, true};
// The 16F84A's Begin Erase/Programming Cycle (command 8) erases before it
// writes as well (DS41173; its command 24 writes without the erase). A word
// or cell takes 8 ms at most, the longest erase/write cycle of program and
// data memory in its data sheet (DS35007); the erase of a protected chip is
// given 10 ms (DS41173).
constexpr ProgrammingCycle kF84aCycle{8, 10, true};

}  // namespace

void fillPic16F8xRows(DeviceEntry* out) {
    out[0] = {"PIC 16C84", 0,        1024,          64,       0, "16C84", kClassicLayout,
              kC84Config,  kC84Caps, kF8xAlgorithm, kF8xCycle};
    out[1] = {"PIC 16F84",  0,          1024,          64,       1, "16F84", kClassicLayout,
              kFlashConfig, kFlashCaps, kF8xAlgorithm, kF8xCycle};
    out[2] = {"PIC 16F83",  0,          512,           64,       1, "16F83", kClassicLayout,
              kFlashConfig, kFlashCaps, kF8xAlgorithm, kF8xCycle};
    out[3] = {"PIC 16F84A", 0,         1024,           64,        1, "16F84A", kClassicLayout,
              kFlashConfig, kF84aCaps, kF84aAlgorithm, kF84aCycle};
}

}  // namespace burnet
