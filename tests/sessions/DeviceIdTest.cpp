// SPDX-License-Identifier: GPL-3.0-or-later
// The PIC 16F84A row on the emulated chips: its configuration stage, the
// device ID read before a Write or an Erase touches the chip, and the advice
// when a 16F84A is written as a PIC 16F84.

#include <string>

#include "EmulatedBench.h"
#include "chip/DeviceId.h"
#include "chip/Sessions.h"

namespace burnet {
namespace {

constexpr int kF84aIndex = 3;
constexpr char kAborted[] = "Operation aborted after error !!!";

// A bench whose chip and selection are chosen by the test; the emulated
// chip answers at 0x2006 with the ID its switches give.
class DeviceIdBench : public ::testing::Test {
protected:
    explicit DeviceIdBench(sim::ChipKind kind = sim::ChipKind::PIC16F84A,
                           sim::ChipModelSwitches switches = {})
        : chip(kind, switches) {
        s.portAddress = 0x378;
        ui.device = kF84aIndex;
        s.options.confirmWriting = 0;
    }

    void TearDown() override {
        for (const auto& v : chip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }

    void fillImage() {
        for (uint32_t w = 0; w < 1024; ++w) {
            s.image.putWord(codeOffset(w), (w * 0x61 + 0x0123) & 0x3FFF);
        }
        for (uint32_t k = 0; k < 4; ++k) {
            s.image.putWord(configOffset(0x2000 + k), 0x3F00 + k);
        }
        s.image.putWord(configOffset(0x2007), 0x3FF2);
        for (uint32_t c = 0; c < kDataCells; ++c) {
            s.image.put(dataOffset(c), static_cast<uint8_t>(c * 11 + 3));
        }
    }

    // The chip as it was, every word and cell.
    struct Contents {
        std::vector<uint16_t> words;
        std::vector<uint8_t> cells;
        bool operator==(const Contents&) const = default;
    };
    Contents contents() const {
        Contents c;
        for (uint32_t w = 0; w < chip.programWords(); ++w) {
            c.words.push_back(chip.programWord(w));
        }
        for (uint32_t a = 0x2000; a < 0x2008; ++a) {
            c.words.push_back(chip.configWord(a));
        }
        for (uint32_t cell = 0; cell < kDataCells; ++cell) {
            c.cells.push_back(chip.dataCell(cell));
        }
        return c;
    }

    void fillChip() {
        for (uint32_t w = 0; w < chip.programWords(); ++w) {
            chip.setProgramWord(w, (w * 0x35 + 0x0777) & 0x3FFF);
        }
        chip.setConfigWord(0x2007, 0x3FF9);
        for (uint32_t c = 0; c < kDataCells; ++c) {
            chip.setDataCell(c, static_cast<uint8_t>(0xFF - c));
        }
    }

    VirtualClock clock;
    sim::EmulatedChip chip;
    sim::EmulatedAdapter adapter{chip, clock};
    PortBank ports{fixedPortOpener(adapter)};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    CommandContext commands{s, "."};
};

using F84aWrite = DeviceIdBench;

TEST_F(F84aWrite, WritesVerifiesAndReadsBackEveryArea) {
    fillChip();
    fillImage();
    // Words the chip cannot be written at: a stage that programmed and
    // verified them would fail on them.
    s.image.putWord(configOffset(0x2004), 0x1111);
    s.image.putWord(configOffset(0x2005), 0x2222);
    s.image.putWord(configOffset(0x2006), 0x0000);
    WriteSession(s);
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(ui.statuses.front(), "Reading device ID...");
    EXPECT_EQ(ui.lastStatus(), "Writing config complete...");
    EXPECT_EQ(s.lastDeviceId, 0x0562);
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(chip.programWord(w), s.image.word(codeOffset(w))) << w;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        ASSERT_EQ(chip.dataCell(c), s.image.at(dataOffset(c))) << c;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(chip.configWord(0x2000 + k), 0x3F00 + k);
    }
    EXPECT_EQ(chip.configWord(0x2007), 0x3FF2);
    // The configuration stage waits for five words, not sixteen.
    EXPECT_EQ(clock.sleptMs(), 1300u + (1300u + 48u) + (2000u + 1300u + 1024u * 12u) +
                                   (2000u + 1300u + 64u * 12u) + (1300u + 5u * 12u));

