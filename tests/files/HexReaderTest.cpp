// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX reader: where each record's bytes land, which records end reading
// and with which message, and that nothing outside the named bytes changes.

#include <gtest/gtest.h>

#include <random>

#include "chip/DeviceTable.h"
#include "files/HexReader.h"
#include "support/HexTestSupport.h"

namespace burnet {
namespace {

using test::HexLoad;
using test::hexRecord;
using test::kStatusBefore;
using Bytes = std::map<size_t, uint8_t>;

TEST(HexPairToByte, FollowsTheDigitRuleWithoutValidating) {
    const struct {
        const char* pair;
        uint8_t value;
    } cases[] = {
        {"00", 0x00},
        {"09", 0x09},
        {"0A", 0x0A},
        {"FF", 0xFF},
        {"7F", 0x7F},
        // Lower-case digits are the same digits.
        {"0a", 0x0A},
        {"a0", 0xA0},
        {"ff", 0xFF},
        {"fA", 0xFA},
        {"Cd", 0xCD},
        {"e9", 0xE9},
        // Other characters are not checked; only the checksum rejects them.
        {"G0", 0x00},  // 'G' is 16
        {"0 ", 0xF0},  // " " is below "9": 0x20 - 0x30
        {"0g", 0x30},  // 'g' is past the digits: 0x67 - 0x37
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexPairToByte(c.pair[0], c.pair[1]), c.value) << c.pair;
    }
}

// The image bytes a data record stores outside the EEPROM window: each file
// byte at the image byte next to it in its word.
Bytes wordBytes(size_t imageStart, const std::vector<uint8_t>& data) {
    Bytes bytes;
    for (size_t k = 0; k < data.size(); ++k) {
        if (((imageStart + k) ^ 1u) < kImageSize) {
            bytes[(imageStart + k) ^ 1u] = data[k];
        }
    }
    return bytes;
}

std::vector<uint8_t> counting(size_t n, uint8_t first = 1) {
    std::vector<uint8_t> data;
    for (size_t i = 0; i < n; ++i) {
        data.push_back(static_cast<uint8_t>((first + i) % 0xA0));  // never test::kUntouched
    }
    return data;
}

const std::string kWord0 = ":020000008A0173";  // program word 0 = 0x018A
const Bytes kWord0Bytes{{0, 0x01}, {1, 0x8A}};

struct ReaderCase {
    const char* name;
    std::string file;
    Bytes stored;        // every image byte that changes
    std::string status;  // statusText afterwards
};

std::string recordWith(uint32_t address, uint8_t type) {
    return hexRecord(address, type, {0x12, 0x34});
}

std::vector<ReaderCase> readerCases() {
    const std::string adress = kHexInvalidAddress;
    const std::string checksum = kHexInvalidChecksum;
    std::vector<ReaderCase> cases = {
        {"program word", kWord0 + "\r\n", kWord0Bytes, kStatusBefore},
        {"configuration word",
         ":02400E00F13F80\r\n",
         {{0x80E, 0x3F}, {0x80F, 0xF1}},
         kStatusBefore},
        {"EEPROM cell takes the word's low byte only",
         ":02420000112289\r\n",
         {{0x900, 0x11}},
         kStatusBefore},
        {"EEPROM record at an odd address",
         hexRecord(0x4201, 0, {0x77, 0x33}),
         {{0x901, 0x33}},
         kStatusBefore},
        {"EEPROM record running past the last cell",
         hexRecord(0x4270, 0, counting(32, 0x40)),
         {{0x938, 0x40},
          {0x939, 0x42},
          {0x93A, 0x44},
          {0x93B, 0x46},
          {0x93C, 0x48},
          {0x93D, 0x4A},
          {0x93E, 0x4C},
          {0x93F, 0x4E}},
         kStatusBefore},
        {"byte at an odd address", ":0100010055A9", {{0, 0x55}}, kStatusBefore},
        {"configuration window reaches 0x4140", ":014140007707", {{0x941, 0x77}}, kStatusBefore},
        {"last byte of the image", ":010FFF00777A", {{0xFFE, 0x77}}, kStatusBefore},
        {"record running past the image keeps its first bytes", hexRecord(0x0FF8, 0, counting(16)),
         wordBytes(0xFF8, counting(8)), kStatusBefore},
        {"...and its checksum is still tested",
         hexRecord(0x0FF8, 0, counting(16)).substr(0, 41) + "00", wordBytes(0xFF8, counting(8)),
         checksum},
        {"record of 255 bytes", hexRecord(0x0100, 0, counting(255)),
         wordBytes(0x100, counting(255)), kStatusBefore},
        {"address 0x1000", ":011000007778", {}, adress},
        {"segment record passed over unchecked", ":020000020000FF\r\n" + kWord0, kWord0Bytes,
         kStatusBefore},
        {"segment record at the end of the file", ":020000020000FC", {}, kStatusBefore},
        {"segment record in a file of CR line ends",
         ":020000020000FC\r" + kWord0 + "\r:02400E00F13F80\r",
         {{0, 0x01}, {1, 0x8A}, {0x80E, 0x3F}, {0x80F, 0xF1}},
         kStatusBefore},
        {"segment record with CR LF line ends", ":020000020000FC\r\n" + kWord0 + "\r\n",
         kWord0Bytes, kStatusBefore},
        {"linear record of zero passed over", ":020000040000FA\r\n" + kWord0, kWord0Bytes,
         kStatusBefore},
        {"linear record above 64 KB", ":020000040001F9\r\n" + kWord0, {}, adress},
        {"linear record with a bad checksum", ":020000040000FB\r\n" + kWord0, {}, checksum},
        {"linear record without two bytes", hexRecord(0, 4, {0}) + "\n" + kWord0, {}, adress},
        {"end record ends reading", ":00000001FF\r\n" + kWord0, {}, kStatusBefore},
        {"end record with a bad checksum", ":00000001FE\r\n" + kWord0, {}, checksum},
        // Start addresses, as some tools write them before the data.
        {"start segment address passed over",
         hexRecord(0, 3, {0x12, 0x34, 0x56, 0x78}) + "\n" + kWord0, kWord0Bytes, kStatusBefore},
        {"start linear address passed over", hexRecord(0, 5, {0, 0, 0x01, 0x00}) + "\r\n" + kWord0,
         kWord0Bytes, kStatusBefore},
        {"start address and end record",
         hexRecord(0, 5, {0, 0, 0, 0}) + "\n:00000001FF\n" + kWord0,
         {},
         kStatusBefore},
        {"start segment address with a bad checksum",
         ":0400000300000000FA\n" + kWord0,
         {},
         checksum},
        {"start linear address with a bad checksum",
         ":0400000500000000F8\n" + kWord0,
         {},
         checksum},
        {"type 6 ends reading", hexRecord(0, 6, {0, 0}) + "\n" + kWord0, {}, kStatusBefore},
        {"bad checksum keeps the record's bytes", ":020000008A0174\r\n:02400E00F13F80", kWord0Bytes,
         checksum},
        {"no end record",
         kWord0 + "\n:02400E00F13F80\n",
         {{0, 0x01}, {1, 0x8A}, {0x80E, 0x3F}, {0x80F, 0xF1}},
         kStatusBefore},
        {"records back to back",
         kWord0 + ":02400E00F13F80",
         {{0, 0x01}, {1, 0x8A}, {0x80E, 0x3F}, {0x80F, 0xF1}},
         kStatusBefore},
        {"anything between records", "junk\r\r\n  " + kWord0 + "\r\r\nmore junk\n", kWord0Bytes,
         kStatusBefore},
        {"lower-case digit in the low place", ":010000000aF5", {{1, 0x0A}}, kStatusBefore},
        {"lower-case digit in the high place", ":01000000a05F", {{1, 0xA0}}, kStatusBefore},
        {"lower-case digits everywhere",
         ":02400e00f13f80\n:020000008a0173\n",
         {{0, 0x01}, {1, 0x8A}, {0x80E, 0x3F}, {0x80F, 0xF1}},
         kStatusBefore},
        {"lower-case digits keep their value under the checksum",
         ":010000000aD5",
         {{1, 0x0A}},
         checksum},
        {"zero byte count stores nothing", ":0000000000", {}, kStatusBefore},
        {"empty file", "", {}, kStatusBefore},
        {"no colon at all", "020000008A0173\r\n", {}, kStatusBefore},
        // Records that the end of the file cuts short take nothing from the
        // record before them.
        {"header cut short", kWord0 + "\n:0200", kWord0Bytes, kStatusBefore},
        {"data cut short", kWord0 + "\n" + hexRecord(0x10, 0, counting(16)).substr(0, 20),
         kWord0Bytes, kStatusBefore},
        {"checksum cut short", kWord0 + "\n" + hexRecord(0x10, 0, {0x55, 0x66}).substr(0, 14),
         kWord0Bytes, kStatusBefore},
        {"cut short before a bad checksum could be seen", ":02000000", {}, kStatusBefore},
    };
    // Addresses that no memory of the chip maps to stop reading, whatever
    // the record's type.
    for (const uint32_t address : {0x1000u, 0x3FFFu, 0x4141u, 0x41FFu, 0x4280u, 0xFFFFu}) {
        for (const uint8_t type : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05}) {
            cases.push_back(
                {"unmapped address", recordWith(address, type) + "\n" + kWord0, {}, adress});
        }
    }
    return cases;
}

