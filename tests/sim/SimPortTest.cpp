// SPDX-License-Identifier: GPL-3.0-or-later
// The "sim" port mapping and the file that keeps an emulated chip's memory
// between runs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "SimRig.h"
#include "sim/ChipFile.h"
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
        SimMapping simSpec;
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

// ",config0" after the chip makes it read its configuration word's
// unimplemented bits as 0; without the chip before it, it is refused, and a
// mapping without it keeps them at 1.
TEST(SimMapping, TheConfig0OptionFollowsTheChip) {
    struct Case {
        const char* value;
        bool ok;
        const char* file;
        ChipKind kind;
        bool gapsZero;
    };
    const Case cases[] = {
        {"sim,16F628A,config0", true, "", ChipKind::PIC16F628A, true},
        {"sim:chip.bin,16f627a,config0", true, "chip.bin", ChipKind::PIC16F627A, true},
        {"sim:a,b,16F648A,config0", true, "a,b", ChipKind::PIC16F648A, true},
        {"sim:chip.bin,16F628A", true, "chip.bin", ChipKind::PIC16F628A, false},
        {"sim,config0", false, "", ChipKind::PIC16F84, false},
        {"sim:chip.bin,config0", false, "", ChipKind::PIC16F84, false},
        {"sim,16F628A,config1", false, "", ChipKind::PIC16F84, false},
        {"sim,16F628A,config0,config0", false, "", ChipKind::PIC16F84, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SimMapping simSpec;
        std::string error;
        ASSERT_EQ(parseSimMapping(c.value, simSpec, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(simSpec.file, c.file);
            EXPECT_EQ(simSpec.kind, c.kind);
            EXPECT_EQ(simSpec.switches.configWordGapsReadZero, c.gapsZero);
        } else {
            EXPECT_NE(error, "");
        }
    }
    // The port's chip has the switch the mapping set.
    SimMapping simSpec;
    std::string error;
    ASSERT_TRUE(parseSimMapping("sim,16F628A,config0", simSpec, error));
    VirtualClock clock;
    PortOpenFailure failure;
    const std::unique_ptr<PortIo> port = openSimPort(simSpec, clock, failure);
    ASSERT_NE(port, nullptr);
    EXPECT_TRUE(static_cast<SimPort&>(*port).chip().switches().configWordGapsReadZero);
    EXPECT_EQ(static_cast<SimPort&>(*port).chip().configWord(0x2007), 0x21FF);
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
        return openSimPort(SimMapping{file, kind}, clock, failure);
    }

    // One programming session on the port: a program word, a data cell and
    // the configuration word.
    void programOn(PortIo& port, uint32_t word, uint16_t value, uint8_t cell, uint16_t config) {
        PortBank bank(fixedPortOpener(port));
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

    // A session that enters programming mode and leaves it, changing nothing.
    void visit(PortIo& port) {
        PortBank bank(fixedPortOpener(port));
        LinkState s(clock, bank, ui);
        s.portAddress = 0x378;
        enterProgramMode(s);
        leaveProgramMode(s);
    }

    void writeBytes(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    std::string readBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static struct stat statOf(const std::string& path) {
        struct stat info {};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info;
    }
    // The folder's entries: a save leaves no file of its own behind.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The box a session showed last, or "" when it showed none.
    std::string lastBox() const { return ui.boxes.empty() ? "" : ui.boxes.back().text; }

    VirtualClock clock;
    burnet::test::ScriptedUi ui;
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
    {
        auto port = open(file, ChipKind::PIC16F83);
        ASSERT_NE(port, nullptr);
        programOn(*port, 3, 0x0003, 0x03, 0x3FFF);
        programOn(*port, 4, 0x0004, 0x04, 0x3FFE);
    }  // the port holds the file while it is open
    auto other = open(file, ChipKind::PIC16F83);
    ASSERT_NE(other, nullptr);
    EmulatedChip& chip = static_cast<SimPort&>(*other).chip();
    EXPECT_EQ(chip.programWord(3), 0x0003);
    EXPECT_EQ(chip.programWord(4), 0x0004);
    EXPECT_EQ(chip.configWord(kConfigWordAddress), 0x3FFE);
}

// The calibration word at 0x2008 of the DS41204 chips outlives the port as
// the other memories do, in one word after the cells; a file of such a chip
// written without it still loads, the chip keeping its own; the other
// chips' files keep their form.
TEST_F(SimFileTest, TheCalibrationWordOutlivesThePort) {
    const auto kind = [](const char* name) {
        return static_cast<ChipKind>(deviceIndexByShortName(name));
    };
    EXPECT_EQ(chipFileSize(ChipKind::PIC16F84), kSimFileSize);
    EXPECT_EQ(chipFileSize(kind("12F675")), 16 + 2 * 1024 + 16 + 128u);
    EXPECT_EQ(chipFileSize(kind("12F683")), 16 + 2 * 2048 + 16 + 256 + 2u);
    EXPECT_EQ(chipFileSize(kind("16F690")), 16 + 2 * 4096 + 16 + 256 + 2u);
    for (const char* name : {"12F683", "16F690"}) {
        SCOPED_TRACE(name);
        const std::string file = dir + "/" + name + ".b84";
        const uint16_t factory = EmulatedChip(kind(name)).calibrationWord();
        {
            auto port = open(file, kind(name));
            ASSERT_NE(port, nullptr) << failure.reason;
            // A programmer that wrote the word by mistake.
            PortBank bank(fixedPortOpener(*port));
            LinkState s(clock, bank, ui);
            s.portAddress = 0x378;
            enterProgramMode(s);
            sendCommand(s, kLoadConfiguration);
            sendDataWord(s, 0x3FFF);
            for (int i = 0; i < 8; ++i) {
                sendCommand(s, kIncrement);
            }
            sendCommand(s, kLoadProgram);
            sendDataWord(s, 0x0123);
            sendCommand(s, kBeginProgramming);
            clock.sleepMs(kProgrammingWaitMs);
            leaveProgramMode(s);
            ASSERT_EQ(static_cast<SimPort&>(*port).chip().calibrationWord(), 0x0123);
        }
        const std::string bytes = readBytes(file);
        ASSERT_EQ(bytes.size(), chipFileSize(kind(name)));
        EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\x23\x01", 2));
        {
            auto again = open(file, kind(name));
            ASSERT_NE(again, nullptr) << failure.reason;
            EXPECT_EQ(static_cast<SimPort&>(*again).chip().calibrationWord(), 0x0123);
        }
        // The form without the word: the chip's own stays, the rest loads.
        writeBytes(file, bytes.substr(0, bytes.size() - 2));
        auto older = open(file, kind(name));
        ASSERT_NE(older, nullptr) << failure.reason;
        EmulatedChip& chip = static_cast<SimPort&>(*older).chip();
        EXPECT_EQ(chip.calibrationWord(), factory);
        EXPECT_EQ(chip.configWord(kConfigWordAddress), 0x3FFF);
        // One byte short of either form is refused.
        older.reset();
        writeBytes(file, bytes.substr(0, bytes.size() - 1));
        EXPECT_EQ(open(file, kind(name)), nullptr);
        EXPECT_NE(failure.reason.find("has the wrong size"), std::string::npos) << failure.reason;
    }
}

// A file of the first layout (no chip name) opens for a 16F84A: its memory
// loads, while the device ID the 16F84A reads is its own, never the file's.
TEST_F(SimFileTest, AnOlderFileLoadsIntoA16F84A) {
    const std::string file = dir + "/chip.b84";
    {
        auto port = open(file);
        ASSERT_NE(port, nullptr);
        programOn(*port, 9, 0x2345, 0x6B, 0x3FF2);
    }
    std::ifstream in(file, std::ios::binary);
    std::string named(std::istreambuf_iterator<char>(in), {});
    in.close();
    ASSERT_EQ(named.size(), kSimFileSize);
    // The first layout: its own magic, no name, the memory straight after.
    std::string bytes = std::string("B84CHIP\x01", 8) + named.substr(16);
    ASSERT_EQ(bytes.size(), kUnnamedSimFileSize);
    bytes[2056 + 2 * 6] = '\x34';  // 0x2006 as some older tool left it
    bytes[2056 + 2 * 6 + 1] = '\x12';
    writeBytes(file, bytes);

    {
        auto port = open(file, ChipKind::PIC16F84A);
        ASSERT_NE(port, nullptr) << failure.reason;
        EmulatedChip& chip = static_cast<SimPort&>(*port).chip();
        EXPECT_EQ(chip.programWord(9), 0x2345);
        EXPECT_EQ(chip.dataCell(9), 0x6B);
        EXPECT_EQ(chip.configWord(kConfigWordAddress), 0x3FF2);
        EXPECT_EQ(chip.configWord(kDeviceIdAddress), 0x0562);
        programOn(*port, 10, 0x0AAA, 0x0A, 0x3FF2);
    }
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

TEST_F(SimFileTest, AFileIsNeverUsedAsAnotherChip) {
    // A 16F84's file read as a 16F83 would be saved back without words 512-1023.
    for (ChipKind written : kChipKinds) {
        for (ChipKind asked : kChipKinds) {
            if (written == asked) {
                continue;
            }
            SCOPED_TRACE(std::string(chipName(written)) + " opened as " + chipName(asked));
            const std::string file = dir + "/kind.b84";
            fs::remove(file);
            const uint32_t last = programWordsOf(written) - 1;
            {
                auto port = open(file, written);
                ASSERT_NE(port, nullptr) << failure.reason;
                programOn(*port, last, 0x0ACE, 0x11, 0x3FF1);
            }
            const std::string before = readBytes(file);
            EXPECT_EQ(open(file, asked), nullptr);
            EXPECT_NE(failure.reason.find(std::string("holds an emulated PIC ") +
                                          chipName(written) + ", not a PIC " + chipName(asked)),
                      std::string::npos)
                << failure.reason;
            EXPECT_EQ(failure.device, file);
            EXPECT_EQ(readBytes(file), before);
            auto same = open(file, written);
            ASSERT_NE(same, nullptr) << failure.reason;
            EXPECT_EQ(static_cast<SimPort&>(*same).chip().programWord(last), 0x0ACE);
        }
    }
}

TEST_F(SimFileTest, FilesWithoutTheChipsNameLoadAsTheChipAskedFor) {
    // The first layout: magic 1, then the memory, no name.
    auto firstLayout = [](bool wordBeyond512) {
        std::string bytes("B84CHIP\x01", 8);
        for (uint32_t i = 0; i < 1024; ++i) {
            const uint16_t word = i == 5 ? 0x1234 : (i == 600 && wordBeyond512) ? 0x0600 : 0x3FFF;
            bytes += static_cast<char>(word & 0xFF);
            bytes += static_cast<char>(word >> 8);
        }
        for (uint32_t i = 0; i < 8; ++i) {
            const uint16_t word = i == 7 ? 0x3FF1 : 0x3FFF;
            bytes += static_cast<char>(word & 0xFF);
            bytes += static_cast<char>(word >> 8);
        }
        for (uint32_t i = 0; i < kDataCells; ++i) {
            bytes += static_cast<char>(i == 3 ? 0x33 : 0xFF);
        }
        return bytes;
    };
    struct Case {
        ChipKind asked;
        bool wordBeyond512;
        bool opens;
    };
    const Case cases[] = {
        {ChipKind::PIC16F84, true, true},  {ChipKind::PIC16C84, true, true},
        {ChipKind::PIC16F83, false, true}, {ChipKind::PIC16F84, false, true},
        {ChipKind::PIC16F83, true, false},  // its words 512-1023 would be lost
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(chipName(c.asked)) + (c.wordBeyond512 ? ", word 600" : ""));
        const std::string file = dir + "/old.b84";
        const std::string bytes = firstLayout(c.wordBeyond512);
        ASSERT_EQ(bytes.size(), kUnnamedSimFileSize);
        writeBytes(file, bytes);
        auto port = open(file, c.asked);
        if (!c.opens) {
            EXPECT_EQ(port, nullptr);
            EXPECT_NE(failure.reason.find("beyond the 512 of a PIC 16F83"), std::string::npos)
                << failure.reason;
            EXPECT_EQ(readBytes(file), bytes);
            continue;
        }
        ASSERT_NE(port, nullptr) << failure.reason;
        EmulatedChip& chip = static_cast<SimPort&>(*port).chip();
        EXPECT_EQ(chip.programWord(5), 0x1234);
        if (chip.programWords() > 600) {
            EXPECT_EQ(chip.programWord(600), c.wordBeyond512 ? 0x0600 : 0x3FFF);
        }
        EXPECT_EQ(chip.configWord(kConfigWordAddress), 0x3FF1);
        EXPECT_EQ(chip.dataCell(3), 0x33);
        visit(*port);
        EXPECT_EQ(readBytes(file), bytes);  // nothing changed, nothing written
        programOn(*port, 6, 0x0006, 0x06, 0x3FF1);
        EXPECT_EQ(fs::file_size(file), kSimFileSize);  // written with the chip's name now
        EXPECT_EQ(readBytes(file).substr(8, 8),
                  std::string(chipName(c.asked)) + std::string(3, '\0'));
    }
}

TEST_F(SimFileTest, AFileIsHeldByOnePortAtATime) {
    const std::string file = dir + "/chip.b84";
    auto first = open(file);
    ASSERT_NE(first, nullptr) << failure.reason;
    EXPECT_EQ(open(file), nullptr);
    EXPECT_EQ(failure.reason, file + " is in use by " + program_invocation_short_name +
                                  " (process " + std::to_string(getpid()) + ")");
    EXPECT_EQ(failure.device, file);
    first.reset();
    // The lock file stays for the next holder: removing it could take it
    // from under a program about to lock it.
    EXPECT_EQ(entries(), std::vector<std::string>{"chip.b84.lock"});
    auto second = open(file);
    EXPECT_NE(second, nullptr) << failure.reason;
}

// Another program's hold on a lock file, as a second process would take it.
class LockHolder {
public:
    explicit LockHolder(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {}
    ~LockHolder() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    bool lock() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

private:
    int fd_;
};

TEST_F(SimFileTest, TheLockFollowsTheFileANameResolvesTo) {
    const std::string file = dir + "/chip.b84";
    ASSERT_EQ(::mkdir((dir + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("chip.b84", (dir + "/link.b84").c_str()), 0);
    ASSERT_EQ(::symlink("../chip.b84", (dir + "/sub/up.b84").c_str()), 0);
    struct Case {
        std::string first;   // holds the file
        std::string second;  // refused while it does
    };
    // The chip file does not exist in the first round (a dangling link names
    // the file a save would make) and does in the second.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : {Case{file, dir + "/link.b84"}, Case{dir + "/link.b84", file},
                              Case{dir + "/sub/../chip.b84", dir + "/sub/up.b84"},
                              Case{dir + "/sub/up.b84", dir + "/./chip.b84"}}) {
            SCOPED_TRACE(c.first + " then " + c.second);
            auto first = open(c.first);
            ASSERT_NE(first, nullptr) << failure.reason;
            EXPECT_EQ(open(c.second), nullptr);
            EXPECT_EQ(failure.reason, c.second + " is in use by " + program_invocation_short_name +
                                          " (process " + std::to_string(getpid()) + ")");
        }
        programOn(*open(dir + "/link.b84"), 1, 0x0001, 0x01, 0x3FFF);
        ASSERT_TRUE(fs::is_symlink(dir + "/link.b84"));  // the save went through the link
        ASSERT_TRUE(fs::is_regular_file(file));
    }
    EXPECT_FALSE(fs::exists(dir + "/link.b84.lock"));
    EXPECT_FALSE(fs::exists(dir + "/sub/up.b84.lock"));
}

TEST_F(SimFileTest, AFileOfTheLocksNameThatIsNotOursIsNeverTouched) {
    const std::string file = dir + "/chip.b84";
    const std::string lock = file + ".lock";
    writeBytes(dir + "/theirs", "the user's");
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string bytes;  // what the name holds afterwards, as before
    };
    const Case cases[] = {
        {"a file with data", [&] { writeBytes(lock, "[[package]]\n"); }, "[[package]]\n"},
        {"an empty file", [&] { writeBytes(lock, ""); }, ""},
        {"a link to a file", [&] { ASSERT_EQ(::symlink("theirs", lock.c_str()), 0); },
         "the user's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(lock);
        c.make();
        EXPECT_EQ(open(file), nullptr);
        EXPECT_EQ(failure.reason, lock + " is not a lock of this program's; " + file +
                                      " is not used while it is there");
        EXPECT_EQ(readBytes(lock), c.bytes);
        EXPECT_EQ(readBytes(dir + "/theirs"), "the user's");
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(SimFileTest, AnotherHoldersNoteIsShownWithoutControlCharacters) {
    const std::string file = dir + "/chip.b84";
    const std::string lock = file + ".lock";
    struct Case {
        std::string written;
        std::string shown;
    };
    const Case cases[] = {
        {"burnet emulated chip lock\nburnet (process 12)\n", "burnet (process 12)"},
        {"burnet emulated chip lock\n\x1b]0;owned\x07\x1b[2Jx\r (process 3)\n",
         "]0;owned[2Jx (process 3)"},
        {"burnet-cli (process 77)\n", "burnet-cli (process 77)"},  // a lock of an older program
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        writeBytes(lock, c.written);
        // Locks made by another user may be only readable: they are locked all the same.
        ASSERT_EQ(::chmod(lock.c_str(), 0444), 0);
        {
            LockHolder other(lock);
            ASSERT_TRUE(other.lock());
            EXPECT_EQ(open(file), nullptr);
            EXPECT_EQ(failure.reason, file + " is in use by " + c.shown);
        }
        auto port = open(file);
        EXPECT_NE(port, nullptr) << failure.reason;
        fs::remove(lock);
    }
}

TEST_F(SimFileTest, TheFileIsReadAgainWhenProgrammingModeIsEntered) {
    const std::string file = dir + "/chip.b84";
    auto port = open(file);
    ASSERT_NE(port, nullptr) << failure.reason;
    EmulatedChip& chip = static_cast<SimPort&>(*port).chip();
    programOn(*port, 2, 0x0002, 0x02, 0x3FFF);
    // Put in place from outside while the port is open (a copy, a backup).
    EmulatedChip other(ChipKind::PIC16F84);
    other.setProgramWord(9, 0x0909);
    writeBytes(file, encodeChipFile(other));
    EXPECT_EQ(chip.programWord(9), kErasedWord);
    visit(*port);
    EXPECT_EQ(chip.programWord(9), 0x0909);
    EXPECT_EQ(chip.programWord(2), kErasedWord);
    EXPECT_EQ(lastBox(), "");

    // A file that has become unusable fails the session, and is left for its owner.
    writeBytes(file, "not a chip");
    visit(*port);
    EXPECT_EQ(lastBox(), "Fatal error:\n\nThe emulated chip's file could not be read:\n" + file +
                             " is not an emulated chip file (bad magic) !!!\n\n");
    EXPECT_EQ(readBytes(file), "not a chip");
}

TEST_F(SimFileTest, ASessionThatChangesNothingWritesNothing) {
    const std::string file = dir + "/chip.b84";
    auto port = open(file);
    ASSERT_NE(port, nullptr);
    visit(*port);
    EXPECT_FALSE(fs::exists(file));  // an erased chip read: still no file
    programOn(*port, 1, 0x0001, 0x01, 0x3FFF);
    const ino_t written = statOf(file).st_ino;
    visit(*port);
    programOn(*port, 1, 0x0001, 0x01, 0x3FFF);  // the same values again
    EXPECT_EQ(statOf(file).st_ino, written);
    programOn(*port, 1, 0x0002, 0x01, 0x3FFF);
    EXPECT_NE(statOf(file).st_ino, written);
}

TEST_F(SimFileTest, AReplacedFileKeepsItsModeAndLeavesNothingBeside) {
    const std::string file = dir + "/chip.b84";
    auto port = open(file);
    ASSERT_NE(port, nullptr);
    programOn(*port, 1, 0x0001, 0x01, 0x3FFF);
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    programOn(*port, 1, 0x0002, 0x01, 0x3FFF);
    EXPECT_EQ(statOf(file).st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"chip.b84", "chip.b84.lock"}));
}

TEST_F(SimFileTest, AReadOnlyFileIsRefusedAndNeverReplaced) {
    const std::string file = dir + "/chip.b84";
    {
        auto port = open(file);
        ASSERT_NE(port, nullptr);
        programOn(*port, 1, 0x0001, 0x01, 0x3FFF);
    }
    const std::string bytes = readBytes(file);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(open(file), nullptr);
    EXPECT_EQ(failure.reason, file + " is read-only; the emulated chip cannot be kept in it");

    // Made read-only while a port holds it: the next save is refused.
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    auto port = open(file);
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    programOn(*port, 1, 0x0002, 0x01, 0x3FFF);
    EXPECT_EQ(lastBox(), "Fatal error:\n\nThe emulated chip's memory was not saved:\n" + file +
                             " is read-only; it was not replaced !!!\n\n");
    EXPECT_EQ(readBytes(file), bytes);
    EXPECT_EQ(statOf(file).st_mode & 07777, 0444u);
}

TEST_F(SimFileTest, AFifoOrAFolderIsRefusedWithoutWaiting) {
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo, dir}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(open(path), nullptr);
        EXPECT_EQ(failure.reason, path + " is not a regular file");
        EmulatedChip chip;
        std::string error;
        EXPECT_EQ(ChipFile::open(path, chip, error), nullptr);
        EXPECT_EQ(error, path + " is not a regular file");
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"fifo"});
}

}  // namespace
}  // namespace burnet::sim::test
