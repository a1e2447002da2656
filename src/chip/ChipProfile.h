// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program knows of one chip, as data: where its memories lie in the
// image and in HEX files, what the fields of its configuration word mean,
// what it can do (device ID, protection, a low-voltage programming pin), and
// how it is programmed (the sequences of its erase and configuration stage,
// its entry into programming mode and the waits after each cycle: the
// chip's facts, ChipFacts.h, with their sources). Every
// chip operation, session, file function, listing, fuse control and the
// emulated chip read a chip's profile and nothing else; the profiles are
// read from the chip files (chip/chipfile), so a new chip of a known family
// (chip/families) is one more [[chip]] table there.

#include <cstddef>
#include <cstdint>
#include <span>

#include "chip/MemoryImage.h"

namespace burnet {

// One value of a configuration field with several values: the field's bits
// for it and its name ("XT").
struct FieldValue {
    uint16_t bits;
    const char* name;
};

// One field of the configuration word (0x2007). A field with values is a
// choice among them (the oscillator); a field without is a flag, on or off.
struct ConfigField {
    const char* name;     // as the window and listings name it: "PWRTE", "oscillator"
    const char* key;      // what config --set calls it: "pwrte", "osc"
    const char* meaning;  // "power-up timer"
    uint16_t mask;        // the word's bits that belong to the field
    // The bits a click changes; the other bits of mask follow the lowest of
    // clickMask when the word is normalised (a protection field of one
    // meaning over many bits).
    uint16_t clickMask;
    uint16_t onBits;  // a flag: its bits when the feature is on (within mask)
    std::span<const FieldValue> values;

