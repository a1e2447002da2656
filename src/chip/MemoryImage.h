// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one copy of a chip's contents: code area 0x000-0x7FF (1024 words),
// configuration area 0x800-0x8FF (word 0x2000 up), data area 0x900-0x93F
// (64 EEPROM cells, a byte each). Words are stored high byte first.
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

inline constexpr size_t kImageSize = 4096;
inline constexpr size_t kCodeArea = 0x000;
inline constexpr size_t kConfigArea = 0x800;
inline constexpr size_t kDataArea = 0x900;
inline constexpr size_t kDataCells = 64;
inline constexpr size_t kChipBytes = 0x940;  // code, configuration and data areas
inline constexpr size_t kConfigWordHigh = 0x80E;
inline constexpr size_t kConfigWordLow = 0x80F;

// Image offsets of chip addresses.
inline constexpr size_t codeOffset(uint32_t word) {
    return 2 * static_cast<size_t>(word);
}
inline constexpr size_t configOffset(uint32_t address) {
    return 0x800 + 2 * static_cast<size_t>(address - 0x2000);
}
inline constexpr size_t dataOffset(uint32_t cell) {
    return kDataArea + cell;
}

// A set of image bytes: those a file named, those to compare.
using ImageMask = std::bitset<kImageSize>;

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

    std::array<uint8_t, kImageSize> snapshot() const {
        std::array<uint8_t, kImageSize> copy{};
        for (size_t i = 0; i < kImageSize; ++i) {
            copy[i] = at(i);
        }
        return copy;
    }

    static constexpr size_t size() { return kImageSize; }

private:
    std::array<std::atomic<uint8_t>, kImageSize> bytes_{};
};

}  // namespace burnet
