// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the entry into programming mode through the serial link: a
// board that has said who it is is asked for VPP before VDD ("#E01") when the
// chip wants it, whether it said so in its answer to "6P" or in its
// announcement after a reset; any other programmer, and every chip that
// wants VDD first, gets exactly the frames it always got.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/programmer/Programmer.h"
#include "chip/ChipOperations.h"
#include "chip/FastWriteSession.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "serial/ScriptedSerial.h"
#include "serial/SerialTestSupport.h"
#include "sim/serial/SerialProgrammer.h"
#include "sim/serial/SimSerialDevice.h"
#include "support/CheckedLines.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

using sim::ChipKind;

constexpr int kPic16F84A = 3;
constexpr int kPic16F628A = 5;
constexpr char kAskVppFirst[] = "#E01\r";

// Every write the link makes, one frame each, as text.
using Writes = std::vector<std::string>;

class RecordingDevice final : public SerialDevice {
public:
    RecordingDevice(std::unique_ptr<SerialDevice> inner, std::shared_ptr<Writes> writes)
        : inner_(std::move(inner)), writes_(std::move(writes)) {}
    [[nodiscard]] bool setImmediateReads() override { return inner_->setImmediateReads(); }
    [[nodiscard]] bool setLineParameters() override { return inner_->setLineParameters(); }
    [[nodiscard]] bool offersBaud(uint32_t baud) const override { return inner_->offersBaud(baud); }
    [[nodiscard]] bool setBaud(uint32_t baud) override { return inner_->setBaud(baud); }
    [[nodiscard]] bool write(const uint8_t* bytes, size_t count) override {
        writes_->push_back(test::withoutCheck(std::string(bytes, bytes + count)));
        return inner_->write(bytes, count);
    }
    std::optional<uint8_t> readByte() override { return inner_->readByte(); }
    bool waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) override {
        return inner_->waitReadable(clock, startMs, limitMs);
    }
    [[nodiscard]] bool lineGone() const override { return inner_->lineGone(); }
    std::string takeFault() override { return inner_->takeFault(); }

private:
    std::unique_ptr<SerialDevice> inner_;
    std::shared_ptr<Writes> writes_;
};

SerialOpener recordingOpener(SerialOpener inner, std::shared_ptr<Writes> writes) {
    return
        [inner = std::move(inner), writes = std::move(writes)](
            const std::string& name, SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
            std::unique_ptr<SerialDevice> device = inner(name, failure);
            if (!device) {
                return nullptr;
            }
            return std::make_unique<RecordingDevice>(std::move(device), writes);
        };
}

// Every entry ("6P") that went out without the entry-order frame just
// before it is left at once and made again after it: the chip works only in
// entries with VPP first. The number of such entries.
size_t expectEveryEntryVppFirst(const Writes& writes) {
    size_t entries = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
        if (writes[i] != "6P") {
            continue;
        }
        if (i > 0 && writes[i - 1] == kAskVppFirst) {
            ++entries;
            continue;
        }
        EXPECT_TRUE(i + 3 < writes.size() && writes[i + 1] == "6O" &&
                    writes[i + 2] == kAskVppFirst && writes[i + 3] == "6P")
            << "the entry at write " << i << " is not made again with VPP first";
    }
    return entries;
}

