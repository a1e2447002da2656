// SPDX-License-Identifier: GPL-3.0-or-later
// The host's link and sessions against the programmer board's firmware in
// simavr, on the board's own time: what a real board's faults do to an
// operation (a reset, the bootloader after DTR, a missing chip, the cable
// pulled), and the erase of a code-protected chip.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chip/ChipOperations.h"
#include "chip/Sessions.h"
#include "firmware/rig/PtyRig.h"
#include "firmware/rig/RigLine.h"
#include "firmware/rig/SimavrBoard.h"
#include "hwtest/BoardTest.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "platform/PortBank.h"
#include "platform/TermiosSerialDevice.h"
#include "serial/SerialTestSupport.h"
#include "sim/EmulatedChip.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

using sim::ChipKind;

constexpr char kTimeoutBox[] = "Fatal error:\n\nTimeout at com port !!!\n\n";
constexpr char kAborted[] = "Operation aborted after error !!!";
constexpr uint64_t kNsPerMs = 1000000;

// A serial device that resets the board once the host has written a number
// of frames: the frame that triggers it is lost with the firmware's state.
class ResettingDevice final : public SerialDevice {
public:
    ResettingDevice(rig::SimavrBoard& board, uint64_t resetAtWrite)
        : board_(board), line_(board), resetAt_(resetAtWrite) {}
    [[nodiscard]] bool setImmediateReads() override { return true; }
    [[nodiscard]] bool setLineParameters() override { return true; }
    [[nodiscard]] bool write(const uint8_t* bytes, size_t count) override {
        const bool sent = line_.write(bytes, count);
        if (++writes_ == resetAt_) {
            board_.reset(false);
            resetNs = board_.nowNs();
        }
        return sent;
    }
    std::optional<uint8_t> readByte() override { return line_.readByte(); }
    bool waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) override {
        return line_.waitReadable(clock, startMs, limitMs);
    }
    [[nodiscard]] bool lineGone() const override { return line_.lineGone(); }
    static inline uint64_t resetNs = 0;

private:
    rig::SimavrBoard& board_;
    rig::BoardSerialDevice line_;
    uint64_t resetAt_;
    uint64_t writes_ = 0;
};

class BoardFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
        s.portAddress = 3;
        s.serial = &serial;
        // These faults are counted in the serial link's own frames.
        serial.boardFramesAllowed = false;
        chip.setLineLogging(false);
    }
    void TearDown() override {
        for (const auto& v : chip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }
    void fillImage() {
        for (uint32_t w = 0; w < 1024; ++w) {
            s.image.putWord(codeOffset(w), static_cast<uint16_t>((w * 0x2D + 0x1357) & 0x3FFF));
        }
        s.image.putWord(configOffset(0x2007), 0x3FF5);
    }

    sim::EmulatedChip chip{ChipKind::PIC16F84};
    rig::SimavrBoard board{chip};
    rig::BoardClock clock{board};
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial{rig::boardSerialOpener(board, rig::OpenReset::None)};
};

TEST_F(BoardFaultTest, AResetInTheMiddleOfAWriteEndsAtTheAnnouncementAndTheBoardServesAgain) {
    fillImage();
    // The erase and some hundred frames of the code.
    serial.opener = [this](const std::string&,
                           SerialOpenFailure&) -> std::unique_ptr<SerialDevice> {
        return std::make_unique<ResettingDevice>(board, 800);
    };
    WriteSession(s);
    ASSERT_EQ(ui.boxes.size(), 2u);  // the confirmation, then the board's restart
    EXPECT_EQ(ui.boxes[1].text,
              "Fatal error:\n\nInvalid reply from programmer !!!\n\nthe programmer board has "
              "started afresh (a reset)\n\n");
    EXPECT_EQ(ui.lastStatus(), kAborted);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(board.resets(), 1u);
    // The board's announcement ends the write at once: no frame after it is
    // taken for one the chip saw in programming mode, and no time-out is
    // waited out. In whole ms, as the host's clock counts it.
    const uint64_t waitedMs = board.nowNs() / kNsPerMs - ResettingDevice::resetNs / kNsPerMs;
    EXPECT_LT(waitedMs, 1000u);
    EXPECT_FALSE(chip.inProgrammingMode());

    serial.opener = rig::boardSerialOpener(board, rig::OpenReset::None);
    ui.boxes.clear();
    readCode(s, 16);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(ui.lastStatus(), "Reading Code complete...");
}

