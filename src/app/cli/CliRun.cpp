// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CliRun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/cli/CliCommands.h"
#include "app/cli/CommandContext.h"
#include "app/cli/TerminalUi.h"
#include "app/cli/VcdTrace.h"
#include "app/programmer/Programmer.h"
#include "chip/ErasedImage.h"
#include "files/ImageFile.h"
#include "files/WholeFiles.h"
#include "link/SlowReplyNotice.h"
#include "platform/Clock.h"
#include "platform/SerialDeviceMapping.h"
#include "sim/SimPort.h"

extern char** environ;

namespace burnet::cli {

namespace {

constexpr size_t kWiringBytes = sizeof(WiringSetup);

// The device a serial choice opens, as the user knows it.
std::string serialDeviceName(const PortChoice& choice) {
    if (choice.kind != PortKind::SerialCom3) {
        return choice.path;
    }
    const std::string path =
        serialDevicePath(kProgrammerSerialPort, serialMapping(kProgrammerSerialPort));
    return "com3" + (path.empty() ? std::string() : " (" + path + ")");
}

// The programmer one chip conversation needs, and where its trace starts.
class ChipRig {
public:
    ChipRig(const CliOptions& o, const PortChoice& choice, const CliIo& io, TerminalUi& ui) {
        ProgrammerSettings settings;
        settings.ui = &ui;
        settings.time = o.realTime ? ProgrammerTime::Real : ProgrammerTime::VirtualWhenEmulated;
        settings.lookup = io.lookup;
        settings.simDevice = o.device;
        settings.openEmulatedOnce = true;
        settings.onEmulatedOpen = [this, tracing = !o.traceFile.empty()](sim::SimPort& sim) {
            sim.chip().setLineLogging(tracing);
            traceStart_ = TraceStart{programmer_->clock().nowNs(), false, sim.chip().dataLine(),
                                     sim.chip().mclr() == sim::MclrLevel::Vpp};
        };
        programmer_ = openProgrammer(choice, std::move(settings));
        State& s = programmer_->state();
        s.options = Options{};
        s.options.autoChipErase = o.noErase ? 0 : 1;
        s.options.confirmWriting = 1;
        // Nobody is asked about a chip that answers as another: --force decides.
        s.otherChip = o.force ? OtherChipPolicy::Proceed : OtherChipPolicy::Refuse;
        SerialLinkState* serial = programmer_->serial();
        const bool serialChoice =
            choice.kind == PortKind::SerialCom3 || choice.kind == PortKind::SerialDevice;
        if (serial != nullptr && serialChoice && io.errIsTerminal) {
            serial->opener =
                withSlowReplyNotice(std::move(serial->opener), serialDeviceName(choice),
                                    [&ui](const std::string& text) { ui.note(text); });
        }
    }

    State& state() { return programmer_->state(); }
    sim::SimPort* simPort() const { return programmer_->simPort(); }
    const TraceStart& traceStart() const { return traceStart_; }
    const SerialLinkState* serial() const { return programmer_->serial(); }

private:
    std::unique_ptr<Programmer> programmer_;
    TraceStart traceStart_;
};

// Whether two paths name one file: the same file when both exist, else the
// same path once made absolute.
bool sameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        return false;
    }
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    std::error_code ignored;
    return std::filesystem::absolute(a, ignored).lexically_normal() ==
           std::filesystem::absolute(b, ignored).lexically_normal();
}

class Runner final : public CommandContext {
public:
    Runner(const CliOptions& o, const CliIo& io) : CommandContext(o, io) {}

    int run() {
        if (!parsePortChoice(o.port, o.device, choice_, problem)) {
            return usage(problem);
        }
        const CliCommand* command = findCliCommand(o.command);
        if (command == nullptr) {
            return usage("unknown command " + o.command);
        }
        if (const int code = checkOptions(*command); code != kExitDone) {
            return code;
        }
        int result = command->run(*this);
        if (rig_) {
            result = finishRig(result);
        }
        return result;
    }

    State& chip() override {
        if (!rig_) {
            rig_ = std::make_unique<ChipRig>(o, choice_, io, ui);
            State& s = rig_->state();
            s.wiring = wiring_;
            s.imageLayout = deviceRow(s.devices, o.device).layout;
            fillAsErasedChip(s.image, s.imageLayout);
        }
        return rig_->state();
    }

private:
    static size_t filesWanted(const CliCommand& command, const CliOptions& o) {
        switch (command.files) {
            case FileArgs::None: return 0;
            case FileArgs::One: return 1;
            case FileArgs::Optional: return o.files.size();
            case FileArgs::InOut: return 2;
        }
        return 0;
    }

