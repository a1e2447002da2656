// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/EnhancedCommands.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cli/ConfigText.h"
#include "app/cli/TerminalUi.h"
#include "app/cli/VcdTrace.h"
#include "app/programmer/Programmer.h"
#include "chip/HexText.h"
#include "chip/Questions.h"
#include "chip/families/EnhancedFastWrite.h"
#include "chip/families/EnhancedMidrange.h"
#include "files/EnhancedHex.h"
#include "files/WholeFiles.h"
#include "sim/families/EnhancedChip.h"
#include "sim/families/EnhancedChipText.h"

namespace burnet::cli {

namespace {

constexpr size_t kChipFileLimit = 1 << 20;
constexpr size_t kViolationsShown = 5;

// "sim[:FILE][,CHIP]" as the option gives it.
struct SimWanted {
    bool emulated = false;
    std::string file;
    std::string chip;
};

bool parseSim(const std::string& port, SimWanted& out) {
    if (port != "sim" && port.rfind("sim:", 0) != 0 && port.rfind("sim,", 0) != 0) {
        return false;
    }
    out.emulated = true;
    std::string rest = port.substr(3);
    const size_t comma = rest.rfind(',');
    if (comma != std::string::npos) {
        out.chip = rest.substr(comma + 1);
        rest = rest.substr(0, comma);
    }
    if (!rest.empty()) {
        out.file = rest.substr(1);
    }
    return true;
}

class EnhancedRun {
public:
    EnhancedRun(const CliOptions& o, const CliIo& io, const EnhancedChip& chip)
        : o_(o),
          io_(io),
          chip_(chip),
          ui_(TerminalStreams{io.in, io.err, io.inIsTerminal, io.errIsTerminal}, o.quiet, o.yes) {}

    int run() {
        const std::string& c = o_.command;
        if (c != "write" && c != "verify" && c != "read" && c != "erase" && c != "dump" &&
            c != "config") {
            return usage(c + " is not yet served for the " + chip_.name +
                         ": write, verify, read, erase, dump and config are");
        }
        if (c == "config" && !o_.fuseSettings.empty()) {
            return usage(std::string("config --set works on a FILE for the ") + chip_.name +
                         ": set the fields in the file, then write it");
        }
        if (c == "write" || c == "erase") {
            const char* question = c == "write" ? kWriteQuestion : kEraseQuestion;
            if (ui_.messageBox(question, kRequestTitle, BoxStyle::OkCancelQuestion, true) !=
                BoxAnswer::Ok) {
                return ui_.refusedQuestion()
                           ? usage(c +
                                   " asks before it changes the chip: give --yes, or run it "
                                   "on a terminal")
                           : failed(c + " cancelled; the chip was not touched");
            }
        }
        if (!openPort()) {
            return kExitUsage;
        }
        int result = kExitFailed;
        if (c == "write" || c == "verify") {
            result = writeOrVerify(c == "write");
        } else if (c == "read") {
            result = read();
        } else if (c == "erase") {
            result = eraseEnhanced(state(), chip_, entry()) ? done("Chip erased.") : kExitFailed;
        } else if (c == "config") {
            result = config();
        } else {
            result = dump();
        }
        return finish(result);
    }

private:
    State& state() { return programmer_->state(); }

    MclrWaits entry() const {
        return o_.fast ? enhancedFastEntry(o_.lowVoltage) : enhancedEntry(o_.lowVoltage);
    }

    int usage(const std::string& text) {
        std::fprintf(io_.err, "burnet-cli: %s\n", text.c_str());
        return kExitUsage;
    }
    int failed(const std::string& text) {
        std::fprintf(io_.err, "burnet-cli: %s\n", text.c_str());
        return kExitFailed;
    }
    int done(const std::string& text) {
        if (!o_.quiet) {
            std::fprintf(io_.err, "%s\n", text.c_str());
        }
        return kExitDone;
    }