TEST_F(BoardFaultTest, TheBootloaderAfterDtrSwallowsTheFirstFrameAndTheAnnouncementBringsItAgain) {
    struct Case {
        const char* what;
        rig::OpenReset reset;
        uint64_t swallowed;
        uint64_t atMostMs;
    };
    const Case cases[] = {
        {"DTR resets the board", rig::OpenReset::Bootloader, 2, 2500},
        {"10 uF from RESET to GND", rig::OpenReset::None, 0, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::EmulatedChip fresh{ChipKind::PIC16F84};
        rig::SimavrBoard own{fresh};
        rig::BoardClock ownClock{own};
        std::string error;
        ASSERT_TRUE(own.load(BURNET_FIRMWARE_ELF, error)) << error;
        test::ScriptedUi ownUi;
        State st{ownClock, ports, ownUi};
        SerialLinkState line{rig::boardSerialOpener(own, c.reset)};
        st.portAddress = 3;
        st.serial = &line;
        const uint64_t start = own.nowNs();
        enterProgramMode(st);
        EXPECT_EQ(ownUi.boxTexts(), std::vector<std::string>{});
        // "6P" is the first frame; the bootloader takes both its bytes. The
        // firmware's announcement then has the link send it again.
        EXPECT_EQ(own.swallowedBytes(), c.swallowed);
        EXPECT_TRUE(fresh.inProgrammingMode());
        EXPECT_LT((own.nowNs() - start) / kNsPerMs, c.atMostMs);
        leaveProgramMode(st);
        EXPECT_TRUE(fresh.violations().empty());
    }
}

TEST_F(BoardFaultTest, ASupplyOutOfRangeIsRefusedWithWhatTheBoardMeasures) {
    board.setSupplies({11230, 4400, 4590});
    enterProgramMode(s);
    EXPECT_EQ(ui.boxTexts(),
              std::vector<std::string>{
                  "Fatal error:\n\nCould not initialize programmer !!!\n\n"
                  "the programmer board measures VPP 11.2 V (12.9-13.4 V needed)\n\n"});
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_FALSE(chip.inProgrammingMode());
    EXPECT_FALSE(board.vddOn());
    leaveProgramMode(s);
    // With the supply back in range the next operation goes through.
    board.setSupplies({});
    ui.boxes.clear();
    readCode(s, 16);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(ui.lastStatus(), "Reading Code complete...");
}

TEST_F(BoardFaultTest, AMissingChipFailsTheWriteAtItsFirstVerify) {
    fillImage();
    board.setChipPresent(false);
    WriteSession(s);
    ASSERT_EQ(ui.boxes.size(), 2u);  // the confirmation, then the verify error
    EXPECT_NE(ui.boxes[1].text.find("Verify error during code programming !!!"), std::string::npos)
        << ui.boxes[1].text;
    EXPECT_EQ(ui.lastStatus(), kAborted);
    // Nothing on the data line but the board's pull-up.
    EXPECT_EQ(s.lastVerify.read, 0x3FFF);
}

TEST_F(BoardFaultTest, ACodeProtected16C84IsErasedThroughTheFirmware) {
    sim::EmulatedChip c84{ChipKind::PIC16C84};
    rig::SimavrBoard own{c84};
    rig::BoardClock ownClock{own};
    std::string error;
    ASSERT_TRUE(own.load(BURNET_FIRMWARE_ELF, error)) << error;
    for (uint32_t w = 0; w < 1024; ++w) {
        c84.setProgramWord(w, static_cast<uint16_t>(w ^ 0x1555));
    }
    for (uint32_t cell = 0; cell < kDataCells; ++cell) {
        c84.setDataCell(cell, static_cast<uint8_t>(cell));
    }
    c84.setConfigWord(0x2007, 0x3FE9);  // protected
    ASSERT_TRUE(c84.codeProtected());
    test::ScriptedUi ownUi;
    ownUi.device = 0;
    State st{ownClock, ports, ownUi};
    SerialLinkState line{rig::boardSerialOpener(own, rig::OpenReset::None)};
    st.portAddress = 3;
    st.serial = &line;
    eraseChip(st);
    EXPECT_EQ(ownUi.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(ownUi.lastStatus(), "Chip erase procedure complete...");
    EXPECT_FALSE(c84.codeProtected());
    EXPECT_EQ(c84.configWord(0x2007), 0x3FFF);
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(c84.programWord(w), 0x3FFF) << w;
    }
    for (uint32_t cell = 0; cell < kDataCells; ++cell) {
        ASSERT_EQ(c84.dataCell(cell), 0xFF) << cell;
    }
    EXPECT_TRUE(c84.violations().empty());
}

// A user who notes, at each box of the board test, what the board puts on
// the socket meanwhile.
class MeasuringUi final : public test::ScriptedUi {
public:
    explicit MeasuringUi(rig::SimavrBoard& board) : board_(board) {}
    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                         bool owned) override {
        const auto& last = board_.lineRecord().back();
        levels.push_back({board_.vddOn(), board_.vppOnMclr(), (last.ddrB & last.portB & 1) != 0,
                          (last.ddrB & last.portB & 2) != 0});
        return ScriptedUi::messageBox(text, title, style, owned);
    }
    struct Levels {
        bool vdd, vpp, clock, data;
        bool operator==(const Levels&) const = default;
    };
    std::vector<Levels> levels;

private:
    rig::SimavrBoard& board_;
};