    bool isChoice() const { return !values.empty(); }
};

// One control of the main window for the configuration word: a radio button
// for one value of a choice field, or the box of a flag (value ignored).
struct FieldControl {
    uint8_t field;
    uint8_t value;
};

// The configuration word as a chip holds it.
struct ConfigWordFields {
    std::span<const ConfigField> fields;  // in the order listings show them
    // The fuse controls, by their place (the FuseControl of the user
    // interface), and the order in which a sync sets them.
    std::span<const FieldControl> controls;
    std::span<const uint8_t> syncOrder;
    // Bits no field holds are kept at 1.
};

// One configuration word of a chip: its address, the bits it implements
// (the only ones a verify compares; the others read as 1 or as 0 depending
// on which of Microchip's documents the silicon follows) and its fields.
// Most chips have one, at 0x2007; the 16F87/88 and 16F88x a second at
// 0x2008, the enhanced mid-range two at 0x8007 and 0x8008.
struct ChipConfigWord {
    uint32_t address;
    uint16_t implemented;
    ConfigWordFields fields;
};
inline constexpr size_t kMostConfigWords = 2;

// How the chip's Begin Erase/Programming cycle (command 8) behaves, for the
// writes that go at the chip's own pace rather than by the fixed waits. The
// figures are the chip's facts (ChipFacts.h), where their sources are named.
struct ProgrammingCycle {
    uint32_t cycleMs;  // the longest one erase/write cycle of a word or cell may take
    uint32_t eraseMs;  // the time each step of an erase takes
    bool erasesFirst;  // the cycle erases the location before it writes it
};

// Which configuration words a Write programs and verifies.
enum class ConfigStage {
    SixteenWords,     // 0x2000-0x200F, whatever the chip implements
    IdsAndConfigWord  // 0x2000-0x2003 and 0x2007; the device ID at 0x2006 is read, not written
};

// How the chip's erases work (its erase sequences, with their waits, are
// the chip's facts, ChipFacts.h).
enum class EraseKind {
    // Load Configuration, seven Increment Address to 0x2007, 1, 7, 8, wait, 1,
    // 7, wait: program memory, data memory and configuration word, even on a
    // code-protected chip.
    ProtectionErase,
    // Load Configuration (the counter in configuration memory, so that the
    // ID words and the configuration word go too), Bulk Erase Program Memory
    // (9) and a wait, Bulk Erase Data Memory (11) and a wait: both erases
    // time themselves, no Begin Programming follows.
    BulkErases,
    // Load Configuration, Chip Erase (31), wait: the chip times it and takes
    // every memory, protected or not (the row family).
    ChipEraseCommand,
};

// The order of the supply and the programming voltage on the way into
// programming mode.
enum class EntryOrder {
    VddFirst,  // the chip powered, MCLR held low, then raised to Vpp
    // Vpp on MCLR before Vdd: a chip whose program turns MCLR off and runs
    // the internal oscillator would otherwise start running it first.
    VppFirst,
};

// The sequences and waits a chip is programmed with.
struct ChipAlgorithm {
    EraseKind erase;
    ConfigStage configStage;
    EntryOrder entry;
    // The Write session's waits after each Begin Erase/Programming of a
    // program word, a data cell and a configuration word, and after each
    // erase step, in ms.
    uint32_t wordWaitMs;
    uint32_t cellWaitMs;
    uint32_t configWaitMs;
    uint32_t eraseWaitMs;
};

// What a chip can do beyond its memories.
struct ChipCapabilities {
    uint16_t deviceId;        // bits 5-13 of the word at 0x2006; 0: the chip has no device ID
    uint16_t deviceIdMask;    // the bits of 0x2006 that name the chip (the rest: its revision)
    uint16_t codeProtection;  // the configuration-word bits that protect program memory when clear
    uint16_t dataProtection;  // the same for data memory; 0 where program protection covers it
    // The pin that enters low-voltage programming when the LVP bit is set;
    // it must be held low in high-voltage programming. nullptr: none.
    const char* lowVoltagePin;
    // The configuration word's bits the chip implements: what a verify
    // compares. The others read as 1 or as 0 depending on which of
    // Microchip's documents the silicon follows, so they are never compared.
    uint16_t configImplemented;
    // The voltage MCLR is raised to for high-voltage programming, in mV
    // (13000, 11000 or 9000: the programmer board makes these three).
    uint16_t vppMv;
    // The socket pin of PGM (10: RB4, 9: RB3), 0 without one; and the
    // configuration-word bit that keeps low-voltage programming on (LVP).
    uint8_t pgmSocketPin;
    uint16_t lowVoltageBit;
    // The pins of the chip's DIP: 18 for the chips the socket takes; 8, 14
    // or 20 for those wired to its programming pins.
    uint8_t packagePins;
    // The configuration word that holds the LVP bit; 0: the first (0x8008 on the
    // enhanced mid-range, whose LVP is in its second word).
    uint32_t lowVoltageWord;
};

// The factory calibration a chip holds, which a programmer must read before
// it erases anything and put back after: the oscillator's OSCCAL value, a
// RETLW at the last program word that a bulk erase takes; bits of the
// configuration word the erase takes with it (BG1:BG0); a calibration word
// in configuration memory (0x2008), which a bulk erase may spare.
struct ChipCalibration {
    bool osccalLastWord;   // the last program word holds RETLW k
    uint16_t configBits;   // the configuration word's calibration bits; 0: none
    uint32_t wordAddress;  // the calibration word; 0: none
    bool wordErased;       // a bulk erase takes that word too
    // How many calibration words follow from wordAddress (1; 2 on the
    // enhanced mid-range, 0x8009 and 0x800A).
    uint8_t wordCount;
    const char* source;
    // What the emulated chip holds from the factory.
    uint16_t emulatedOsccal;
    uint16_t emulatedConfigBits;
    uint16_t emulatedWord;

    bool any() const { return osccalLastWord || configBits != 0 || wordAddress != 0; }
};

// OSCCAL as the factory writes it: RETLW k, 0x34kk.
inline constexpr uint16_t kRetlwMask = 0x3F00;
inline constexpr uint16_t kRetlw = 0x3400;

}  // namespace burnet
