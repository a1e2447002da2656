// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/BoardCommands.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <vector>

#include "app/cli/CommandContext.h"
#include "link/BoardLines.h"
#include "platform/Clock.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/StopSignals.h"
#include "platform/TermiosSerialDevice.h"

extern char** environ;

namespace burnet::cli {

namespace {

// How long board info waits for the board: a reset by the opening and the
// slowest bootloader (the old Nano's) included.
constexpr uint32_t kAskBoardMs = 4000;
// After a flash the old Nano's bootloader waits some seconds more before it
// starts the firmware.
constexpr uint32_t kAskBoardAfterFlashMs = 10000;
constexpr uint32_t kAskAgainMs = 1000;

// How long avrdude may take: to find a bootloader, and to flash through it.
constexpr uint32_t kProbeLimitMs = 15000;
constexpr uint32_t kFlashLimitMs = 120000;
// The tail of its output that is kept, for the person to read on a failure.
constexpr size_t kOutputKept = 64 * 1024;
// After SIGTERM, how long the child has before SIGKILL.
constexpr uint32_t kTermGraceMs = 1000;

struct Outcome {
    int status = -1;        // the exit status; -1 when the program could not run
    bool cutShort = false;  // killed at its time limit or on a stop signal
    std::string output;
};

void keepTail(std::string& output) {
    if (output.size() > kOutputKept) {
        output.erase(0, output.size() - kOutputKept);
    }
}

// Ends the child: SIGTERM, then SIGKILL if it has not gone within the grace.
int endChild(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status = 0;
    for (uint32_t waited = 0; waited < kTermGraceMs; waited += 10) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            return status;
        }
        ::usleep(10000);
    }
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Runs a program with the arguments given (no shell), its output taken (the
// last kOutputKept bytes of it); killed when it runs past limitMs or a stop
// signal comes.
Outcome runProgram(const std::vector<std::string>& args, uint32_t limitMs) {
    Outcome outcome;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        outcome.output = "cannot make a pipe";
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        outcome.output = args[0] + " cannot be run (install the Debian package avrdude)";
        return outcome;
    }
    SteadyClock clock;
    const uint32_t start = clock.nowMs();
    char buffer[4096];
    for (;;) {
        if (stopSignal() != 0 || clock.nowMs() - start >= limitMs) {
            outcome.cutShort = true;
            break;
        }
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            outcome.output.append(buffer, static_cast<size_t>(n));
            keepTail(outcome.output);
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeFds[0]);
    int status = 0;
    if (outcome.cutShort) {
        status = endChild(pid);
    } else {
        // Its output has ended; the child itself is given the rest of the time.
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                break;
            }
            if (done < 0 && errno != EINTR) {
                break;
            }
            if (stopSignal() != 0 || clock.nowMs() - start >= limitMs) {
                outcome.cutShort = true;
                status = endChild(pid);
                break;
            }
            ::usleep(10000);
        }
    }
    outcome.status = !outcome.cutShort && WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return outcome;
}

// What a cut-short run says of itself.
std::string cutShortText(const std::string& what, uint32_t limitMs) {
    if (stopSignal() != 0) {
        return what + " was stopped by a signal";
    }
    return what + " did not finish within " + std::to_string(limitMs / 1000) + " s and was ended";
}

std::vector<std::string> avrdude(const std::string& device, unsigned baud) {
    return {"avrdude", "-c", "arduino",           "-p", "atmega328p", "-P",
            device,    "-b", std::to_string(baud)};
}

// The device board works on: the one named, or the one COM3 maps to.
std::string boardDevice(const CommandContext& c) {
    if (c.o.files.size() > 1 && !c.o.files[1].empty()) {
        return c.o.files[1];
    }
    return serialDevicePath(kProgrammerSerialPort, serialMapping(kProgrammerSerialPort));
}

std::string identityText(const BoardIdentity& board) {
    return "firmware " + board.firmwareVersion + " (" + board.name + ", protocol " +
           std::to_string(board.protocolVersion) + ")";
}

int infoOn(CommandContext& c, const std::string& device, bool afterFlash) {
    SerialOpenFailure failure;
    std::unique_ptr<TermiosSerialDevice> port = TermiosSerialDevice::open(device, failure);
    if (!port) {
        return c.failed("cannot open " + device + ": " + failure.reason);
    }
    if (!port->setImmediateReads() || !port->setLineParameters()) {
        return c.failed("cannot set up " + device);
    }
    SteadyClock clock;
    const std::optional<BoardIdentity> board =
        askBoard(*port, clock, afterFlash ? kAskBoardAfterFlashMs : kAskBoardMs);
    if (!board) {
        return c.failed("no programmer board answered on " + device +
                        (afterFlash ? std::string(" after the flash")
                                    : std::string(": is the firmware on it? (burnet-cli board "
                                                  "flash " +
                                                  device + ")")));
    }
    std::string line = device + ": " + identityText(*board);
    const std::string installed = installedFirmwareVersion();
    if (afterFlash && board->firmwareVersion != installed) {
        return c.failed("avrdude ended without a fault, but the board on " + device + " reports " +
                        identityText(*board) + ", not the installed firmware " + installed +
                        ": nothing new was flashed");
    }
    if (afterFlash) {
        std::fprintf(c.io.err, "burnet-cli: flashed %s into the board on %s\n",
                     installedFirmwareHex().c_str(), device.c_str());
    }
    if (versionOlder(board->firmwareVersion, installed)) {
        line += "; older than the installed firmware " + installed + ": burnet-cli board flash " +
                device;
    } else if (board->firmwareVersion == installed) {
        line += "; the installed firmware is the same";
    } else {
        line += "; newer than the installed firmware " + installed;
    }
    std::fprintf(c.io.out, "%s\n", line.c_str());
    std::fflush(c.io.out);
    return kExitDone;
}