    int checkOptions(const CliCommand& command) {
        const std::string& c = o.command;
        const size_t wanted = filesWanted(command, o);
        if (o.files.size() != wanted) {
            return usage(c + " takes " + std::to_string(wanted) + " file name(s)");
        }
        for (const std::string& file : o.files) {
            if (file.empty()) {
                return usage(c + ": the file name is empty");
            }
        }
        if (o.rawImage && (c == "read" || c == "convert") && isHexPath(o.files.back())) {
            return usage("--format raw-image writes a binary image, but " + o.files.back() +
                         " names a HEX file");
        }
        if (!o.traceFile.empty()) {
            if (!touchesChip(command, o)) {
                return usage("--trace: " + c + " does no chip work to trace");
            }
            if (!isEmulatedPrinterPort(choice_, io.lookup)) {
                return usage(
                    "--trace needs the emulated printer-port adapter (--port sim, or a "
                    "port mapped to sim)");
            }
        }
        if (c == "config") {
            if (!o.fuseSettings.empty() &&
                !parseFuseSettings(o.fuseSettings, fuses, problem, o.device)) {
                return usage(problem);
            }
            if (!o.fuseSettings.empty() && o.files.empty() && !o.toChip) {
                return usage("config --set changes a FILE, or the chip with --to-chip");
            }
        }
        if (command.printerPortOnly &&
            (choice_.kind == PortKind::SerialCom3 || choice_.kind == PortKind::SerialDevice)) {
            return usage(c +
                         " works on the printer-port adapter only (--port lpt1, lpt2, lpt3, "
                         "0x378, /dev/parportN or sim)");
        }
        if (command.needsTerminal && !io.inIsTerminal) {
            return usage(c + " asks about the adapter as it goes: run it on a terminal");
        }
        if (!o.wiringFile.empty()) {
            std::string bytes;
            if (!readSmallFile(o.wiringFile, kWiringBytes, bytes, problem)) {
                return failed(problem);
            }
            if (bytes.size() != kWiringBytes) {
                return failed(o.wiringFile + " is not a wiring file: it must hold exactly " +
                              std::to_string(kWiringBytes) + " bytes");
            }
            std::memcpy(&wiring_, bytes.data(), kWiringBytes);
        }
        if (c == "read" && sameFile(o.files[0], emulatedChipFile(choice_, io.lookup))) {
            return usage(o.files[0] +
                         " is the file the emulated chip is kept in; read the chip into "
                         "another file");
        }
        // A trace that could not be written is found before any chip work.
        if (!o.traceFile.empty() && !canWriteFileAt(o.traceFile, problem)) {
            return failed("--trace: " + problem);
        }
        return kExitDone;
    }

    // After the command: the trace, and a chip file that could not be kept.
    int finishRig(int result) {
        if (const SerialLinkState* serial = rig_->serial()) {
            if (result != kExitDone && !serial->lastOpenFailure.reason.empty()) {
                const SerialOpenFailure& f = serial->lastOpenFailure;
                ui.error("serial port " + (f.device.empty() ? std::string("com3") : f.device) +
                         ": " + f.reason);
            }
        }
        sim::SimPort* sim = rig_->simPort();
        // Said in the failed operation's box already; here only when no
        // operation failed for it.
        if (sim && !sim->lastSaveError().empty() && result == kExitDone) {
            result = failed("the emulated chip's memory was not saved: " + sim->lastSaveError());
        }
        if (!o.traceFile.empty()) {
            if (!sim) {
                return failed("--trace: the emulated adapter was never opened; " + o.traceFile +
                              " not written");
            }
            const auto& log = sim->chip().lineLog();
            if (log.size() >= sim::kLineLogLimit) {
                ui.note("the trace keeps only the newest " + std::to_string(log.size()) +
                        " line changes");
            }
            if (!replaceWholeFile(o.traceFile, vcdText(log, rig_->traceStart()), problem)) {
                return failed(problem);
            }
        }
        return result;
    }

    PortChoice choice_;
    WiringSetup wiring_;
    std::unique_ptr<ChipRig> rig_;
};

}  // namespace

CliIo processIo() {
    CliIo io;
    io.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
    io.errIsTerminal = ::isatty(STDERR_FILENO) == 1;
    io.lookup = [](const std::string& name) -> std::optional<std::string> {
        const char* value = std::getenv(name.c_str());
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    io.environment = environ;
    return io;
}

int runCli(const CliOptions& options, const CliIo& io) {
    Runner runner(options, io);
    return runner.run();
}

}  // namespace burnet::cli