// The emulated programmer (the board's protocol core on an emulated chip) on
// an in-process line, in virtual time, every write recorded.
struct Bench {
    Bench(ChipKind kind, int device, bool saysWhoItIs) : chip(kind) {
        chip.setLineLogging(false);
        programmer.saysWhoItIs(saysWhoItIs);
        ui.device = device;
        s.portAddress = 2;
        s.serial = &serial;
    }
    ~Bench() {
        for (const auto& v : chip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }

    VirtualClock clock;
    sim::EmulatedChip chip;
    std::unique_ptr<Programmer> firmwareLink = openFirmwareProgrammer(chip);
    sim::SerialProgrammer programmer{firmwareLink->state(), chip};
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    std::shared_ptr<Writes> writes = std::make_shared<Writes>();
    SerialLinkState serial{recordingOpener(sim::simSerialOpener(programmer, clock), writes)};
};

TEST(SerialEntryOrder, OnlyABoardThatSaidWhoItIsIsAskedForVppFirstAndOnlyForTheChipsThatWantIt) {
    struct Case {
        const char* what;
        ChipKind kind;
        int device;
        bool board;
        Writes firstWrites;
    };
    const Case cases[] = {
        {"a programmer that has not said who it is, 16F628A",
         ChipKind::PIC16F628A,
         kPic16F628A,
         false,
         {"6P", std::string("6K\x04", 3)}},
        {"a programmer that has not said who it is, 16F84A",
         ChipKind::PIC16F84A,
         kPic16F84A,
         false,
         {"6P", std::string("6K\x04", 3)}},
        {"the board, 16F628A: it said who it is in its answer to 6P",
         ChipKind::PIC16F628A,
         kPic16F628A,
         true,
         {"6P", "6O", kAskVppFirst, "6P", "#G0410\r"}},
        {"the board, 16F84A", ChipKind::PIC16F84A, kPic16F84A, true, {"6P", "#G0410\r"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(c.kind, c.device, c.board);
        b.chip.setProgramWord(3, 0x2805);
        readCode(b.s, 16);
        EXPECT_EQ(b.ui.boxTexts(), std::vector<std::string>{});
        EXPECT_EQ(b.ui.lastStatus(), "Reading Code complete...");
        EXPECT_EQ(b.s.image.word(codeOffset(3)), 0x2805);
        const Writes& w = *b.writes;
        ASSERT_GE(w.size(), c.firstWrites.size());
        EXPECT_EQ(Writes(w.begin(), w.begin() + static_cast<long>(c.firstWrites.size())),
                  c.firstWrites);
        EXPECT_EQ(w.back(), "6O");
        for (const std::string& frame : w) {
            if (!c.board) {
                // Nothing but the link's own frames, each beginning with '6'.
                EXPECT_EQ(frame.front(), '6') << test::hex(test::Frame(frame.begin(), frame.end()));
            }
            if (c.kind == ChipKind::PIC16F84A) {
                EXPECT_NE(frame.substr(0, 2), "#E");
            }
        }
    }
}

// A write --fast of a 16F628A leaves and enters again on its way (the check
// that no smaller chip took the words): every one of its entries is made
// with VPP first.
TEST(SerialEntryOrder, EveryEntryOfAFastWriteThroughTheBoardIsMadeWithVppFirst) {
    Bench b(ChipKind::PIC16F628A, kPic16F628A, true);
    b.s.options.autoChipErase = 1;
    ImageMask named;
    // Word 0x200 is word 0 on a chip of 512 words: the check enters again
    // to read word 0.
    for (const uint32_t w : {0u, 1u, 0x200u}) {
        b.s.image.putWord(codeOffset(w), static_cast<uint16_t>(0x3000 + w));
        named[codeOffset(w)] = named[codeOffset(w) + 1] = true;
    }
    const FastWriteResult result = FastWriteSession(b.s, named);
    EXPECT_EQ(b.s.sessionFailed, 0);
    EXPECT_TRUE(result.mismatches.empty());
    EXPECT_EQ(b.chip.programWord(0x200), 0x3200);
    EXPECT_GE(expectEveryEntryVppFirst(*b.writes), 2u);
}

// A board that the opening of the port reset: its announcement comes in
// place of the answer to the first "6P", and the link asks for VPP first
// before it sends "6P" again; when the board took the first "6P" after all,
// it is left and entered again with VPP first. A board that refuses the
// frame, or does not answer it, fails the entry as any board frame does.
TEST(SerialEntryOrder, AfterTheBoardsAnnouncementTheEntryOrderFrameGoesBeforeTheSecond6P) {
    struct Case {
        const char* what;
        const char* answerToE;  // nullptr: no answer
        bool firstTakenAfterAnnouncing;
        Writes writes;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"the board takes it", "#E01\n\r", false, {"6P", kAskVppFirst, "6P", "#S00004B00\r"}, {}},
        {"the board refuses it",
         "#E?\n\r",
         false,
         {"6P", kAskVppFirst},
         {"Fatal error:\n\nInvalid reply from programmer !!!\n\n"}},
        {"nothing answers it",
         nullptr,
         false,
         {"6P", kAskVppFirst},
         {"Fatal error:\n\nTimeout at com port !!!\n\n"}},
        // The first "6P" reached the board once it had started: it entered
        // VDD first, and is made to leave and enter again.
        {"the board took the first 6P after its announcement",
         "#E01\n\r",
         true,
         {"6P", "6O", kAskVppFirst, "6P"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualClock clock;
        PortBank ports{test::noPrinterPort()};
        test::ScriptedUi ui;
        State s{clock, ports, ui};
        test::SerialScript script{clock};
        SerialLinkState serial{test::scriptedSerialOpener(script)};
        s.portAddress = 3;
        s.serial = &serial;
        int readies = 0;
        script.onFrame = [&](test::SerialScript& sc, const test::Frame& frame) {
            const std::string text(frame.begin(), frame.end());
            if (text == "6P" && ++readies == 1) {
                sc.sendAfter(1, "#Aburnet-board 1.0 1\n\r");
                if (c.firstTakenAfterAnnouncing) {
                    sc.sendAfter(60, "#Iburnet-board 1.0 1\n\rPOK\n\r");
                }
            } else if (text == "6O") {
                sc.sendAfter(1, "OK\n\r");
            } else if (text == "6P") {
                sc.sendAfter(60, "#Iburnet-board 1.0 1\n\rPOK\n\r");
            } else if (text == kAskVppFirst && c.answerToE) {
                sc.sendAfter(1, c.answerToE);
            } else if (text == "#S00004B00\r") {
                sc.sendAfter(1, "#S00004B00\n\r");
            }
        };
        MclrWaits waits = kStandardMclrWaits;
        waits.vppFirst = true;
        enterProgramMode(s, waits);
        EXPECT_EQ(ui.boxTexts(), c.boxes);
        EXPECT_EQ(s.sessionFailed, c.boxes.empty() ? 0 : 1);
        Writes writes;
        for (const test::Frame& f : script.frames) {
            writes.emplace_back(f.begin(), f.end());
        }
        EXPECT_EQ(writes, c.writes);
    }
}

// An entry only the programmer board makes (low-voltage programming, a
// VPP of 9 V or 11 V): the programmer says who it is before any "6P" and gets the
// voltage frame; one that does not say it is the board gets nothing more and
// the chip no entry at all. A VPP none of ours makes is refused unsent.
TEST(SerialEntryOrder, AnEntryOnlyTheBoardMakesHasTheBoardSayWhoItIsBeforeAny6P) {
    struct Case {
        const char* what;
        bool board;
        bool lowVoltage;
        uint16_t vppMv;
        Writes firstWrites;
        const char* refusal;  // in the box; nullptr: read as usual
    };
    const Case cases[] = {
        {"low voltage, the board",
         true,
         true,
         13000,
         {"#I\r", "#V020100\r", "6P", "#G0410\r"},  // a chip of any VPP
         nullptr},
        {"9 V, the board",
         true,
         false,
         9000,
         {"#I\r", "#V010001\r", kAskVppFirst, "6P", "#G0410\r"},  // 9 V at most
         nullptr},
        {"11 V, the board",
         true,
         false,
         11000,
         {"#I\r", "#V040000\r", kAskVppFirst, "6P", "#G0410\r"},  // any VPP
         nullptr},
        {"11 V, a programmer that does not say who it is",
         false,
         false,
         11000,
         {"#I\r"},
         "A VPP of 11 V needs the programmer board"},
        {"low voltage, a programmer that does not say who it is",
         false,
         true,
         13000,
         {"#I\r"},
         "Low-voltage programming needs the programmer board, and the programmer on the serial "
         "port has not said that it is one."},
        {"9 V, a programmer that does not say who it is",
         false,
         false,
         9000,
         {"#I\r"},
         "A VPP of 9 V needs the programmer board"},
        {"12 V, which no programmer of ours makes",
         true,
         false,
         12000,
         {},
         "The chip needs a VPP of 12.0 V: the programmers make 13 V, and the programmer board "
         "11 V and 9 V."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(ChipKind::PIC16F628A, kPic16F628A, c.board);
        b.s.devices[kPic16F628A].caps.vppMv = c.vppMv;
        b.s.lowVoltage = c.lowVoltage;
        b.chip.setProgramWord(3, 0x2805);
        readCode(b.s, 16);
        const Writes& w = *b.writes;
        if (c.vppMv == 9000 && c.refusal == nullptr) {
            // A 16F628A's VIHH starts at 10 V (DS41196G): the emulated chip says so.
            ASSERT_EQ(b.chip.violations().size(), 1u);
            EXPECT_NE(b.chip.violations()[0].what.find("outside the chip's VIHH"),
                      std::string::npos);
            b.chip.clearViolations();
        }
        if (c.refusal == nullptr) {
            EXPECT_EQ(b.ui.boxTexts(), std::vector<std::string>{});
            EXPECT_EQ(b.s.image.word(codeOffset(3)), 0x2805);
            ASSERT_GE(w.size(), c.firstWrites.size());
            EXPECT_EQ(Writes(w.begin(), w.begin() + static_cast<long>(c.firstWrites.size())),
                      c.firstWrites);
            continue;
        }
        EXPECT_EQ(w, c.firstWrites);
        ASSERT_EQ(b.ui.boxTexts().size(), 1u);
        EXPECT_NE(b.ui.boxTexts()[0].find("Could not initialize programmer"), std::string::npos);
        EXPECT_NE(b.ui.boxTexts()[0].find(c.refusal), std::string::npos) << b.ui.boxTexts()[0];
        EXPECT_EQ(b.s.sessionFailed, 1);
        EXPECT_FALSE(b.chip.inProgrammingMode());
        EXPECT_EQ(b.s.image.word(codeOffset(3)), 0);
    }
}

// The printer-port adapter has no PGM line and makes 13 V only: it is not
// even opened for low-voltage programming or a chip that needs 9 V.
TEST(SerialEntryOrder, ThePrinterPortAdapterRefusesLowVoltageAnd9VBeforeItIsOpened) {
    struct Case {
        const char* what;
        bool lowVoltage;
        uint16_t vppMv;
        const char* refusal;
    };
    const Case cases[] = {
        {"low voltage", true, 13000,
         "Low-voltage programming needs the programmer board on a serial port: the printer-port "
         "adapter has no line for the chip's PGM pin."},
        {"9 V", false, 9000, "the printer-port adapter makes only 13 V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VirtualClock clock;
        int opened = 0;
        PortBank ports{[&opened](uint32_t, PortOpenFailure&) -> std::unique_ptr<PortIo> {
            ++opened;
            return nullptr;
        }};
        test::ScriptedUi ui;
        ui.device = kPic16F628A;
        State s{clock, ports, ui};
        s.portAddress = 0x378;
        s.devices[kPic16F628A].caps.vppMv = c.vppMv;
        s.lowVoltage = c.lowVoltage;
        readCode(s, 16);
        EXPECT_EQ(opened, 0);
        ASSERT_EQ(ui.boxTexts().size(), 1u);
        EXPECT_NE(ui.boxTexts()[0].find(c.refusal), std::string::npos) << ui.boxTexts()[0];
        EXPECT_EQ(s.sessionFailed, 1);
    }
}

// The key's entry goes to the board as voltage mode 3 with no PGM pin; a
// chip of 9 V at most tells the board so, and the next chip of 13 V tells
// it otherwise before its entry, which then has no voltage frame again.
TEST(SerialEntryOrder, TheKeysEntryAndTheChipsCeilingGoInTheVoltageFrame) {
    Bench b(ChipKind::PIC16F84A, kPic16F84A, true);
    MclrWaits key = kStandardMclrWaits;
    key.lowVoltage = true;
    key.lowVoltageKey = kMchpKey;
    key.vppMv = kVpp9Mv;
    MclrWaits at13V = kStandardMclrWaits;
    for (const MclrWaits* waits : {&key, &at13V, &at13V}) {
        enterProgramMode(b.s, *waits);
        leaveProgramMode(b.s);
    }
    EXPECT_EQ(b.ui.boxTexts(), std::vector<std::string>{});
    const Writes entries = {"#I\r",       "#V030001\r", "6P", "6O", "#I\r",
                            "#V000000\r", "6P",         "6O", "6P", "6O"};
    Writes seen;
    for (const std::string& w : *b.writes) {
        if (w.rfind("#S", 0) != 0) {
            seen.push_back(w);
        }
    }
    EXPECT_EQ(seen, entries);
}

}  // namespace
}  // namespace burnet