int flashOn(CommandContext& c, const std::string& device) {
    const std::string hex = installedFirmwareHex();
    if (::access(hex.c_str(), R_OK) != 0) {
        return c.failed("the firmware " + hex + " is not there");
    }
    std::string tried;
    for (const BootloaderKind& kind : kBootloaderKinds) {
        std::vector<std::string> probe = avrdude(device, kind.baud);
        // The signature only, nothing written; one try at this rate.
        probe.insert(probe.end(), {"-n", "-x", "attempts=1"});
        const Outcome found = runProgram(probe, kProbeLimitMs);
        if (found.status < 0) {
            return c.failed(found.output);
        }
        if (found.cutShort && stopSignal() != 0) {
            return c.failed(cutShortText("looking for the bootloader", kProbeLimitMs) +
                            "; nothing was flashed");
        }
        if (found.status != 0) {
            tried += (tried.empty() ? "" : ", ") + std::to_string(kind.baud);
            continue;
        }
        std::fprintf(c.io.err, "burnet-cli: found an %s bootloader at %u baud on %s\n", kind.board,
                     kind.baud, device.c_str());
        std::vector<std::string> flash = avrdude(device, kind.baud);
        flash.push_back("-U");
        flash.push_back("flash:w:" + hex + ":i");
        const Outcome flashed = runProgram(flash, kFlashLimitMs);
        if (flashed.cutShort) {
            std::fputs(flashed.output.c_str(), c.io.err);
            return c.failed(cutShortText("avrdude", kFlashLimitMs) + "; the board on " + device +
                            " may hold a part of the firmware: flash it again");
        }
        if (flashed.status != 0) {
            std::fputs(flashed.output.c_str(), c.io.err);
            return c.failed("avrdude could not flash " + device);
        }
        // Only the board can say that the firmware is on it.
        return infoOn(c, device, true);
    }
    return c.failed("no bootloader answered on " + device + " (tried " + tried +
                    " baud): is it an Arduino Uno or Nano, and is it plugged in?");
}

}  // namespace

std::string installedFirmwareHex() {
    const std::string installed = BURNET_INSTALLED_FIRMWARE_HEX;
    if (::access(installed.c_str(), R_OK) == 0) {
        return installed;
    }
    return BURNET_BUILT_FIRMWARE_HEX;
}

const char* installedFirmwareVersion() {
    return BURNET_BOARD_FIRMWARE_VERSION;
}

bool versionOlder(const std::string& a, const std::string& b) {
    std::istringstream left(a);
    std::istringstream right(b);
    for (;;) {
        unsigned x = 0;
        unsigned y = 0;
        const bool moreLeft = static_cast<bool>(left >> x);
        const bool moreRight = static_cast<bool>(right >> y);
        if (!moreLeft && !moreRight) {
            return false;
        }
        if (x != y) {
            return x < y;
        }
        left.ignore(1, '.');
        right.ignore(1, '.');
    }
}

std::optional<BoardIdentity> askBoard(SerialDevice& port, Clock& clock, uint32_t limitMs,
                                      bool* announced) {
    while (port.readByte()) {
    }
    // Asked in the frame of protocol 1 and in the checked one: each board
    // refuses the frame of the other protocol and answers its own.
    std::vector<uint8_t> ask = {static_cast<uint8_t>(kBoardLead),
                                static_cast<uint8_t>(kBoardIdentify), '\r'};
    const std::vector<uint8_t> checked = checkedFrame(kBoardIdentify, {}, 0);
    ask.insert(ask.end(), checked.begin(), checked.end());
    if (!port.write(ask.data(), ask.size())) {
        return std::nullopt;
    }
    BoardLines lines;
    bool replyStarts = true;
    const uint32_t start = clock.nowMs();
    uint32_t askedAt = start;
    while (clock.nowMs() - start < limitMs) {
        const std::optional<uint8_t> byte = port.readByte();
        if (!byte) {
            if (port.lineGone()) {
                return std::nullopt;
            }
            // A board still in its bootloader lost the question: ask again.
            if (clock.nowMs() - askedAt >= kAskAgainMs) {
                askedAt = clock.nowMs();
                if (!port.write(ask.data(), ask.size())) {
                    return std::nullopt;
                }
            }
            const uint32_t waitFrom = askedAt;
            [[maybe_unused]] const bool readable = port.waitReadable(clock, waitFrom, kAskAgainMs);
            continue;
        }
        const bool complete = takeBoardLineByte(lines, *byte, replyStarts);
        replyStarts = *byte == '\r';
        if (complete) {
            if (std::optional<BoardIdentity> board = identityInLine(lines.last)) {
                if (announced) {
                    *announced = lines.last[1] == kBoardAnnounce;
                }
                return board;
            }
        }
    }
    return std::nullopt;
}

int runBoardCommand(CommandContext& c) {
    const std::string action = c.o.files.empty() ? std::string() : c.o.files[0];
    const std::string device = boardDevice(c);
    if (action == "flash") {
        return flashOn(c, device);
    }
    if (action == "info") {
        return infoOn(c, device, false);
    }
    return c.usage("board takes flash or info, not \"" + action + "\"");
}

}  // namespace burnet::cli