TEST(LoadHexFile, StoresExactlyTheNamedBytesAndStopsWhereItMust) {
    for (const auto& c : readerCases()) {
        HexLoad h;
        h.load(c.file);
        EXPECT_EQ(h.changed(), c.stored) << c.name << ": " << c.file;
        EXPECT_EQ(h.status(), c.status) << c.name << ": " << c.file;
    }
}

TEST(LoadHexFile, KeepsEveryByteTheFileDoesNotName) {
    HexLoad h;
    h.image.put(0x000, 0x11);
    h.image.put(0x002, 0x22);
    h.image.put(0x900, 0x33);
    h.load(kWord0 + "\n");
    EXPECT_EQ(h.image.at(0x000), 0x01);
    EXPECT_EQ(h.image.at(0x002), 0x22);
    EXPECT_EQ(h.image.at(0x900), 0x33);
}

TEST(LoadHexFile, NeverAddressesPastTheImageWhateverTheBound) {
    for (const size_t bound : {size_t{4096}, size_t{4097}, size_t{1} << 20}) {
        HexLoad h;
        h.load(":011000007778\n" + kWord0, bound);
        EXPECT_EQ(h.status(), kHexInvalidAddress) << bound;
        EXPECT_TRUE(h.changed().empty()) << bound;
    }
    HexLoad small;
    small.load(kWord0 + "\n" + hexRecord(0x0800, 0, {1, 2}), 0x800);
    EXPECT_EQ(small.status(), kHexInvalidAddress);
    EXPECT_EQ(small.changed(), kWord0Bytes);
}

