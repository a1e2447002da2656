// SPDX-License-Identifier: GPL-3.0-or-later
// One fault on the line between burnet-cli and the board's firmware in
// simavr (or the serial emulator): a byte flipped, dropped, doubled or held
// up in either direction, or another programmer on the line. Every run ends
// with the true result or an honest failure: never exit 0 with an image that
// is not the chip's, nor with a chip that is not as meant.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "FaultProxy.h"
#include "MadeHex.h"
#include "ServedProgram.h"
#include "support/HexContents.h"

namespace burnet::cli::test {
namespace {

using Kind = LineFault::Kind;
using Way = LineFault::Way;

const char* kindName(Kind k) {
    switch (k) {
        case Kind::None: return "none";
        case Kind::Flip: return "flip";
        case Kind::Drop: return "drop";
        case Kind::Double: return "double";
        case Kind::Stall: return "stall";
        case Kind::Swap: return "swap";
    }
    return "?";
}

std::string describe(const LineFault& f) {
    return std::string(kindName(f.kind)) + (f.way == Way::ToHost ? " to host" : " to board") +
           " at " + std::to_string(f.at);
}

// burnet-cli on COM3 through a proxy, a served programmer behind it: the
// board's firmware in simavr, or the serial emulator.
class LineFaultRig {
public:
    LineFaultRig(const TempDir& dir, const char* program, std::vector<std::string> args = {})
        : dir_(dir), programmer_(program, dir.path(), args) {}

    RunResult run(const std::string& path, std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "com3", "--device", "16F84"});
        return runCliProgram(args, dir_.path(), {{"BURNET_COM3", path}});
    }
    RunResult through(const LineFault& fault, const std::vector<std::string>& args,
                      const std::string& otherPath = std::string()) {
        FaultProxy proxy(programmer_.slavePath(), fault, otherPath);
        EXPECT_FALSE(proxy.hostPath().empty());
        RunResult r = run(proxy.hostPath(), args);
        EXPECT_TRUE(proxy.faultMade()) << "the line never got as far as the fault";
        return r;
    }
    RunResult direct(const std::vector<std::string>& args) {
        return run(programmer_.slavePath(), args);
    }

private:
    const TempDir& dir_;
    ServedProgram programmer_;
};

// A failure that says what went wrong, not a wrong result.
void expectHonest(const RunResult& r) {
    EXPECT_NE(r.exit, 0);
    EXPECT_NE(r.err.find("burnet-cli: "), std::string::npos) << r.err;
}

// A spread of single-byte faults over the board's replies (some 5 KB in a
// Read) and the host's frames (some hundred bytes): the entry, the blocks,
// the exit.
std::vector<LineFault> spreadOfFaults(uint64_t toHostEnd, uint64_t toBoardEnd) {
    std::vector<LineFault> faults;
    // 40: the answer to the line-speed frame, after which the board may
    // already run at the new rate.
    for (const uint64_t at : {30u, 40u, 148u, 700u, 2100u, 4200u}) {
        if (at < toHostEnd) {
            faults.push_back({Kind::Flip, Way::ToHost, at, 0x04, 0});
        }
    }
    faults.push_back({Kind::Drop, Way::ToHost, 31, 0, 0});
    faults.push_back({Kind::Drop, Way::ToHost, toHostEnd / 2, 0, 0});
    faults.push_back({Kind::Double, Way::ToHost, 150, 0, 0});
    faults.push_back({Kind::Double, Way::ToHost, toHostEnd - 300, 0, 0});
    for (const uint64_t at : {14u, 40u, 120u}) {
        if (at < toBoardEnd) {
            faults.push_back({Kind::Flip, Way::ToBoard, at, 0x01, 0});
        }
    }
    faults.push_back({Kind::Drop, Way::ToBoard, 15, 0, 0});
    faults.push_back({Kind::Double, Way::ToBoard, toBoardEnd / 2, 0, 0});
    faults.push_back({Kind::Stall, Way::ToHost, 1000, 0, 3000});
    return faults;
}

