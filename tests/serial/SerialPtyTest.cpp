// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link on real terminal devices: the emulated programmer serving a
// pseudo-terminal, the termios settings, the waits that sleep, and the
// device paths that must never be created.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "SerialTestSupport.h"
#include "app/programmer/Programmer.h"
#include "chip/ChipOperations.h"
#include "link/ProgrammerLink.h"
#include "link/SerialLink.h"
#include "platform/PortBank.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/TermiosSerialDevice.h"
#include "sim/EmulatedChip.h"
#include "sim/serial/PtyProgrammer.h"
#include "support/ScriptedUi.h"

namespace burnet {
namespace {

using sim::ChipKind;

constexpr char kOpenBox[] = "Fatal error:\n\nCould not open com port !!!\n\n";

// The host side of the link on COM3, mapped to the emulated programmer's
// pseudo-terminal through BURNET_COM3 as a user would map it.
class SerialPtyTest : public ::testing::Test {
protected:
    void SetUp() override {
        chip.setLineLogging(false);
        std::string error;
        ASSERT_TRUE(programmer.start(error)) << error;
        env = std::make_unique<test::ScopedEnv>("BURNET_COM3", programmer.slavePath());
        s.serial = &serial;
    }
    void TearDown() override {
        programmer.stop();
        for (const auto& v : chip.violations()) {
            ADD_FAILURE() << "timing violation at " << v.ns << " ns: " << v.what;
        }
    }