// A chip with windows of its own takes a record whole or stops at it: one
// that runs past the end of its window would lose its tail without a word.
TEST(LoadHexFile, ARecordRunningPastItsWindowStopsReadingForAChipWithWindowsOfItsOwn) {
    const DeviceEntry& row =
        builtInDevices()[static_cast<size_t>(deviceIndexByShortName("16F627A"))];
    const ImageLayout& layout = row.layout;
    ASSERT_NE(layout, kClassicLayout);
    const uint32_t codeEnd = 2 * row.codeWords;
    const uint32_t dataEnd = 0x4200 + 2 * row.dataBytes;
    struct Case {
        const char* what;
        uint32_t address;
        size_t count;
        bool taken;
    };
    const Case cases[] = {
        {"code to its last byte", codeEnd - 16, 16, true},
        {"code past it", codeEnd - 8, 16, false},
        {"configuration to its last word", 0x4000 + 0x100 - 16, 16, true},
        {"configuration past it", 0x4000 + 0x100 - 8, 16, false},
        {"cells to the last", dataEnd - 16, 16, true},
        {"cells past the last", dataEnd - 8, 16, false},
    };
    for (const Case& c : cases) {
        HexLoad h;
        h.load(kWord0 + "\n" + hexRecord(c.address, 0, std::vector<uint8_t>(c.count, 0x20)),
               layout);
        EXPECT_EQ(h.status(),
                  c.taken ? std::string(kStatusBefore) : std::string(kHexInvalidAddress))
            << c.what;
        EXPECT_EQ(h.changed().size() > kWord0Bytes.size(), c.taken) << c.what;
    }
}

// Every memory of the chip as a file would hold it, keyed by file byte
// address, and where the reader must put each byte.
struct WholeChip {
    std::map<uint32_t, uint8_t> fileBytes;
    Bytes image;

    WholeChip() {
        std::mt19937 random(84);
        auto next = [&] { return static_cast<uint8_t>(random() % 0xA0); };  // never kUntouched
        for (uint32_t a = 0; a < 0x800; ++a) {
            fileBytes[a] = next();
            image[a ^ 1u] = fileBytes[a];
        }
        for (uint32_t n = 0; n < 16; ++n) {
            fileBytes[0x4000 + n] = next();
            image[(0x800 + n) ^ 1u] = fileBytes[0x4000 + n];
        }
        for (uint32_t c = 0; c < 64; ++c) {
            fileBytes[0x4200 + 2 * c] = next();
            fileBytes[0x4201 + 2 * c] = 0x00;
            image[0x900 + c] = fileBytes[0x4200 + 2 * c];
        }
    }
};