    // Read back: the image gets the chip, its device ID included.
    MemoryImage& image = s.image;
    for (size_t i = 0; i < kChipBytes; ++i) {
        image.put(i, 0);
    }
    ReadSession(s);
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(image.word(configOffset(0x2006)), 0x0562);
    EXPECT_EQ(image.word(configOffset(0x2007)), 0x3FF2);
    EXPECT_EQ(image.word(codeOffset(1023)), (1023 * 0x61 + 0x0123) & 0x3FFF);
}

// The Erase command starts no session: a failure left by the last Write must
// not pass for a failed device ID read.
TEST_F(F84aWrite, AnEraseAfterAFailedWriteStillChecksAndErases) {
    fillChip();
    s.sessionFailed = 1;
    ui.answers = {BoxAnswer::Ok};
    runCommand(commands, kCmdErase);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.lastStatus(), "Chip erase procedure complete...");
    EXPECT_EQ(chip.programWord(7), sim::kErasedWord);
}

// What is in the socket while "PIC 16F84A" is selected, and what a Write and
// an Erase make of it.
struct SocketCase {
    const char* name;
    sim::ChipKind kind;
    uint16_t idBits;         // the emulated 16F84A's ID bits 5-13
    bool wiredDataInput;     // false: the driver reads a status bit the adapter never drives
    OtherChipPolicy policy;  // how a stranger's ID is handled
    BoxAnswer answer;        // to the question, when asked
    bool proceeds;
    BoxStyle style;        // of the box shown, when one is
    const char* boxPiece;  // a piece of its text, "" for no box
};

void PrintTo(const SocketCase& c, std::ostream* out) {
    *out << c.name;
}

const SocketCase kSockets[] = {
    {"a 16F84A", sim::ChipKind::PIC16F84A, 0x0560, true, OtherChipPolicy::Ask, BoxAnswer::Ok, true,
     BoxStyle::Error, ""},
    {"nothing answering", sim::ChipKind::PIC16F84A, 0x0560, false, OtherChipPolicy::Ask,
     BoxAnswer::Ok, false, BoxStyle::Error,
     "No chip answers: the device ID at 0x2006 reads 0x3FFF"},
    {"a 16F84, which has no ID", sim::ChipKind::PIC16F84, 0x0560, true, OtherChipPolicy::Proceed,
     BoxAnswer::Ok, false, BoxStyle::Error,
     "No chip answers: the device ID at 0x2006 reads 0x0000"},
    {"a 16F628A, asked, OK", sim::ChipKind::PIC16F84A, 0x1060, true, OtherChipPolicy::Ask,
     BoxAnswer::Ok, true, BoxStyle::OkCancelQuestion,
     "The chip answers as a PIC16F628A (device ID 0x1062), not as a PIC 16F84A."},
    {"a 16F628A, asked, Cancel", sim::ChipKind::PIC16F84A, 0x1060, true, OtherChipPolicy::Ask,
     BoxAnswer::Cancel, false, BoxStyle::OkCancelQuestion, "a PIC16F628A (device ID 0x1062)"},
    {"a 16F88, refused", sim::ChipKind::PIC16F84A, 0x0760, true, OtherChipPolicy::Refuse,
     BoxAnswer::Ok, false, BoxStyle::Error, "a PIC16F88 (device ID 0x0762), not as a PIC 16F84A"},
    {"a 16F88, forced", sim::ChipKind::PIC16F84A, 0x0760, true, OtherChipPolicy::Proceed,
     BoxAnswer::Ok, true, BoxStyle::Error, ""},
    {"an unknown ID, refused", sim::ChipKind::PIC16F84A, 0x2AA0, true, OtherChipPolicy::Refuse,
     BoxAnswer::Ok, false, BoxStyle::Error, "a chip with the device ID 0x2AA2, not as"},
};

class SocketTest : public DeviceIdBench, public ::testing::WithParamInterface<SocketCase> {
protected:
    SocketTest() : DeviceIdBench(GetParam().kind, switchesFor(GetParam())) {}
    static sim::ChipModelSwitches switchesFor(const SocketCase& c) {
        sim::ChipModelSwitches switches;
        switches.deviceIdBits = c.idBits;
        return switches;
    }
    void SetUp() override {
        const SocketCase& c = GetParam();
        if (!c.wiredDataInput) {
            s.wiring.dataInMask = 0x80;  // Busy: the emulated adapter answers on PaperOut
        }
        s.otherChip = c.policy;
        ui.answers = {c.answer};
        fillChip();
        fillImage();
    }
    void expectTheBox(const char* work) {
        const SocketCase& c = GetParam();
        if (*c.boxPiece == '\0') {
            EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text;
            return;
        }
        ASSERT_EQ(ui.boxes.size(), 1u);
        const test::ShownBox& box = ui.boxes.front();
        EXPECT_NE(box.text.find(c.boxPiece), std::string::npos) << box.text;
        EXPECT_EQ(box.style, c.style);
        if (c.style == BoxStyle::OkCancelQuestion) {
            EXPECT_EQ(box.title, "Burnet Request");
            EXPECT_TRUE(box.owned);
            EXPECT_NE(box.text.find(std::string(work) + " it anyway ?"), std::string::npos);
        } else {
            EXPECT_EQ(box.title, "Burnet Error");
            EXPECT_FALSE(box.owned);
        }
    }
};

TEST_P(SocketTest, WriteGoesOnOnlyForTheRightChipOrWhenTold) {
    const SocketCase& c = GetParam();
    const Contents before = contents();
    WriteSession(s);
    expectTheBox("Write");
    if (!c.proceeds) {
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(ui.lastStatus(), kAborted);
        EXPECT_EQ(s.sessionFailed, 1);
        return;
    }
    EXPECT_EQ(s.sessionFailed, 0);
    EXPECT_EQ(ui.lastStatus(), "Writing config complete...");
    EXPECT_EQ(chip.programWord(100), s.image.word(codeOffset(100)));
    EXPECT_EQ(chip.configWord(0x2007), 0x3FF2);
}

TEST_P(SocketTest, EraseGoesOnOnlyForTheRightChipOrWhenTold) {
    const SocketCase& c = GetParam();
    const Contents before = contents();
    ui.answers.push_front(BoxAnswer::Ok);  // the erase's own question
    runCommand(commands, kCmdErase);
    ASSERT_FALSE(ui.boxes.empty());
    ui.boxes.erase(ui.boxes.begin());
    expectTheBox("Erase");
    if (!c.proceeds) {
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(ui.lastStatus(), kAborted);
        return;
    }
    EXPECT_EQ(ui.lastStatus(), "Chip erase procedure complete...");
    EXPECT_EQ(chip.programWord(100), sim::kErasedWord);
    EXPECT_EQ(chip.dataCell(5), sim::kErasedCell);
}

INSTANTIATE_TEST_SUITE_P(Sockets, SocketTest, ::testing::ValuesIn(kSockets), [](const auto& info) {
    std::string name;
    for (const char* p = info.param.name; *p; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) {
            name += *p;
        }
    }
    return name;
});

