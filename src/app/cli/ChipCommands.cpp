// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/ChipCommands.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

#include "app/cli/DumpRows.h"
#include "app/cli/FastWriteReport.h"
#include "chip/Calibration.h"
#include "chip/CalibrationLog.h"
#include "chip/ChipOperations.h"
#include "chip/ConfigWordRules.h"
#include "chip/DeviceId.h"
#include "chip/FastWriteSession.h"
#include "chip/ImageCompare.h"
#include "chip/Questions.h"
#include "chip/ReadWarnings.h"
#include "files/BufferFiles.h"
#include "files/OptionsFile.h"
#include "hwtest/BoardTest.h"
#include "hwtest/HardwareAids.h"
#include "hwtest/PackageWiring.h"
#include "link/BoardLines.h"
#include "link/LinkState.h"
#include "link/SerialLinkState.h"
#include "platform/StopSignals.h"

namespace burnet::cli {

namespace {

constexpr size_t kListedDifferences = 20;

// Whether the chip was read over the serial link's plain frames, which carry
// no check: not through the board's checked blocks.
bool readOverPlainFrames(const State& s) {
    if (usesPrinterPort(s) || !s.serial) {
        return false;
    }
    const SerialLinkState& l = *s.serial;
    return !l.boardFramesAllowed || !l.board || l.board->protocolVersion < kCheckedProtocol;
}

// Over the plain frames the chip is read a second time: a byte garbled or
// lost on the line shows as a difference between the two readings. Empty
// when they agree or the frames were checked; else the failure's line.
std::string secondReadingDiffers(State& s, const CompareParts& parts,
                                 const std::function<void()>& read) {
    if (!readOverPlainFrames(s)) {
        return {};
    }
    auto first = std::make_unique<MemoryImage>();
    for (size_t i = 0; i < MemoryImage::size(); ++i) {
        first->put(i, s.image.at(i));
    }
    read();
    if (s.sessionFailed) {
        return "reading the chip a second time, as the serial link's plain frames carry no "
               "check, failed";
    }
    ImageMask all;
    all.set();
    const std::vector<ImageDifference> differences = compareImages(*first, s.image, all, parts);
    if (differences.empty()) {
        return {};
    }
    const ImageDifference& d = differences.front();
    return "the chip read differently the second time (the serial link's plain frames carry no "
           "check): first at " +
           hex4(d.address) + ", " + hex4(d.wanted) + " then " + hex4(d.found) +
           "; the line to the programmer garbles bytes";
}

// What a read of the parts chosen compares, on the device chosen.
CompareParts readParts(const CommandContext& c, const State& s, bool code, bool data) {
    CompareParts parts;
    const DeviceEntry& row = deviceRow(s.devices, c.o.device);
    parts.codeWords = row.codeWords;
    parts.layout = row.layout;
    parts.code = code;
    parts.data = data;
    return parts;
}

// The chip's answer to the last verify, when there was one.
void reportVerifyFailure(CommandContext& c, const State& s) {
    if (s.lastVerify.happened && !s.lastVerify.wrongDevice) {
        c.ui.error("verify error at " + hex4(s.lastVerify.address) + ": expected " +
                   hex4(s.lastVerify.expected) + ", read " +
                   hex4(static_cast<uint32_t>(s.lastVerify.read)));
    }
}

void listDifferences(CommandContext& c, const std::vector<ImageDifference>& differences) {
    const uint32_t cellBase = deviceRow(builtInDevices(), c.o.device).layout.cellBase;
    std::fputs(differenceLines(differences, kListedDifferences, "file", cellBase).c_str(),
               c.io.out);
    std::fflush(c.io.out);
}

void readWithTheBoxes(State& chip) {
    ReadSession(chip);
}

// Says what a chip that read all alike can only mean; the read stands.
void warnAboutTheRead(CommandContext& c, const State& s) {
    for (const std::string& warning : readWarnings(s.image, deviceRow(s.devices, c.o.device),
                                                   ReadParts{c.ui.codeMem, c.ui.dataMem})) {
        c.ui.error("warning: " + warning);
    }
}

// Why chip work that failed failed, for the chips with a device ID; false
// when the device ID check was not the cause.
bool explainDeviceIdStop(CommandContext& c, const State& s, const std::string& what, int& exit) {
    const char* nothing = what == "write" ? "nothing was written" : "nothing was erased";
    switch (s.lastIdCheck) {
        case DeviceIdCheck::NothingAnswers:
            exit = c.failed("no chip answers; " + std::string(nothing));
            return true;
        case DeviceIdCheck::OtherChip:
            if (s.otherChip == OtherChipPolicy::Proceed) {
                // --force let the work go on: the chip was changed, and the
                // failure that follows says how far.
                c.ui.error("the chip is not a " + std::string(deviceName(s, c.o.device)) +
                           "; --force " + (what == "write" ? "wrote" : "erased") +
                           " it all the same");
                break;
            }
            exit = c.failed("the chip is not a " + std::string(deviceName(s, c.o.device)) + "; " +
                            nothing + " (--force to " + what + " it anyway)");
            return true;
        default: break;
    }
    if (s.lastVerify.happened && s.lastVerify.wrongDevice) {
        exit = c.failed(wrongDeviceLine(static_cast<uint16_t>(s.lastVerify.read),
                                        deviceRow(s.devices, c.o.device),
                                        WrittenBeforeId{c.ui.codeMem, c.ui.dataMem}));
        return true;
    }
    return false;
}

// The file's image into the chip's state, in the layout both are in.
void copyImage(const State& from, State& to) {
    for (size_t i = 0; i < MemoryImage::size(); ++i) {
        to.image.put(i, from.image.at(i));
    }
    to.imageLayout = from.imageLayout;
}

// write --fast: the locations of FILE that the chip does not hold yet, each
// read back; the boxes leave program memory or the cells out.
int runFastWrite(CommandContext& c, const State& files, const ImageLoad& loaded) {
    const std::string& path = c.o.files[0];
    ImageMask named = loaded.named;
    const ImageLayout& layout = deviceRow(files.devices, c.o.device).layout;
    for (size_t i = 0; i < layout.imageBytes; ++i) {
        const bool code = i < layout.configArea;
        const bool data = i >= layout.dataArea;
        if ((code && c.o.noCode) || (data && c.o.noData)) {
            named.reset(i);
        }
    }
    State& s = c.chip();
    copyImage(files, s);
    const FastWriteResult result = FastWriteSession(s, named);
    const std::string device = deviceName(s, c.o.device);
    if (result.cancelled) {
        return c.notConfirmed("write");
    }
    if (result.eraseRefused) {
        return c.failed(fastWriteEraseReason(result.eraseNeed, device, path) +
                        ": it must be erased first, which --no-erase forbids; nothing was "
                        "written");
    }
    listDifferences(c, result.mismatches);
    if (result.erased) {
        c.ui.note(fastWriteEraseReason(result.eraseNeed, device, path) + ": it was erased first");
    }
    c.ui.note(fastWriteTally(result));
    const size_t failures = result.mismatches.size();
    if (failures > 0) {
        return c.failed("write --fast failed: " + std::to_string(failures) +
                        (failures == 1 ? " location does" : " locations do") +
                        " not read back what " + path + " holds");
    }
    if (s.sessionFailed) {
        int exit = kExitFailed;
        if (explainDeviceIdStop(c, s, "write", exit)) {
            return exit;
        }
        return c.failed("writing the chip failed");
    }
    c.ui.note("wrote " + path + " into the " + device);
    return kExitDone;
}

}  // namespace

int runReadCommand(CommandContext& c) {
    State& s = c.chip();
    ReadSession(s);
    const std::string& path = c.o.files[0];
    if (s.sessionFailed) {
        return c.failed("reading the chip failed; " + path + " was not written");
    }
    if (const std::string differs = secondReadingDiffers(
            s, readParts(c, s, c.ui.codeMem, c.ui.dataMem), [&s] { ReadSession(s); });
        !differs.empty()) {
        return c.failed(differs + "; " + path + " was not written");
    }
    const ImageSave saved = c.saveFile(s, path);
    if (!saved.ok()) {
        return c.failed(saved.message);
    }
    warnAboutTheRead(c, s);
    c.ui.note("read the " + std::string(deviceName(s, c.o.device)) + " into " + path);
    return kExitDone;
}

int runWriteCommand(CommandContext& c) {
    State& files = c.fileState();
    const std::string& path = c.o.files[0];
    ImageLoad loaded;
    if (!c.loadCommandFile(loaded)) {
        return kExitFailed;
    }
    if (c.o.fast) {
        return runFastWrite(c, files, loaded);
    }
    const DeviceEntry& row = deviceRow(files.devices, c.o.device);
    const bool holdsCells = loaded.hexText && namesCells(loaded.named, row.layout);
    State& s = c.chip();
    copyImage(files, s);
    c.ui.codeMem = !c.o.noCode;
    c.ui.dataMem = holdsCells && !c.o.noData;
    WriteSession(s);
    if (c.ui.refusedQuestion() || c.ui.declinedQuestion()) {
        return c.notConfirmed("write");
    }
    if (s.sessionFailed) {
        int exit = kExitFailed;
        if (explainDeviceIdStop(c, s, "write", exit)) {
            return exit;
        }
        reportVerifyFailure(c, s);
        return c.failed("writing the chip failed");
    }
    // The session verifies each program and configuration word as it writes
    // it, the cells it does not: they are read back here.
    // The configuration stage verifies sixteen words, or the ID words and the
    // configuration words on a chip with a device ID.
    const uint32_t configWords =
        row.algorithm.configStage == ConfigStage::SixteenWords
            ? kConfigWordsWritten
            : 4 + static_cast<uint32_t>(std::max<size_t>(1, row.configWords.size()));
    std::string verified =
        (c.ui.codeMem ? std::to_string(row.codeWords) + " program words, " : std::string()) +
        std::to_string(configWords) + " configuration words";
    // A chip the written word protects keeps its cells from the programmer.
    if (c.ui.dataMem && dataMemoryProtected(row, readConfigWord(s.image, row.layout).value())) {
        c.ui.note("wrote " + path + " into the " + deviceName(s, c.o.device) + "; verified " +
                  verified + "; the " + std::to_string(row.dataBytes) +
                  " EEPROM cells were written, but a protected chip does not let them be read "
                  "back");
        return kExitDone;
    }
    if (c.ui.dataMem) {
        runReadStages(s, ReadStages{false, true});
        if (s.sessionFailed) {
            return c.failed("reading the EEPROM back failed; its cells were not verified");
        }
        CompareParts cells;
        cells.code = false;
        cells.config = false;
        cells.layout = row.layout;
        const std::vector<ImageDifference> differences =
            compareImages(files.image, s.image, loaded.named, cells);
        if (!differences.empty()) {
            listDifferences(c, differences);
            return c.failed(
                "write failed: " + std::to_string(differences.size()) +
                (differences.size() == 1 ? " EEPROM cell differs" : " EEPROM cells differ") +
                " from " + path);
        }
        verified += ", " + std::to_string(row.dataBytes) + " EEPROM cells";
    }
    c.ui.note("wrote " + path + " into the " + deviceName(s, c.o.device) + "; verified " +
              verified);
    return kExitDone;
}

int runVerifyCommand(CommandContext& c) {
    State& files = c.fileState();
    const std::string& path = c.o.files[0];
    ImageLoad loaded;
    if (!c.loadCommandFile(loaded)) {
        return kExitFailed;
    }
    CompareParts parts;
    const DeviceEntry& row = deviceRow(files.devices, c.o.device);
    parts.codeWords = row.codeWords;
    parts.layout = row.layout;
    parts.configWordBits = row.caps.configImplemented;
    parts.configWords = row.configWords;
    // The chip's factory calibration is its own, whatever the file says.
    parts.calibrationBits = row.calibration.configBits;
    parts.calibrationWord =
        row.calibration.osccalLastWord ? static_cast<int32_t>(row.codeWords - 1) : -1;
    parts.code = !c.o.noCode && namesCode(loaded.named, parts.codeWords, row.layout);
    parts.data = !c.o.noData && namesCells(loaded.named, row.layout);
    if (comparedLocations(loaded.named, parts) == 0) {
        return c.failed("nothing to compare: " + path + " names no location that is compared");
    }

    State& s = c.chip();
    runReadStages(s, ReadStages{parts.code, parts.data});
    if (s.sessionFailed) {
        return c.failed("reading the chip failed; nothing was compared");
    }
    if (const std::string differs =
            secondReadingDiffers(s, parts,
                                 [&s, &parts] {
                                     runReadStages(s, ReadStages{parts.code, parts.data});
                                 });
        !differs.empty()) {
        return c.failed(differs + "; nothing was compared");
    }
    const std::vector<ImageDifference> differences =
        compareImages(files.image, s.image, loaded.named, parts);
    listDifferences(c, differences);
    if (!differences.empty()) {
        return c.failed("verify failed: " + std::to_string(differences.size()) +
                        (differences.size() == 1 ? " location differs" : " locations differ") +
                        " from " + path);
    }
    c.ui.note("the chip holds every location of " + path);
    return kExitDone;
}

int runEraseCommand(CommandContext& c) {
    if (!c.confirm(kEraseQuestion)) {
        return c.notConfirmed("erase");
    }
    State& s = c.chip();
    s.sessionFailed = 0;
    if (deviceIdAllowsWork(s, deviceRow(s.devices, c.o.device), ChipWork::Erase)) {
        eraseChip(s);
    }
    if (s.sessionFailed) {
        int exit = kExitFailed;
        if (explainDeviceIdStop(c, s, "erase", exit)) {
            return exit;
        }
        return c.failed("the chip erase failed");
    }
    return kExitDone;
}

int runCalibrationCommand(CommandContext& c) {
    State& s = c.chip();
    const DeviceEntry& row = deviceRow(s.devices, c.o.device);
    const std::string path = s.calibrationChoice.logPath;
    std::string text;
    if (!row.calibration.any()) {
        text = std::string("The ") + row.name + " holds no factory calibration.\n";
    } else {
        if (!readCalibration(s, row)) {
            return c.failed("reading the chip's calibration failed");
        }
        text = std::string("The ") + row.name + " holds " + calibrationText(s.calibration);
        const int32_t osccal = s.calibration.osccal;
        if (row.calibration.osccalLastWord && (osccal & kRetlwMask) != kRetlw) {
            text += ": its OSCCAL is lost (not a RETLW); give one with --osccal 0x34NN";
        }
        text += ".\n";
    }
    const std::vector<std::string> lines = calibrationLogLines(path, row.name);
    text += "Calibration log " + (path.empty() ? std::string("(none: no HOME)") : path) + ", " +
            row.name + ":" + (lines.empty() ? " no values yet\n" : "\n");
    for (const std::string& line : lines) {
        text += "  " + line + "\n";
    }
    std::fputs(text.c_str(), c.io.out);
    std::fflush(c.io.out);
    return kExitDone;
}

int runDumpCommand(CommandContext& c) {
    State* s = c.fileOrChip(readWithTheBoxes);
    if (!s) {
        return kExitFailed;
    }
    if (c.o.files.empty()) {
        warnAboutTheRead(c, *s);
    }
    const DeviceEntry& row = deviceRow(s->devices, c.o.device);
    const std::string text = dumpImage(s->image, row.layout, row.codeWords);
    std::fputs(text.c_str(), c.io.out);
    std::fflush(c.io.out);
    return kExitDone;
}

int writeConfigToChip(CommandContext& c, State& s) {
    if (!c.confirm(kWriteQuestion)) {
        return c.notConfirmed("config --to-chip");
    }
    s.sessionFailed = 0;
    // The configuration stage runs alone: what it reports as written before
    // it leaves the boxes' stages out.
    c.ui.codeMem = false;
    c.ui.dataMem = false;
    if (deviceIdAllowsWork(s, deviceRow(s.devices, c.o.device), ChipWork::Write)) {
        writeConfig(s);
    }
    if (s.sessionFailed) {
        int exit = kExitFailed;
        if (explainDeviceIdStop(c, s, "write", exit)) {
            return exit;
        }
        reportVerifyFailure(c, s);
        return c.failed("writing the configuration words failed");
    }
    return kExitDone;
}

int runHardwareTestCommand(CommandContext& c) {
    State& s = c.chip();
    c.ui.waitOnNotices = true;
    if (!usesPrinterPort(s)) {
        // On the serial port: the board test of our programmer board.
        return BoardTest(s) ? kExitDone : c.failed("the board test did not run to its end");
    }
    HardwareTest(s);
    return s.ports->isOpen() ? kExitDone : c.failed("the printer port could not be opened");
}

int runWiringCommand(CommandContext& c) {
    State& s = c.chip();
    c.ui.waitOnNotices = true;
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    WiringWizard(s, packageWiringText(row.name, row.caps.packagePins));
    if (stopSignal() != 0) {
        return kExitFailed;  // stopped at a question: brn.set is not written
    }
    if (!s.ports->isOpen()) {
        return c.failed("the printer port could not be opened; brn.set was not changed");
    }
    if (c.ui.refusedQuestion()) {
        return c.failed("the input ended before the last question; brn.set was not changed");
    }
    if (!saveWiringSetup(s, ".")) {
        return c.failed(kSetupNotSaved);
    }
    c.ui.note(
        "brn.set holds this wiring; give it to the chip commands with --wiring brn.set, "
        "as in: burnet-cli --wiring brn.set --yes write prog.hex");
    return kExitDone;
}

}  // namespace burnet::cli