class LineFaults : public ::testing::Test {
protected:
    void SetUp() override {
        writeBytes(dir.file("full.hex"), wholeProgram(0x1357, 0x3FF5));
        writeBytes(dir.file("other.hex"), wholeProgram(0x0246, 0x3FF5));
        // The file a word of which the chip does not hold: 0x3603 at 0x01A.
        std::string oneOff = wholeProgram(0x1357, 0x3FF5);
        const std::string record = hexRecord(0x34, {0x03, 0x36});
        oneOff.insert(oneOff.rfind(":00000001FF"), record);
        writeBytes(dir.file("one-off.hex"), oneOff);
    }
    TempDir dir;
};

TEST_F(LineFaults, AReadThroughTheFirmwareEndsWithTheChipsImageOrFailsHonestly) {
    LineFaultRig rig(dir, BURNET_FIRMWARE_RIG, {"--chip", "16F84"});
    ASSERT_EQ(rig.direct({"--yes", "write", "full.hex"}).exit, 0);
    const RunResult clean = rig.direct({"read", "reference.hex"});
    ASSERT_EQ(clean.exit, 0) << clean.err;
    const HexContents reference = hexContents(dir.file("reference.hex"));

    const std::vector<LineFault> faults = spreadOfFaults(4400, 200);
    size_t recovered = 0;
    for (const LineFault& fault : faults) {
        SCOPED_TRACE(describe(fault));
        std::filesystem::remove(dir.file("back.hex"));
        const RunResult r = rig.through(fault, {"read", "back.hex"});
        if (r.exit == 0) {
            ++recovered;
            EXPECT_EQ(hexContents(dir.file("back.hex")), reference);
        } else {
            expectHonest(r);
            EXPECT_FALSE(std::filesystem::exists(dir.file("back.hex")));
        }
    }
    EXPECT_GT(recovered, faults.size() / 2);
}

TEST_F(LineFaults, AVerifyThroughTheFirmwareNeverPassesAFileTheChipDoesNotHold) {
    LineFaultRig rig(dir, BURNET_FIRMWARE_RIG, {"--chip", "16F84"});
    ASSERT_EQ(rig.direct({"--yes", "write", "full.hex"}).exit, 0);
    const std::vector<LineFault> faults = {
        {Kind::Flip, Way::ToHost, 148, 0x04, 0},  {Kind::Drop, Way::ToHost, 300, 0, 0},
        {Kind::Flip, Way::ToBoard, 40, 0x01, 0},  {Kind::Double, Way::ToBoard, 60, 0, 0},
        {Kind::Stall, Way::ToHost, 900, 0, 3000},
    };
    for (const LineFault& fault : faults) {
        SCOPED_TRACE(describe(fault));
        const RunResult same = rig.through(fault, {"verify", "full.hex"});
        if (same.exit != 0) {
            expectHonest(same);
        }
        const RunResult off = rig.through(fault, {"verify", "one-off.hex"});
        EXPECT_NE(off.exit, 0) << off.err;
        if (off.exit != 0 && off.out.find("0x001A") == std::string::npos) {
            expectHonest(off);
        }
    }
}