TEST(BoardTestOnTheFirmware, StepsThroughItsLevelsWithTheBoardsReadings) {
    sim::EmulatedChip chip{ChipKind::PIC16F84};
    rig::SimavrBoard board{chip};
    std::string error;
    ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
    board.setLineRecording(true);
    rig::BoardClock clock{board};
    PortBank ports{test::noPrinterPort()};
    MeasuringUi ui{board};
    State s{clock, ports, ui};
    SerialLinkState serial{rig::boardSerialOpener(board, rig::OpenReset::None)};
    s.portAddress = 3;
    s.serial = &serial;
    ASSERT_TRUE(BoardTest(s));
    using L = MeasuringUi::Levels;
    EXPECT_EQ(ui.levels, (std::vector<L>{{false, false, false, false},
                                         {true, false, false, false},
                                         {true, true, false, false},
                                         {true, true, true, false},
                                         {true, true, false, true},
                                         {true, false, false, false},
                                         {true, false, false, false},
                                         {true, false, false, false},
                                         {true, true, false, false},
                                         {true, true, false, false},
                                         {false, false, false, false}}));
    ASSERT_EQ(ui.boxes.size(), 11u);
    EXPECT_NE(ui.boxes[2].text.find("socket pin 4 (MCLR) should read 12.5 to 13.5 V"),
              std::string::npos);
    EXPECT_NE(ui.boxes[2].text.find("The board measures VPP 13."), std::string::npos)
        << ui.boxes[2].text;
    EXPECT_NE(ui.boxes[2].text.find(", VDD 4.5"), std::string::npos) << ui.boxes[2].text;
    EXPECT_NE(ui.boxes[8].text.find("socket pin 4 (MCLR) and the ICSP header's pin 1 should read "
                                    "8.5 to 9.0 V"),
              std::string::npos);
    EXPECT_NE(ui.boxes[8].text.find("The board measures VPP 8."), std::string::npos)
        << ui.boxes[8].text;
    EXPECT_NE(ui.boxes[9].text.find("socket pin 4 (MCLR) and the ICSP header's pin 1 should read "
                                    "10.5 to 11.5 V"),
              std::string::npos);
    EXPECT_NE(ui.boxes[9].text.find("The board measures VPP 10.9"), std::string::npos)
        << ui.boxes[9].text;
    EXPECT_NE(ui.boxes[10].text.find(", VDD 0.00 V, USB 4."), std::string::npos)
        << ui.boxes[10].text;
    for (const auto& b : ui.boxes) {
        EXPECT_EQ(b.title, "Burnet Test");
    }

    // With VPP out of range the test stops at the VPP step and says why.
    board.setSupplies({11850, 4400, 4590});
    ui.boxes.clear();
    ui.levels.clear();
    EXPECT_FALSE(BoardTest(s));
    ASSERT_EQ(ui.boxes.size(), 3u);
    EXPECT_EQ(ui.boxes[2].text,
              "The board test stops here: the programmer board measures VPP 11.8 V "
              "(12.9-13.4 V needed).\n\n");
    EXPECT_FALSE(board.vddOn());
}

// The board on a pseudo-terminal and the host on a real terminal device,
// with sleeps skipped: the cable pulled in the middle of a Read.
TEST(BoardOnPty, PullingTheCableEndsTheReadInTheTimeOutWithoutHanging) {
    sim::EmulatedChip chip{ChipKind::PIC16F84};
    chip.setLineLogging(false);
    rig::SimavrBoard board{chip};
    std::string error;
    ASSERT_TRUE(board.load(BURNET_FIRMWARE_ELF, error)) << error;
    rig::PtyRig rig{board};
    // "6P", then 40 words of three frames (K 4, R, K 6: 3 + 2 + 3 bytes).
    rig.hangUpAfter(2 + 40 * 8);
    ASSERT_TRUE(rig.start(error)) << error;
    test::ScopedEnv env("BURNET_COM3", rig.slavePath());
    test::SkippingClock clock;
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial{termiosSerialOpener()};
    serial.boardFramesAllowed = false;
    s.portAddress = 3;
    s.serial = &serial;
    const uint64_t wall0 = test::wallNs();
    readCode(s, 1024);
    const uint64_t wallMs = (test::wallNs() - wall0) / kNsPerMs;
    rig.stop();
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{kTimeoutBox});
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_EQ(ui.lastStatus(), "Reading Code Area into Buffer...");
    EXPECT_FALSE(serialPortOpen(s));
    EXPECT_EQ(rig.hostBytes(), 2u + 40 * 8);
    // The time-out passed on the skipping clock, not on the wall.
    EXPECT_LT(wallMs, kReplyTimeoutMs / 2);
    EXPECT_TRUE(chip.violations().empty());
}

}  // namespace
}  // namespace burnet
