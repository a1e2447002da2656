// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/FileCommands.h"

#include <cstdio>

#include "app/cli/AccessCheck.h"
#include "app/cli/ChipCommands.h"
#include "app/cli/PortsReport.h"
#include "chip/ConfigWordControls.h"
#include "chip/ErasedImage.h"
#include "files/BufferFiles.h"
#include "files/ConfigWordEdit.h"
#include "files/HexCheck.h"
#include "files/ImageFileCheck.h"
#include "files/WholeFiles.h"

extern char** environ;

namespace burnet::cli {

namespace {

// Reads the chip's configuration memory only: the word as the chip holds it.
void readConfigurationOnly(State& chip) {
    runReadStages(chip, ReadStages{false, false});
}

// The configuration word changed inside the file itself, nothing else.
int rewriteFileConfigWord(CommandContext& c, State& s, uint16_t word) {
    const std::string& path = c.o.files[0];
    std::string bytes;
    if (!readSmallFile(path, kImageFileLimit, bytes, c.problem)) {
        return c.failed(c.problem);
    }
    std::string ignored;
    if (isHexPath(path) || checkHexText(bytes, ignored)) {
        bytes = withConfigWord(bytes, word);
        // Read back as the reader reads it: the word must be there.
        const std::optional<uint16_t> stored =
            hexConfigWord(bytes, deviceRow(s.devices, c.o.device).layout);
        if (stored != word) {
            return c.failed("the configuration word could not be set in " + path +
                            "; it was left as it was");
        }
    } else {
        switch (setBinaryConfigWord(bytes, c.parts(s), word)) {
            case BinaryEditOutcome::Changed: break;
            case BinaryEditOutcome::NoDataPart:
                return c.failed("with --no-data " + path + " holds no configuration word");
            case BinaryEditOutcome::TooShort:
                return c.failed(path + " is too short to hold the configuration word");
        }
    }
    if (!replaceWholeFile(path, bytes, c.problem)) {
        return c.failed(c.problem);
    }
    c.ui.note("configuration word of " + path + " set to " + hex4(word));
    return kExitDone;
}

void warnLeftOut(CommandContext& c, size_t count, const char* what, const char* whatOne) {
    if (count == 0) {
        return;
    }
    c.ui.note("warning: " + c.o.files[1] + " cannot hold the " + std::to_string(count) + " " +
              (count == 1 ? whatOne : what) + " of " + c.o.files[0] +
              (count == 1 ? "; it is left out" : "; they are left out"));
}

// What the output's format cannot hold of what the input names.
void sayWhatWasLeftOut(CommandContext& c, const ImageMask& named, State& s) {
    const SaveLayout layout = c.o.rawImage ? SaveLayout::RawImage : SaveLayout::Complete;
    const LeftOut lost = leftOutBySaving(c.o.files[1], named, c.parts(s), layout);
    warnLeftOut(c, lost.programWords, "program words", "program word");
    warnLeftOut(c, lost.configWords, "configuration words", "configuration word");
    warnLeftOut(c, lost.cells, "EEPROM cells", "EEPROM cell");
}

}  // namespace

int runConfigCommand(CommandContext& c) {
    State* s = c.fileOrChip(readConfigurationOnly);
    if (!s) {
        return kExitFailed;
    }
    const ImageLayout& layout = deviceRow(s->devices, c.o.device).layout;
    ConfigWord word = readConfigWord(s->image, layout);
    if (!c.fuses.empty()) {
        word = applyFuseSettings(c.o.device, word, c.fuses);
    }
    std::fputs(describeConfigWord(c.o.device, deviceName(*s, c.o.device), word).c_str(), c.io.out);
    std::fflush(c.io.out);
    if (c.o.toChip) {
        State& chip = c.chip();
        if (&chip != s) {
            for (size_t i = layout.configArea; i < layout.dataArea; ++i) {
                chip.image.put(i, s->image.at(i));
            }
        }
        storeConfigWord(chip.image, layout, word);
        return writeConfigToChip(c, chip);
    }
    if (!c.fuses.empty()) {
        return rewriteFileConfigWord(c, *s, word.value());
    }
    return kExitDone;
}

int runConvertCommand(CommandContext& c) {
    // Over an erased chip, as every other command loads: a word the file
    // does not name stays 0x3FFF, never a 0x0000 that would turn code
    // protection on.
    State& s = c.fileState();
    const std::string& in = c.o.files[0];
    const std::string& out = c.o.files[1];
    ImageLoad loaded = loadBufferFile(s, in, HexCheck::ByContent);
    if (loaded.fileRead() && !loaded.hexText &&
        !checkBinarySize(in, c.parts(s), deviceName(s, c.o.device), loaded.message)) {
        loaded.outcome = LoadOutcome::NotRead;
    }
    // A part of a file is never saved over a good OUT: it stays as it was,
    // and so does its time, which make and its kind go by.
    if (!loaded.ok()) {
        return c.failed(loaded.message + "; " + out + " was not written");
    }
    const ImageSave saved = c.saveFile(s, out);
    if (!saved.ok()) {
        return c.failed(saved.message);
    }
    sayWhatWasLeftOut(c, loaded.named, s);
    return kExitDone;
}

int runPortsCommand(CommandContext& c) {
    PortEnvironment env = systemPortEnvironment();
    if (c.io.lookup) {
        env.lookup = c.io.lookup;
    }
    const std::string text =
        portsReport(env, portMappingsOf(c.io.environment ? c.io.environment : environ)) +
        accessReport(accessFactsOfThisProcess(env));
    std::fputs(text.c_str(), c.io.out);
    std::fflush(c.io.out);
    return kExitDone;
}

}  // namespace burnet::cli