    bool openPort() {
        SimWanted sim;
        ProgrammerSettings settings;
        settings.ui = &ui_;
        settings.time = o_.realTime ? ProgrammerTime::Real : ProgrammerTime::VirtualWhenEmulated;
        settings.lookup = io_.lookup;
        PortChoice choice;
        std::string problem;
        if (parseSim(o_.port, sim)) {
            const EnhancedChip* inSocket = sim.chip.empty() ? &chip_ : findEnhancedChip(sim.chip);
            if (inSocket == nullptr) {
                usage("--port " + o_.port + ": " + sim.chip +
                      " is not an enhanced mid-range chip the emulator knows");
                return false;
            }
            emulated_ = std::make_unique<sim::EmulatedChip>(*inSocket);
            emulated_->setLineLogging(!o_.traceFile.empty());
            emulated_->setVppMv(o_.adapterVppMv);
            chipFile_ = sim.file;
            if (!chipFile_.empty() && !loadChipFile()) {
                return false;
            }
            choice.kind = PortKind::Sim;
            choice.portAddress = 0x378;
            choice.simMapping = "sim";
            settings.chip = emulated_.get();
            settings.time = o_.realTime ? ProgrammerTime::Real : ProgrammerTime::Virtual;
        } else if (!parsePortChoice(o_.port, o_.device, choice, problem)) {
            usage(problem);
            return false;
        }
        programmer_ = openProgrammer(choice, std::move(settings));
        state().lowVoltage = o_.lowVoltage;
        state().printerPortVppMv = o_.adapterVppMv;
        return true;
    }

    bool loadChipFile() {
        std::string text;
        std::string problem;
        if (!readSmallFile(chipFile_, kChipFileLimit, text, problem)) {
            return true;  // no file yet: a chip as it leaves the factory
        }
        if (!sim::loadEnhancedChipText(text, *emulated_->enhanced(), problem)) {
            usage("--port " + o_.port + ": " + chipFile_ + " cannot be used: " + problem);
            return false;
        }
        return true;
    }

    int finish(int result) {
        // The emulated chip is as strict as the document: what it saw that
        // a real chip would not take fails the command.
        if (emulated_ && !emulated_->violations().empty()) {
            const auto& seen = emulated_->violations();
            for (size_t i = 0; i < seen.size() && i < kViolationsShown; ++i) {
                std::fprintf(io_.err, "burnet-cli: the emulated chip saw at %llu ns: %s\n",
                             static_cast<unsigned long long>(seen[i].ns), seen[i].what.c_str());
            }
            result = kExitFailed;
        }
        if (emulated_ && !chipFile_.empty()) {
            std::string problem;
            if (!replaceWholeFile(chipFile_, sim::enhancedChipText(*emulated_->enhanced()),
                                  problem)) {
                return failed("the emulated chip's memory was not saved: " + problem);
            }
        }
        if (!o_.traceFile.empty()) {
            if (!emulated_) {
                return failed("--trace needs the emulated adapter (--port sim)");
            }
            // The trace's three lines: the key's programming mode is MCLR low.
            std::vector<sim::LineChange> lines;
            for (const sim::LineChange& change : emulated_->lineLog()) {
                if (change.line != 'L') {
                    lines.push_back(change);
                }
            }
            std::string problem;
            if (!replaceWholeFile(o_.traceFile, vcdText(lines, TraceStart{}), problem)) {
                return failed(problem);
            }
        }
        return result;
    }

    bool loadFile(const std::string& path, EnhancedImage& image) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            failed(path + ": cannot be opened");
            return false;
        }
        std::string error;
        const bool read = readEnhancedHex(file, chip_, image, error);
        std::fclose(file);
        if (!read) {
            failed(path + ": " + error);
        }
        return read;
    }

    int writeOrVerify(bool write) {
        EnhancedImage image = erasedEnhancedImage(chip_);
        if (!loadFile(o_.files.at(0), image)) {
            return kExitFailed;
        }
        if (write && o_.lowVoltage && (image.config2 & kEnhancedLvpBit) == 0) {
            // DS41390C Register 3-3, note 1: the chip keeps LVP set when
            // entered by the key.
            return usage(o_.files.at(0) +
                         " clears the LVP bit, which the chip takes only at 9 V: write it "
                         "without --lvp, through the programmer board");
        }
        EnhancedIdentity id;
        if (!readEnhancedIdentity(state(), entry(), id)) {
            return kExitFailed;
        }
        note(enhancedCalibrationText(id));
        if (write) {
            const bool written = o_.fast ? fastWriteEnhanced(state(), chip_, image, entry())
                                         : writeEnhanced(state(), chip_, image, entry());
            if (!written) {
                return kExitFailed;
            }
            return done(
                "Write complete: program, user IDs, data and both configuration words "
                "verified; the calibration words are as they were.");
        }
        EnhancedImage chip;
        if (!readEnhanced(state(), chip_, chip, entry())) {
            return kExitFailed;
        }
        for (uint32_t a = 0; a < chip.program.size(); ++a) {
            if (chip.program[a] != image.program[a]) {
                return failed("program word " + hex4(a) + " differs: the file has " +
                              hex4(image.program[a]) + ", the chip " + hex4(chip.program[a]));
            }
        }
        for (uint32_t c = 0; c < chip.data.size(); ++c) {
            if (chip.data[c] != image.data[c]) {
                return failed("data cell " + hex4(c) + " differs");
            }
        }
        if (chip.config1 != image.config1 ||
            (chip.config2 & chip_.config2Mask.value) != (image.config2 & chip_.config2Mask.value) ||
            chip.ids != image.ids) {
            return failed("the configuration memory differs");
        }
        return done("The chip holds the file.");
    }