// A 16F84A written as a PIC 16F84: the original sixteen-word stage meets the
// device ID at 0x2006, and the user is told which chip to select.
TEST_F(F84aWrite, AsA16F84GetsTheAdviceInPlaceOfTheVerifyBox) {
    ui.device = 1;
    fillImage();
    WriteSession(s);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "The chip is a PIC16F84A (device ID 0x0562), not a PIC 16F84.\n\nThe program "
              "memory, the data EEPROM and the ID words 0x2000-0x2005 have been written; the "
              "configuration word 0x2007 has not.\n\nSelect PIC 16F84A and write again !!!");
    EXPECT_EQ(ui.boxes[0].title, "Burnet Error");
    EXPECT_EQ(ui.boxes[0].style, BoxStyle::Error);
    EXPECT_FALSE(ui.boxes[0].owned);
    EXPECT_EQ(ui.lastStatus(), kAborted);
    EXPECT_TRUE(s.lastVerify.wrongDevice);
    EXPECT_EQ(s.lastVerify.address, 0x2006u);
    EXPECT_EQ(s.lastVerify.read, 0x0562);
    // The words before it were programmed as on any 16F84.
    EXPECT_EQ(chip.configWord(0x2003), 0x3F03);
    EXPECT_EQ(chip.configWord(0x2007), sim::kErasedWord);
}

