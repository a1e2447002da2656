// The "sim" port mapping and the file that keeps an emulated chip's memory
// between runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "SimRig.h"
#include "sim/SimPort.h"

namespace burnet::sim::test {
namespace {

namespace fs = std::filesystem;

TEST(SimMapping, ParsesFileAndChip) {
    struct Case {
        const char* value;
        bool ok;
        const char* file;
        ChipKind kind;
    };
    const Case cases[] = {
        {"sim", true, "", ChipKind::PIC16F84},
        {"sim:chip.bin", true, "chip.bin", ChipKind::PIC16F84},
        {"sim,16F83", true, "", ChipKind::PIC16F83},
        {"sim,16c84", true, "", ChipKind::PIC16C84},
        {"sim:/tmp/my chip.b84,16F84", true, "/tmp/my chip.b84", ChipKind::PIC16F84},
        {"sim:a,b,PIC16F83", true, "a,b", ChipKind::PIC16F83},
        {"sim,16F84A", true, "", ChipKind::PIC16F84A},
        {"sim:chip.b84,pic16f84a", true, "chip.b84", ChipKind::PIC16F84A},
        {"sim,16F84AA", false, "", ChipKind::PIC16F84},
        {"", false, "", ChipKind::PIC16F84},
        {"si", false, "", ChipKind::PIC16F84},
        {"simx", false, "", ChipKind::PIC16F84},
        {"SIM", false, "", ChipKind::PIC16F84},
        {"sim:", false, "", ChipKind::PIC16F84},
        {"sim:,16F84", false, "", ChipKind::PIC16F84},
        {"sim,", false, "", ChipKind::PIC16F84},
        {"sim,16F85", false, "", ChipKind::PIC16F84},
        {"sim:file,", false, "", ChipKind::PIC16F84},
        {"sim:a,b", false, "", ChipKind::PIC16F84},
        {"/dev/parport0", false, "", ChipKind::PIC16F84},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SimSpec simSpec;
        simSpec.file = "untouched";
        std::string error;
        EXPECT_EQ(parseSimMapping(c.value, simSpec, error), c.ok);
        if (c.ok) {
            EXPECT_EQ(simSpec.file, c.file);
            EXPECT_EQ(simSpec.kind, c.kind);
            EXPECT_EQ(error, "");
        } else {
            EXPECT_NE(error, "");
            EXPECT_EQ(simSpec.file, "untouched");  // a bad value changes nothing
        }
    }
}

class SimFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/burnet-sim-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<PortIo> open(const std::string& file, ChipKind kind = ChipKind::PIC16F84) {
        failure = {};
        return openSimPort(SimSpec{file, kind}, clock, failure);
    }

    // One programming session on the port: a program word, a data cell and
    // the configuration word.
    void programOn(PortIo& port, uint32_t word, uint16_t value, uint8_t cell, uint16_t config) {
        PortBank bank(fixedPortOpener(port));
        burnet::test::ScriptedUi ui;
        LinkState s(clock, bank, ui);
        s.portAddress = 0x378;
        enterProgramMode(s);
        for (uint32_t i = 0; i < word; ++i) {
            sendCommand(s, kIncrement);
        }
        for (uint8_t load : {kLoadProgram, kLoadData}) {
            sendCommand(s, load);
            sendDataWord(s, load == kLoadProgram ? value : cell);
            sendCommand(s, kBeginProgramming);
            clock.sleepMs(kProgrammingWaitMs);
        }
        sendCommand(s, kLoadConfiguration);
        sendDataWord(s, 0x3FFF);
        for (int i = 0; i < 7; ++i) {
            sendCommand(s, kIncrement);
        }
        sendCommand(s, kLoadProgram);
        sendDataWord(s, config);
        sendCommand(s, kBeginProgramming);
        clock.sleepMs(kProgrammingWaitMs);
        leaveProgramMode(s);
    }

    void writeBytes(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }

