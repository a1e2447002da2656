// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CliRun.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/CliCommands.h"
#include "app/cli/CommandContext.h"
#include "app/cli/EnhancedCommands.h"
#include "app/cli/TerminalUi.h"
#include "app/cli/VcdTrace.h"
#include "app/programmer/Programmer.h"
#include "chip/CalibrationLog.h"
#include "chip/ErasedImage.h"
#include "chip/chipfile/LoadedChips.h"
#include "files/ImageFile.h"
#include "files/WholeFiles.h"
#include "link/SlowReplyNotice.h"
#include "platform/Clock.h"
#include "platform/ResolvedPath.h"
#include "platform/SerialDeviceMapping.h"
#include "platform/StopSignals.h"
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
        settings.onEmulatedOpen = [this, tracing = !o.traceFile.empty(),
                                   vpp = o.adapterVppMv](sim::SimPort& sim) {
            sim.chip().setLineLogging(tracing);
            sim.chip().setVppMv(vpp);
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
        s.writeStopsAfterFailedErase = true;
        s.calibrationChoice.overwrite = o.overwriteCalibration;
        s.calibrationChoice.osccal = o.osccal;
        s.calibrationChoice.logPath = calibrationLogPath();
        s.calibrationChoice.port = o.port;
        s.lowVoltage = o.lowVoltage;
        s.printerPortVppMv = o.adapterVppMv;
        SerialLinkState* serial = programmer_->serial();
        if (serial != nullptr) {
            serial->boardFramesAllowed = !o.plainFrames;
            // A board left at its fast rate or busy by a killed run answers
            // a "6P" sent again.
            serial->resendEntry = !o.plainFrames;
            serial->note = [&ui](const std::string& text) { ui.note(text); };
        }
        const bool serialChoice =
            choice.kind == PortKind::SerialCom3 || choice.kind == PortKind::SerialDevice;
        if (serial != nullptr && serialChoice && io.errIsTerminal) {
            serial->opener =
                withSlowReplyNotice(std::move(serial->opener), serialDeviceName(choice),
                                    [&ui](const std::string& text) {
                                        ui.note(text);
                                        if (noticeOfEnteringProgramMode(text)) {
                                            ui.note(kResetByOpeningHint);
                                        }
                                    });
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

constexpr int kExitSignalBase = 128;

std::string sigabbrevOf(int signal) {
    const char* name = sigabbrev_np(signal);
    return name ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// A file the command writes, and the files it must never take the place of.
struct OutputFile {
    std::string path;
    std::string what;    // how the refusal names it: "--trace: " or ""
    std::string advice;  // what to do instead
};

// Why an output may not be written where it resolves to; empty when it may.
std::string clobberedBy(const OutputFile& out, const std::string& chipFile,
                        const std::vector<std::string>& inputs,
                        const std::vector<OutputFile>& earlier) {
    if (!chipFile.empty() && sameResolvedFile(out.path, chipFile)) {
        return out.what + out.path + " is the file the emulated chip is kept in; " + out.advice;
    }
    if (!chipFile.empty() && sameResolvedFile(out.path, resolvedPath(chipFile) + ".lock")) {
        return out.what + out.path + " is the emulated chip's lock; " + out.advice;
    }
    for (const std::string& in : inputs) {
        if (sameResolvedFile(out.path, in)) {
            return out.what + out.path + " is a file the command reads (" + in + "); " + out.advice;
        }
    }
    for (const OutputFile& other : earlier) {
        if (sameResolvedFile(out.path, other.path)) {
            return out.what + out.path + " is written by the command already (" + other.what +
                   other.path + "); " + out.advice;
        }
    }
    return {};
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
        if (const int signal = stopSignal(); signal != 0) {
            rig_.reset();  // the port closed and let go before the program ends
            ui.error("stopped by " + sigabbrevOf(signal) +
                     (command->needsTerminal
                          ? "; the adapter's lines were left idle"
                          : "; the chip left programming mode where the signal found it"));
            return kExitSignalBase + signal;
        }
        return result;
    }

    State& chip() override {
        if (!rig_) {
            rig_ = std::make_unique<ChipRig>(o, choice_, io, ui);
            State& s = rig_->state();
            s.wiring = wiring_;
            s.imageLayout = deviceRow(s.devices, o.device).layout;
            fillAsErasedChip(s.image, s.imageLayout, deviceRow(s.devices, o.device).configWords);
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
            case FileArgs::Action: return o.files.size();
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
        if (const std::string why = checkOutputs(command); !why.empty()) {
            return usage(why);
        }
        // A trace that could not be written is found before any chip work.
        if (!o.traceFile.empty() && !canWriteFileAt(o.traceFile, problem)) {
            return failed("--trace: " + problem);
        }
        return kExitDone;
    }

    // Every file the command writes against the files it reads, the chip's
    // file and its lock, each by the file its name resolves to.
    std::string checkOutputs(const CliCommand& command) const {
        std::vector<std::string> inputs;
        std::vector<OutputFile> outputs;
        const std::string& c = o.command;
        if (c == "read") {
            outputs.push_back({o.files[0], "", "read the chip into another file"});
        } else if (command.files == FileArgs::InOut) {
            inputs.push_back(o.files[0]);
            outputs.push_back({o.files[1], "", "write it into another file"});
        } else {
            inputs.insert(inputs.end(), o.files.begin(), o.files.end());
        }
        if (!o.wiringFile.empty()) {
            inputs.push_back(o.wiringFile);
        }
        if (!o.traceFile.empty()) {
            outputs.push_back({o.traceFile, "--trace: ", "trace into another file"});
        }
        const std::string chipFile = emulatedChipFile(choice_, io.lookup);
        std::vector<OutputFile> earlier;
        for (const OutputFile& out : outputs) {
            if (std::string why = clobberedBy(out, chipFile, inputs, earlier); !why.empty()) {
                return why;
            }
            earlier.push_back(out);
        }
        return {};
    }

    // After the command: the trace, and a chip file that could not be kept.
    int finishRig(int result) {
        if (const SerialLinkState* serial = rig_->serial()) {
            if (serial->framesRetried > 0) {
                ui.note("the line to the programmer board lost or garbled frames: " +
                        std::to_string(serial->framesRetried) +
                        (serial->framesRetried == 1 ? " frame was" : " frames were") +
                        " sent again; check the USB cable and its port");
            }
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
    // A chip file that could not be read costs its own chips only; chips
    // lists and checks them itself.
    if (options.command != "chips") {
        for (const std::string& line : chipFileFaultLines(loadedChips())) {
            std::fprintf(io.err, "burnet-cli: %s\n", line.c_str());
        }
    }
    if (runsEnhanced(options)) {
        return runEnhancedCli(options, io);
    }
    Runner runner(options, io);
    return runner.run();
}

}  // namespace burnet::cli
