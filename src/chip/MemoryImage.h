// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one copy of a chip's contents. Its areas lie where the selected chip's
// profile places them (ImageLayout): on the PIC16C84, 16F84, 16F83 and 16F84A
// code area 0x000-0x7FF (1024 words), configuration area 0x800-0x8FF (word
// 0x2000 up), data area 0x900-0x93F (64 EEPROM cells, a byte each), 4096
// bytes in all; larger chips lay out larger areas in the same way. Words are
// stored high byte first.
//
// The bytes are atomics so that the hex view may paint the image while a
// chip operation fills it on another thread; each byte is read and written
// on its own, as a paint of the bytes "as they stand" expects.

#include <array>
#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>

namespace burnet {

// The image of the first chips (the classic layout below).
inline constexpr size_t kImageSize = 4096;
// Room for the largest layout of any chip profile: 8192 program words, 128
// configuration words and 256 cells.
inline constexpr size_t kImageCapacity = 0x4200;
inline constexpr size_t kCodeArea = 0x000;
inline constexpr size_t kConfigArea = 0x800;
inline constexpr size_t kDataArea = 0x900;
inline constexpr size_t kDataCells = 64;
inline constexpr size_t kChipBytes = 0x940;  // code, configuration and data areas
inline constexpr size_t kConfigWordHigh = 0x80E;
inline constexpr size_t kConfigWordLow = 0x80F;

// Image offsets of chip addresses in the classic layout.
inline constexpr size_t codeOffset(uint32_t word) {
    return 2 * static_cast<size_t>(word);
}
inline constexpr size_t configOffset(uint32_t address) {
    return 0x800 + 2 * static_cast<size_t>(address - 0x2000);
}
inline constexpr size_t dataOffset(uint32_t cell) {
    return kDataArea + cell;
}

inline constexpr uint32_t kConfigFirst = 0x2000;      // configuration memory, word address
inline constexpr uint32_t kConfigWords = 128;         // 0x2000-0x207F, as Read reads them
inline constexpr uint32_t kCellAddressBase = 0x2100;  // where listings put data cell 0
inline constexpr uint32_t kDeviceIdAddress = 0x2006;

// Where a chip's memories lie in the image: program word w at codeArea + 2w
// (codeSlots words of room), configuration word configBase + k at
// configArea + 2k (128 words), data cell c at dataArea + c, in imageBytes
// bytes in all. chipBytes is where the chip's part ends: the hex view shows
// up to it and its clear and fill keys change it.
//
// The chip's own addresses: its configuration memory starts at configBase
// (0x2000; 0x8000 on the enhanced mid-range), listings and HEX files put
// data cell c at cellBase + c (0x2100; 0xF000), the device ID is the word
// at deviceIdAddress. A HEX file holds word a at byte address 2a.
struct ImageLayout {
    uint32_t codeSlots;
    uint32_t dataCells;
    size_t configArea;
    size_t dataArea;
    size_t imageBytes;
    uint32_t configBase = kConfigFirst;
    uint32_t cellBase = kCellAddressBase;
    uint32_t deviceIdAddress = kDeviceIdAddress;

    constexpr size_t codeOffset(uint32_t word) const { return 2 * static_cast<size_t>(word); }
    constexpr size_t configOffset(uint32_t address) const {
        return configArea + 2 * static_cast<size_t>(address - configBase);
    }
    // The first configuration word: 7 past the base on every chip of the
    // mid-range (0x2007, 0x8007).
    constexpr uint32_t configWordAddress() const { return configBase + 7; }
    // The configuration memory's word addresses, configBase up to configEnd.
    constexpr uint32_t configEnd() const { return configBase + kConfigWords; }
    constexpr bool holdsConfig(uint32_t address) const {
        return address >= configBase && address < configEnd();
    }
    constexpr size_t dataOffset(uint32_t cell) const { return dataArea + cell; }
    constexpr size_t chipBytes() const { return dataArea + dataCells; }
    constexpr bool operator==(const ImageLayout&) const = default;
};

// The layout of the PIC16C84, 16F84, 16F83 and 16F84A: 4096 bytes.
inline constexpr ImageLayout kClassicLayout{1024, kDataCells, kConfigArea, kDataArea, kImageSize};

// A chip's own layout: its program words, then the configuration area, then
// its cells, with nothing past them.
inline constexpr ImageLayout packedLayout(uint32_t codeWords, uint32_t dataCells,
                                          uint32_t configBase = kConfigFirst,
                                          uint32_t cellBase = kCellAddressBase,
                                          uint32_t deviceIdAddress = kDeviceIdAddress) {
    const size_t config = 2 * static_cast<size_t>(codeWords);
    const size_t data = config + 2 * kConfigWords;
    return ImageLayout{codeWords,        dataCells,  config,   data,
                       data + dataCells, configBase, cellBase, deviceIdAddress};
}

// A set of image bytes: those a file named, those to compare.
using ImageMask = std::bitset<kImageCapacity>;

class MemoryImage {
public:
    uint8_t at(size_t offset) const { return bytes_[offset].load(std::memory_order_relaxed); }
    void put(size_t offset, uint8_t value) {
        bytes_[offset].store(value, std::memory_order_relaxed);
    }

    // The word at an even offset: even byte x 256 + odd byte, unmasked.
    uint16_t word(size_t offset) const {
        return static_cast<uint16_t>(at(offset) * 256u + at(offset + 1));
    }
    // Stores a word read from the chip, high byte first.
    void putWord(size_t offset, uint32_t word) {
        put(offset, static_cast<uint8_t>((word >> 8) & 0xFF));
        put(offset + 1, static_cast<uint8_t>(word & 0xFF));
    }

    std::array<uint8_t, kImageCapacity> snapshot() const {
        std::array<uint8_t, kImageCapacity> copy{};
        for (size_t i = 0; i < kImageCapacity; ++i) {
            copy[i] = at(i);
        }
        return copy;
    }

    // Every byte the image can hold; a layout uses the first imageBytes.
    static constexpr size_t size() { return kImageCapacity; }

private:
    std::array<std::atomic<uint8_t>, kImageCapacity> bytes_{};
};

}  // namespace burnet