    VirtualClock clock;
    std::string dir;
    PortOpenFailure failure;
};

TEST_F(SimFileTest, MemoryOutlivesThePort) {
    const std::string file = dir + "/chip.b84";
    {
        auto port = open(file);
        ASSERT_NE(port, nullptr) << failure.reason;
        EXPECT_FALSE(fs::exists(file));  // nothing written before the chip is used
        programOn(*port, 17, 0x1ABC, 0x5D, 0x3FF1);
        EXPECT_EQ(fs::file_size(file), kSimFileSize);
        EXPECT_FALSE(fs::exists(file + ".tmp"));
    }
    auto again = open(file);
    ASSERT_NE(again, nullptr) << failure.reason;
    EmulatedChip& chip = static_cast<SimPort&>(*again).chip();
    EXPECT_EQ(chip.programWord(17), 0x1ABC);
    EXPECT_EQ(chip.programWord(16), kErasedWord);
    EXPECT_EQ(chip.dataCell(17), 0x5D);
    EXPECT_EQ(chip.configWord(kConfigWordAddress), 0x3FF1);
    EXPECT_TRUE(chip.violations().empty());
}

TEST_F(SimFileTest, EachSessionRewritesTheFile) {
    const std::string file = dir + "/chip.b84";
    auto port = open(file, ChipKind::PIC16F83);
    ASSERT_NE(port, nullptr);
    programOn(*port, 3, 0x0003, 0x03, 0x3FFF);
    programOn(*port, 4, 0x0004, 0x04, 0x3FFE);
    auto other = open(file, ChipKind::PIC16F83);
    ASSERT_NE(other, nullptr);
    EmulatedChip& chip = static_cast<SimPort&>(*other).chip();
    EXPECT_EQ(chip.programWord(3), 0x0003);
    EXPECT_EQ(chip.programWord(4), 0x0004);
    EXPECT_EQ(chip.configWord(kConfigWordAddress), 0x3FFE);
}

// A file kept for a 16F84 opens for a 16F84A: its memory loads, while the
// device ID the 16F84A reads is its own, never the file's.
TEST_F(SimFileTest, AnOlderFileLoadsIntoA16F84A) {
    const std::string file = dir + "/chip.b84";
    {
        auto port = open(file);
        ASSERT_NE(port, nullptr);
        programOn(*port, 9, 0x2345, 0x6B, 0x3FF2);
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    in.close();
    ASSERT_EQ(bytes.size(), kSimFileSize);
    bytes[2056 + 2 * 6] = '\x34';  // 0x2006 as some older tool left it
    bytes[2056 + 2 * 6 + 1] = '\x12';
    writeBytes(file, bytes);

    auto port = open(file, ChipKind::PIC16F84A);
    ASSERT_NE(port, nullptr) << failure.reason;
    EmulatedChip& chip = static_cast<SimPort&>(*port).chip();
    EXPECT_EQ(chip.programWord(9), 0x2345);
    EXPECT_EQ(chip.dataCell(9), 0x6B);
    EXPECT_EQ(chip.configWord(kConfigWordAddress), 0x3FF2);
    EXPECT_EQ(chip.configWord(kDeviceIdAddress), 0x0562);
    programOn(*port, 10, 0x0AAA, 0x0A, 0x3FF2);
    auto again = open(file, ChipKind::PIC16F84A);
    ASSERT_NE(again, nullptr) << failure.reason;
    EXPECT_EQ(static_cast<SimPort&>(*again).chip().programWord(10), 0x0AAA);
    EXPECT_EQ(static_cast<SimPort&>(*again).chip().configWord(kDeviceIdAddress), 0x0562);
}

TEST_F(SimFileTest, AMissingFileIsAnErasedChip) {
    auto port = open(dir + "/new.b84");
    ASSERT_NE(port, nullptr);
    EmulatedChip& chip = static_cast<SimPort&>(*port).chip();
    for (uint32_t i = 0; i < chip.programWords(); ++i) {
        ASSERT_EQ(chip.programWord(i), kErasedWord);
    }
    EXPECT_EQ(chip.dataCell(0), kErasedCell);
    EXPECT_EQ(chip.configWord(kConfigWordAddress), kErasedWord);
}

TEST_F(SimFileTest, ABadFileIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const std::string magic("B84CHIP\x01", 8);
    const Case cases[] = {
        {"empty", "", "magic"},
        {"wrong magic", std::string(kSimFileSize, '\0'), "magic"},
        {"short", magic + std::string(100, '\xFF'), "size"},
        {"long", magic + std::string(kSimFileSize, '\xFF'), "size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = dir + "/bad.b84";
        writeBytes(file, c.bytes);
        EXPECT_EQ(open(file), nullptr);
        EXPECT_NE(failure.reason.find(c.reason), std::string::npos) << failure.reason;
        EXPECT_EQ(failure.device, file);
        // The file is left as it was.
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes);
    }
    EXPECT_EQ(open(dir), nullptr);
    EXPECT_NE(failure.reason, "");
}

TEST_F(SimFileTest, AFailedSaveIsReportedAndKeepsThePortWorking) {
    const std::string sub = dir + "/gone";
    fs::create_directory(sub);
    auto port = open(sub + "/chip.b84");
    ASSERT_NE(port, nullptr);
    fs::remove_all(sub);
    programOn(*port, 0, 0x0101, 0x01, 0x3FFF);
    SimPort& sim = static_cast<SimPort&>(*port);
    EXPECT_NE(sim.lastSaveError(), "");
    EXPECT_EQ(sim.chip().programWord(0), 0x0101);
}

TEST_F(SimFileTest, WithoutAFileNothingIsWritten) {
    auto port = open("");
    ASSERT_NE(port, nullptr);
    programOn(*port, 0, 0x0101, 0x01, 0x3FFF);
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
}  // namespace burnet::sim::test