TEST_F(LineFaults, AWriteAndAFastWriteThroughTheFirmwareLeaveTheChipAsMeantOrFailHonestly) {
    LineFaultRig rig(dir, BURNET_FIRMWARE_RIG, {"--chip", "16F84"});
    struct Case {
        std::vector<std::string> command;
        LineFault fault;
    };
    // A whole write's replies run to about 5 KB, its frames to some 4 KB.
    const std::vector<Case> cases = {
        {{"--yes", "write", "other.hex"}, {Kind::Flip, Way::ToBoard, 700, 0x01, 0}},
        {{"--yes", "write", "full.hex"}, {Kind::Drop, Way::ToHost, 2000, 0, 0}},
        {{"--yes", "write", "--fast", "other.hex"}, {Kind::Flip, Way::ToHost, 148, 0x04, 0}},
        {{"--yes", "write", "--fast", "full.hex"}, {Kind::Double, Way::ToBoard, 300, 0, 0}},
        {{"--yes", "write", "--fast", "other.hex"}, {Kind::Flip, Way::ToHost, 4000, 0x04, 0}},
        {{"--yes", "write", "--fast", "full.hex"}, {Kind::Stall, Way::ToHost, 600, 0, 3000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(c.fault) + " in " + c.command.back());
        const RunResult r = rig.through(c.fault, c.command);
        if (r.exit == 0) {
            const RunResult check = rig.direct({"verify", c.command.back()});
            EXPECT_EQ(check.exit, 0) << check.out << check.err;
        } else {
            expectHonest(r);
        }
    }
}

// A Read that meets another programmer at its second entry stops there: its
// image would join one chip's code to another's EEPROM and configuration.
TEST_F(LineFaults, AProgrammerSwappedBetweenTheStagesOfAReadEndsIt) {
    LineFaultRig rig(dir, BURNET_FIRMWARE_RIG, {"--chip", "16F84"});
    ServedProgram other(BURNET_SERIAL_SIM, dir.path(), {"--fast", "--chip", "16F84"});
    ASSERT_FALSE(other.slavePath().empty());
    const RunResult r =
        rig.through({Kind::Swap, Way::ToBoard, 2, 0, 0}, {"read", "back.hex"}, other.slavePath());
    EXPECT_NE(r.exit, 0);
    EXPECT_NE(r.err.find("Another programmer answered: a programmer that does not say who it is, "
                         "where this session began with burnet-board"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("back.hex")));
}

// The serial link's plain frames carry no check: a word reply must be exactly
// four digits, and a Read or a verify reads the chip twice.
TEST_F(LineFaults, OverThePlainFramesAReadOrVerifyNeverTakesAGarbledWord) {
    LineFaultRig sim(dir, BURNET_SERIAL_SIM, {"--fast", "--chip", "16F84"});
    ASSERT_EQ(sim.direct({"--yes", "write", "full.hex"}).exit, 0);
    ASSERT_EQ(sim.direct({"read", "reference.hex"}).exit, 0);
    const HexContents reference = hexContents(dir.file("reference.hex"));
    // A Read's replies: "POK" (5 bytes), then for each program word the
    // acknowledgements of its read command (8), its word ("XXXXOK", LF CR and
    // one more acknowledgement: 12) and its Increment (8); its frames: "6P",
    // then "6K" 4, "6R" and "6K" 6 for each word (8 bytes).
    constexpr uint64_t kWord35Digits = 5 + 28 * 35 + 8;
    constexpr uint64_t kWord75Increment = 2 + 8 * 75 + 7;
    const std::vector<LineFault> faults = {
        {Kind::Flip, Way::ToHost, kWord35Digits + 1, 0x04, 0},  // a digit of a word
        {Kind::Double, Way::ToHost, kWord35Digits + 2, 0, 0},   // a digit twice
        {Kind::Drop, Way::ToHost, kWord35Digits + 3, 0, 0},
        {Kind::Flip, Way::ToBoard, kWord75Increment, 0x20, 0},  // an Increment made 0x26
    };
    for (const LineFault& fault : faults) {
        SCOPED_TRACE(describe(fault));
        std::filesystem::remove(dir.file("back.hex"));
        const RunResult r = sim.through(fault, {"read", "back.hex"});
        if (r.exit == 0) {
            EXPECT_EQ(hexContents(dir.file("back.hex")), reference);
        } else {
            expectHonest(r);
        }
        const RunResult v = sim.through(fault, {"verify", "one-off.hex"});
        EXPECT_NE(v.exit, 0) << v.out;
    }
}

}  // namespace
}  // namespace burnet::cli::test