    int read() {
        EnhancedImage image;
        if (!readEnhanced(state(), chip_, image, entry())) {
            return kExitFailed;
        }
        std::FILE* file = std::fopen(o_.files.at(0).c_str(), "wb");
        if (file == nullptr) {
            return failed(o_.files.at(0) + ": cannot be written");
        }
        const bool written = writeEnhancedHex(file, chip_, image);
        if (std::fclose(file) != 0 || !written) {
            return failed(o_.files.at(0) + ": cannot be written");
        }
        return done("Read complete.");
    }

    // Both configuration words as the chip holds them, each with its fields.
    int config() {
        EnhancedIdentity id;
        EnhancedImage image;
        if (!readEnhancedIdentity(state(), entry(), id) ||
            !readEnhanced(state(), chip_, image, entry())) {
            return kExitFailed;
        }
        const DeviceEntry& row = deviceRow(builtInDevices(), o_.device);
        const uint16_t first = image.config1;
        std::string text = describeConfigWord(
            o_.device, row.name,
            ConfigWord{static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first & 0xFF)});
        if (row.configWords.size() > 1) {
            text += describeLaterConfigWord(row.configWords[1], image.config2);
        }
        std::fprintf(io_.out, "%s", text.c_str());
        return kExitDone;
    }

    int dump() {
        EnhancedIdentity id;
        EnhancedImage image;
        if (!readEnhancedIdentity(state(), entry(), id) ||
            !readEnhanced(state(), chip_, image, entry())) {
            return kExitFailed;
        }
        std::fprintf(io_.out, "device ID 0x8006: %s (revision %u)\n", hex4(id.deviceId).c_str(),
                     static_cast<unsigned>(id.deviceId & kEnhancedRevisionMask));
        std::fprintf(io_.out, "user IDs 0x8000: %s %s %s %s\n", hex4(image.ids[0]).c_str(),
                     hex4(image.ids[1]).c_str(), hex4(image.ids[2]).c_str(),
                     hex4(image.ids[3]).c_str());
        std::fprintf(io_.out, "configuration word 1 0x8007: %s\n", hex4(image.config1).c_str());
        std::fprintf(io_.out, "configuration word 2 0x8008: %s\n", hex4(image.config2).c_str());
        std::fprintf(io_.out, "%s\n", enhancedCalibrationText(id).c_str());
        for (uint32_t a = 0; a < image.program.size(); a += 8) {
            std::fprintf(io_.out, "%04X:", static_cast<unsigned>(a));
            for (uint32_t i = a; i < a + 8 && i < image.program.size(); ++i) {
                std::fprintf(io_.out, " %04X", static_cast<unsigned>(image.program[i]));
            }
            std::fprintf(io_.out, "\n");
        }
        return kExitDone;
    }

    void note(const std::string& text) {
        if (!o_.quiet) {
            std::fprintf(io_.err, "%s\n", text.c_str());
        }
    }

    const CliOptions& o_;
    const CliIo& io_;
    const EnhancedChip& chip_;
    TerminalUi ui_;
    std::unique_ptr<sim::EmulatedChip> emulated_;
    std::string chipFile_;
    std::unique_ptr<Programmer> programmer_;
};

}  // namespace

bool runsEnhanced(const CliOptions& options) {
    if (options.enhancedChip.empty()) {
        return false;
    }
    const std::string& c = options.command;
    if (c == "dump" || c == "config") {
        return options.files.empty();
    }
    return c == "write" || c == "verify" || c == "read" || c == "erase" || c == "calibration";
}

int runEnhancedCli(const CliOptions& options, const CliIo& io) {
    const EnhancedChip* chip = findEnhancedChip(options.enhancedChip);
    if (chip == nullptr) {
        std::fprintf(io.err, "burnet-cli: unknown device \"%s\"\n", options.enhancedChip.c_str());
        return kExitUsage;
    }
    return EnhancedRun(options, io, *chip).run();
}

}  // namespace burnet::cli