TEST(LoadHexFile, LoadsTheSameBytesWhateverTheRecordLength) {
    const WholeChip chip;
    for (const size_t perRecord : {1, 2, 16, 32, 255}) {
        HexLoad h;
        h.load(test::hexRecords(chip.fileBytes, perRecord));
        EXPECT_EQ(h.changed(), chip.image) << perRecord << " bytes per record";
        EXPECT_EQ(h.status(), kStatusBefore) << perRecord << " bytes per record";
    }
}

// Whatever the file holds, the reader ends with one of its outcomes; the
// sanitizers watch the reads and writes on the way.
TEST(LoadHexFile, AnyByteSequenceEndsInOneOfTheOutcomes) {
    // Built with its length, so that the NUL and the bytes after it are in it.
    static constexpr char kAlphabet[] = ":::0123456789ABCDEFaf\r\n\x00\xFFG";
    const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
    ASSERT_EQ(alphabet.back(), 'G');
    std::mt19937 random(3);
    for (int run = 0; run < 2000; ++run) {
        std::string file(random() % 200, ' ');
        for (char& c : file) {
            c = alphabet[random() % alphabet.size()];
        }
        HexLoad h;
        h.load(file);
        const std::string status = h.status();
        EXPECT_TRUE(status == kStatusBefore || status == kHexInvalidAddress ||
                    status == kHexInvalidChecksum)
            << status;
    }
}

}  // namespace
}  // namespace burnet

namespace burnet {
namespace {

// A chip whose configuration memory lies at 0x8000 and its cells at 0xF000:
// its file is INHX32, the upper 16 bits of each address in the last type-04
// record; the classic chips' files never reach past 64 KB.
TEST(LoadHexFile, ExtendedLinearAddressesReachAConfigurationMemoryAt0x8000) {
    const ImageLayout layout = packedLayout(2048, 256, 0x8000, 0xF000, 0x8006);
    const std::string upper0 = ":020000040000FA\n";
    const std::string upper1 = ":020000040001F9\n";
    const size_t config = layout.configArea;
    const size_t cells = layout.dataArea;
    struct Case {
        const char* what;
        std::string file;
        Bytes stored;
        std::string status;
    };
    const Case cases[] = {
        {"code, then both configuration words and a cell past 64 KB",
         upper0 + kWord0 + "\n" + upper1 + test::hexRecord(0x000E, 0, {0x30, 0x3F, 0xFD, 0x3F}) +
             "\n" + test::hexRecord(0xE002, 0, {0x5A, 0x00}) + "\n:00000001FF\n",
         {{0, 0x01},
          {1, 0x8A},
          {config + 14, 0x3F},
          {config + 15, 0x30},
          {config + 16, 0x3F},
          {config + 17, 0xFD},
          {cells + 1, 0x5A}},
         kStatusBefore},
        {"back to the first 64 KB", upper1 + upper0 + kWord0 + "\n", kWord0Bytes, kStatusBefore},
        {"the end record after an upper address",
         upper1 + ":00000001FF\n" + kWord0,
         {},
         kStatusBefore},
        {"an address between the memories",
         upper1 + test::hexRecord(0x1000, 0, {1, 2}) + "\n",
         {},
         kHexInvalidAddress},
        {"the classic configuration window, which this chip has not",
         test::hexRecord(0x400E, 0, {0x30, 0x3F}) + "\n",
         {},
         kHexInvalidAddress},
        {"an upper address past every memory",
         ":020000040002F8\n" + kWord0 + "\n",
         {},
         kHexInvalidAddress},
        {"an upper address with a bad checksum",
         ":020000040001F8\n" + kWord0 + "\n",
         {},
         kHexInvalidChecksum},
        {"cells past the last",
         upper1 + test::hexRecord(0xE1FE, 0, {1, 0, 2, 0}) + "\n",
         {},
         kHexInvalidAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::HexLoad h;
        h.load(c.file, layout);
        EXPECT_EQ(h.status(), c.status);
        EXPECT_EQ(h.changed(), c.stored);
    }
}

}  // namespace
}  // namespace burnet