    sim::EmulatedChip chip{ChipKind::PIC16F84};
    std::unique_ptr<Programmer> firmwareLink = openFirmwareProgrammer(chip);
    sim::PtyProgrammer programmer{firmwareLink->state(), chip};
    std::unique_ptr<test::ScopedEnv> env;
    test::SkippingClock clock;
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial{termiosSerialOpener()};
};

TEST_F(SerialPtyTest, Full16F84RoundTripOnEverySerialSelection) {
    // Code, data and configuration as the device's writes give them.
    for (uint32_t w = 0; w < 1024; ++w) {
        s.image.putWord(codeOffset(w), (w * 0x2D + 0x1357) & 0x3FFF);
    }
    for (uint32_t k = 0; k < 16; ++k) {
        s.image.putWord(configOffset(0x2000 + k), k < 4 ? 0x0A + k : 0);
    }
    s.image.putWord(configOffset(0x2007), 0x3FF5);  // XT, watchdog, power-up timer, not protected
    for (uint32_t c = 0; c < kDataCells; ++c) {
        s.image.put(dataOffset(c), static_cast<uint8_t>(0xA5 ^ (c * 3)));
    }
    const auto written = s.image.snapshot();

    struct Step {
        uint32_t portAddress;
        void (*run)(State&);
        const char* completion;
    };
    const Step writes[] = {
        {1, eraseChip, "Chip erase procedure complete..."},
        {2, [](State& st) { writeCode(st, 1024); }, "Writing Code complete..."},
        {3, writeData, "Writing Data complete..."},
        {4, writeConfig, "Writing config complete..."},
    };
    const Step reads[] = {
        {4, [](State& st) { readCode(st, 1024); }, "Reading Code complete..."},
        {3, readData, "Reading Data complete..."},
        {2, readConfig, "Reading config complete..."},
    };
    auto run = [&](const Step& step) {
        s.portAddress = step.portAddress;
        step.run(s);
        ASSERT_EQ(ui.boxTexts(), std::vector<std::string>{}) << step.completion;
        ASSERT_EQ(s.sessionFailed, 0) << step.completion;
        EXPECT_EQ(ui.lastStatus(), step.completion);
        EXPECT_FALSE(serialPortOpen(s));
    };
    for (const auto& step : writes) {
        run(step);
    }
    for (size_t i = 0; i < kImageSize; ++i) {
        s.image.put(i, 0);
    }
    for (const auto& step : reads) {
        run(step);
    }
    const auto read = s.image.snapshot();
    for (size_t i = 0; i < kChipBytes; ++i) {
        ASSERT_EQ(read[i], written[i]) << "image byte " << i;
    }

    run({1, eraseChip, "Chip erase procedure complete..."});
    run({2, [](State& st) { readCode(st, 1024); }, "Reading Code complete..."});
    run({3, readData, "Reading Data complete..."});
    for (uint32_t w = 0; w < 1024; ++w) {
        ASSERT_EQ(s.image.word(codeOffset(w)), 0x3FFF) << w;
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        ASSERT_EQ(s.image.at(dataOffset(c)), 0xFF) << c;
    }
    programmer.stop();
    EXPECT_EQ(chip.configWord(0x2007), 0x3FFF);
}

TEST_F(SerialPtyTest, RepliesInPiecesAndErrorLinesSurviveTheRealLine) {
    programmer.withProgrammer([](sim::SerialProgrammer& p) {
        p.faults.splitBytes = true;
        p.faults.errorLines = 1;
        for (uint32_t w = 0; w < 4; ++w) {
            p.chip().setProgramWord(w, static_cast<uint16_t>(0x0123 * (w + 1)));
        }
    });
    s.portAddress = 3;
    readCode(s, 4);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    for (uint32_t w = 0; w < 4; ++w) {
        EXPECT_EQ(s.image.word(codeOffset(w)), 0x0123 * (w + 1)) << w;
    }
}

TEST_F(SerialPtyTest, WaitingForAnAcknowledgementSleepsInsteadOfPolling) {
    programmer.withProgrammer([](sim::SerialProgrammer& p) { p.faults.replyDelayMs = 2000; });
    s.portAddress = 1;
    const uint64_t cpu0 = test::threadCpuNs();
    const uint64_t wall0 = test::wallNs();
    enterProgramMode(s);
    const uint64_t cpu = test::threadCpuNs() - cpu0;
    const uint64_t wall = test::wallNs() - wall0;

    ASSERT_EQ(ui.boxTexts(), std::vector<std::string>{});
    ASSERT_TRUE(serialPortOpen(s));
    // The programmer's pause really was waited for, by this thread, asleep.
    ASSERT_GE(wall, 2000u * 1000000u);
    EXPECT_LT(cpu * 20, wall) << "processor " << cpu << " ns in " << wall << " ns";
    closeSerialPort(s);
}

TEST_F(SerialPtyTest, ThePseudoTerminalGetsRaw19200Baud8N1WithoutFlowControl) {
    SerialOpenFailure failure;
    auto device = TermiosSerialDevice::open(programmer.slavePath(), failure);
    ASSERT_TRUE(device) << failure.reason;
    ASSERT_TRUE(device->setImmediateReads());
    ASSERT_TRUE(device->setLineParameters());  // no modem lines on a pty: not an error
    device.reset();  // the settings stay with the terminal; the port is free for the look

    const int fd = ::open(programmer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    ::close(fd);
    EXPECT_EQ(cfgetispeed(&t), B19200);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | IGNCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    // DTR stays up at the close, so that closing and opening again does not
    // reset a board that DTR resets.
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
}

TEST_F(SerialPtyTest, TheLineTakesTheBoardsFastRateAndRefusesOneItHasNot) {
    // The rate the terminal keeps once the port is closed again.
    auto rateAfter = [this](const std::function<void(TermiosSerialDevice&)>& use) -> speed_t {
        SerialOpenFailure failure;
        auto device = TermiosSerialDevice::open(programmer.slavePath(), failure);
        EXPECT_TRUE(device) << failure.reason;
        if (!device) {
            return static_cast<speed_t>(B0);
        }
        EXPECT_TRUE(device->setLineParameters());
        use(*device);
        device.reset();
        const int fd = ::open(programmer.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        termios t{};
        EXPECT_EQ(tcgetattr(fd, &t), 0);
        ::close(fd);
        return cfgetospeed(&t);
    };
    EXPECT_EQ(rateAfter([](TermiosSerialDevice& d) {
                  EXPECT_TRUE(d.offersBaud(kBoardFastBaud));
                  EXPECT_TRUE(d.setBaud(kBoardFastBaud));
              }),
              static_cast<speed_t>(B1000000));
    EXPECT_EQ(rateAfter([](TermiosSerialDevice& d) {
                  EXPECT_FALSE(d.offersBaud(1234567));
                  EXPECT_FALSE(d.setBaud(1234567));
              }),
              static_cast<speed_t>(B19200));
}

// Another program's view of the port: its own descriptor on the device.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& path)
        : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
    ~OtherProgram() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool opened() const { return fd_ >= 0; }
    // Takes the lock that programs sharing serial ports take; false when
    // someone holds it.
    bool lock() { return ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }
    void unlock() { ::flock(fd_, LOCK_UN); }
    // Whether the terminal refuses further opens (TIOCEXCL).
    bool terminalExclusive() const {
        int exclusive = 0;
        return ::ioctl(fd_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
    }

private:
    int fd_;
};

TEST_F(SerialPtyTest, ThePortIsThisProgramsAloneWhileAnOperationRuns) {
    s.portAddress = 3;
    enterProgramMode(s);
    ASSERT_EQ(ui.boxTexts(), std::vector<std::string>{});
    {
        // (Opened here because the test runs with the rights to open an
        // exclusive terminal; without them the open itself is refused.)
        OtherProgram other(programmer.slavePath());
        if (other.opened()) {
            EXPECT_FALSE(other.lock());
            // Never set on a pseudo-terminal: there it would outlive a killed
            // process and refuse the port to every later run.
            EXPECT_FALSE(other.terminalExclusive());
        }
    }
    // A second link on the same port is refused and sends nothing.
    SerialLinkState secondSerial{termiosSerialOpener()};
    test::ScriptedUi secondUi;
    State second{clock, ports, secondUi};
    second.portAddress = 3;
    second.serial = &secondSerial;
    enterProgramMode(second);
    EXPECT_EQ(
        secondUi.boxTexts(),
        std::vector<std::string>{"Fatal error:\n\nCould not open com port !!!\n\n" +
                                 programmer.slavePath() + " is in use by another program\n\n"});
    EXPECT_EQ(second.sessionFailed, 1);
    EXPECT_FALSE(serialPortOpen(second));
    EXPECT_TRUE(secondSerial.lastOpenFailure.inUse);
    EXPECT_EQ(secondSerial.lastOpenFailure.reason, "in use by another program");

    // The first link's operation goes on undisturbed and lets the port go.
    programmer.withProgrammer([](sim::SerialProgrammer& p) { p.chip().setProgramWord(0, 0x1ABC); });
    sendCommand(s, 4);
    EXPECT_EQ(readDataWord(s), 0x1ABC);
    leaveProgramMode(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    OtherProgram after(programmer.slavePath());
    ASSERT_TRUE(after.opened());
    EXPECT_TRUE(after.lock());
    EXPECT_FALSE(after.terminalExclusive());
}

TEST_F(SerialPtyTest, ASessionHoldsThePortFromItsFirstOperationToItsEnd) {
    auto session = std::make_shared<SerialPortHold>();
    SerialLinkState held{termiosSerialOpener(session), session};
    s.serial = &held;
    s.portAddress = 3;
    // A second program, with a session of its own.
    auto otherSession = std::make_shared<SerialPortHold>();
    SerialLinkState otherSerial{termiosSerialOpener(otherSession), otherSession};
    test::ScriptedUi otherUi;
    State other{clock, ports, otherUi};
    other.portAddress = 3;
    other.serial = &otherSerial;
    const std::string inUse = "Fatal error:\n\nCould not open com port !!!\n\n" +
                              programmer.slavePath() + " is in use by another program\n\n";

    // Between two operations the port is closed, and still the session's.
    readConfig(s);
    ASSERT_EQ(ui.boxTexts(), std::vector<std::string>{});
    EXPECT_FALSE(serialPortOpen(s));
    eraseChip(other);
    EXPECT_EQ(otherUi.boxTexts(), std::vector<std::string>{inUse});
    EXPECT_EQ(other.sessionFailed, 1);
    EXPECT_TRUE(otherSerial.lastOpenFailure.inUse);
    {
        OtherProgram plain(programmer.slavePath());
        ASSERT_TRUE(plain.opened());
        EXPECT_FALSE(plain.lock());
    }
    // The session's own next operation opens it again.
    readConfig(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(s.sessionFailed, 0);

    endSerialSession(s);
    otherUi.boxes.clear();
    other.sessionFailed = 0;
    readConfig(other);
    EXPECT_EQ(otherUi.boxTexts(), std::vector<std::string>{});
    EXPECT_EQ(other.sessionFailed, 0);
    // Now the first is refused until the second's session ends.
    readConfig(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{inUse});
    endSerialSession(other);
}

TEST_F(SerialPtyTest, APortLockedByAnotherProgramIsNotOpened) {
    OtherProgram other(programmer.slavePath());
    ASSERT_TRUE(other.opened());
    ASSERT_TRUE(other.lock());
    s.portAddress = 3;
    enterProgramMode(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{
                                 "Fatal error:\n\nCould not open com port !!!\n\n" +
                                 programmer.slavePath() + " is in use by another program\n\n"});
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_FALSE(serialPortOpen(s));
    EXPECT_EQ(serial.lastOpenFailure.device, programmer.slavePath());
    EXPECT_EQ(serial.lastOpenFailure.reason, "in use by another program");
    programmer.withProgrammer([](sim::SerialProgrammer& p) { EXPECT_EQ(p.framesReceived(), 0u); });

    // Once the other program lets go, the port is there.
    other.unlock();
    ui.boxes.clear();
    s.sessionFailed = 0;
    enterProgramMode(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{});
    EXPECT_TRUE(serialPortOpen(s));
    leaveProgramMode(s);
}

TEST_F(SerialPtyTest, AProgrammerThatGoesAwayEndsTheOperationAtOnce) {
    s.portAddress = 3;
    enterProgramMode(s);
    ASSERT_EQ(ui.boxTexts(), std::vector<std::string>{});
    // The programmer's end of the line closes, as when its cable is pulled.
    programmer.hangUp();
    const uint32_t start = clock.nowMs();
    sendCommand(s, 6);
    EXPECT_LT(clock.nowMs() - start, kReplyTimeoutMs);
    EXPECT_EQ(ui.boxTexts(),
              std::vector<std::string>{"Fatal error:\n\nTimeout at com port !!!\n\n"});
    EXPECT_EQ(s.linkTimeout, 1);
    EXPECT_EQ(s.sessionFailed, 1);
    EXPECT_FALSE(serialPortOpen(s));
    EXPECT_STREQ(s.statusText, "Communication error with programmer");
}

TEST(TermiosSerialDevice, AWaitOnALineThatHungUpEndsAtOnce) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    SerialOpenFailure failure;
    auto device = TermiosSerialDevice::open(slave, failure);
    ASSERT_TRUE(device) << failure.reason;
    ::close(master);

    // A clock whose sleeps pass at once but count: a wait that slept out its
    // time shows on it.
    test::SkippingClock clock;
    const uint32_t start = clock.nowMs();
    EXPECT_FALSE(device->readByte());
    EXPECT_FALSE(device->waitReadable(clock, start, 100000));
    EXPECT_TRUE(device->lineGone());
    EXPECT_LT(clock.nowMs() - start, 100000u);
    EXPECT_FALSE(device->readByte());
}

TEST(TermiosSerialDevice, AWaitOnASilentLineEndsOnAVirtualClockAsWell) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    SerialOpenFailure failure;
    auto device = TermiosSerialDevice::open(slave, failure);
    ASSERT_TRUE(device) << failure.reason;
    ASSERT_TRUE(device->setImmediateReads());
    ASSERT_TRUE(device->setLineParameters());

    // Nothing answers: the wait takes its time on the line, and a clock
    // that moves only by its sleeps shows it, so that a wait that counts on
    // it comes to its end.
    VirtualClock clock(5000 * 1000000ull);
    const uint32_t start = clock.nowMs() - 30;
    EXPECT_FALSE(device->waitReadable(clock, start, 80));
    EXPECT_EQ(clock.nowMs() - start, 80u);
    EXPECT_FALSE(device->lineGone());
    // A byte that is there ends the wait at once, with the clock where it was.
    const uint8_t byte = 0x55;
    ASSERT_EQ(::write(master, &byte, 1), 1);
    const uint32_t before = clock.nowMs();
    EXPECT_TRUE(device->waitReadable(clock, before, 2000));
    EXPECT_EQ(clock.nowMs(), before);
    EXPECT_EQ(device->readByte(), std::optional<uint8_t>(0x55));
    ::close(master);
}

// --- paths that are not devices -----------------------------------------------

class SerialPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/burnet-serial-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        s.portAddress = 3;
        s.serial = &serial;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string dir;
    VirtualClock clock;
    PortBank ports{test::noPrinterPort()};
    test::ScriptedUi ui;
    State s{clock, ports, ui};
    SerialLinkState serial{termiosSerialOpener()};
};

TEST_F(SerialPathTest, ADevicePathThatDoesNotExistIsNeverCreated) {
    for (const std::string& path : {dir + "/ttyS2", dir + "/missing/ttyUSB0"}) {
        SCOPED_TRACE(path);
        test::ScopedEnv env("BURNET_COM3", path);
        ui.boxes.clear();
        enterProgramMode(s);
        EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{kOpenBox});
        EXPECT_EQ(s.sessionFailed, 1);
        EXPECT_FALSE(serialPortOpen(s));
        EXPECT_EQ(serial.lastOpenFailure.device, path);
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), -1);
        EXPECT_EQ(errno, ENOENT);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(SerialPathTest, ARegularFileIsNotASerialPortAndKeepsItsBytes) {
    const std::string path = dir + "/notatty";
    { std::ofstream(path, std::ios::binary) << "keep me"; }
    test::ScopedEnv env("BURNET_COM3", path);
    enterProgramMode(s);
    EXPECT_EQ(ui.boxTexts(), std::vector<std::string>{kOpenBox});
    EXPECT_FALSE(serialPortOpen(s));
    std::ifstream in(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep me");
}

TEST(SerialDeviceMapping, Com3IsTtyS2UnlessMapped) {
    struct Case {
        const char* name;
        const char* mapping;
        const char* path;
    };
    const Case cases[] = {
        {"COM3", "", "/dev/ttyS2"},
        {"COM1", "", "/dev/ttyS0"},
        {"COM3", "/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"COM3", "/dev/pts/7", "/dev/pts/7"},
        {"LPT1", "", ""},
        {"COM", "", ""},
        {"COM0", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serialDevicePath(c.name, c.mapping), c.path) << c.name << " " << c.mapping;
    }
    EXPECT_EQ(serialMappingVariable("COM3"), "BURNET_COM3");
    EXPECT_EQ(serialMappingVariable("LPT1"), "");
    for (const char* sim : {"sim", "sim:chip.b84", "sim,16F83", "sim:chip.b84,16C84"}) {
        EXPECT_TRUE(isSimSerialMapping(sim)) << sim;
    }
    for (const char* device : {"", "simulator", "/dev/sim", "/dev/ttyS2"}) {
        EXPECT_FALSE(isSimSerialMapping(device)) << device;
    }
}

}  // namespace
}  // namespace burnet