// The advice comes from the chip's own word at 0x2006, whatever the image
// holds there; an image that holds the chip's ID (as after a Read of it)
// would otherwise pass that word's verify and go on to the configuration word.
TEST_F(F84aWrite, AsA16F84GetsTheAdviceWhateverTheImageHoldsAt2006) {
    const uint16_t words[] = {0x0562, 0x0560, 0x1062, 0x0000, 0x3FFF, 0x1234};
    for (const uint16_t word : words) {
        SCOPED_TRACE(word);
        ui.boxes.clear();
        chip.eraseAll();
        ui.device = 1;
        fillImage();
        s.image.putWord(configOffset(0x2006), word);
        WriteSession(s);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].text.substr(0, 62),
                  "The chip is a PIC16F84A (device ID 0x0562), not a PIC 16F84.\n\n");
        EXPECT_EQ(ui.lastStatus(), kAborted);
        EXPECT_TRUE(s.lastVerify.wrongDevice);
        EXPECT_EQ(s.lastVerify.read, 0x0562);
        EXPECT_EQ(chip.configWord(0x2003), 0x3F03);
        EXPECT_EQ(chip.configWord(0x2007), sim::kErasedWord);
    }
}

// The box names only what the Write wrote: with "Code mem" unchecked the
// chip's program memory is left as it was, and the box leaves it out.
TEST_F(F84aWrite, AsA16F84WithoutCodeTellsWhatWasWritten) {
    ui.device = 1;
    ui.codeMem = false;
    fillImage();
    const uint16_t codeBefore = chip.programWord(0);
    WriteSession(s);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("\n\nThe data EEPROM and the ID words 0x2000-0x2005 have "
                                    "been written; the configuration word 0x2007 has not."),
              std::string::npos)
        << ui.boxes[0].text;
    EXPECT_EQ(chip.programWord(0), codeBefore);
    EXPECT_EQ(chip.dataCell(0), s.image.at(dataOffset(0)));
    EXPECT_EQ(chip.configWord(0x2007), sim::kErasedWord);
}

class F84WithAnotherWordAt2006 : public DeviceIdBench {
protected:
    F84WithAnotherWordAt2006() : DeviceIdBench(sim::ChipKind::PIC16F84) {}
};

TEST_F(F84WithAnotherWordAt2006, KeepsTheGenericVerifyBox) {
    ui.device = 1;
    fillImage();
    s.image.putWord(configOffset(0x2006), 0x0562);  // a 16F84A's ID in the image, none in the chip
    WriteSession(s);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Verify error during conf programming !!!\n\n");
    EXPECT_FALSE(s.lastVerify.wrongDevice);
}

TEST(DeviceIds, NameTheChipsOfTheSameSocketWhateverTheirRevision) {
    struct Case {
        uint16_t id;
        const char* name;
    };
    const Case cases[] = {{0x0560, "PIC16F84A"}, {0x057F, "PIC16F84A"}, {0x1066, "PIC16F628A"},
                          {0x07C3, "PIC16F628"}, {0x0764, "PIC16F88"},  {0x0580, nullptr},
                          {0x3FFF, nullptr},     {0x0000, nullptr}};
    for (const Case& c : cases) {
        const char* name = chipNamedByDeviceId(c.id);
        EXPECT_EQ(name == nullptr, c.name == nullptr) << std::hex << c.id;
        if (name && c.name) {
            EXPECT_STREQ(name, c.name) << std::hex << c.id;
        }
    }
}

}  // namespace
}  // namespace burnet
