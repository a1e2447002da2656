// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/FileCommands.h"

#include <algorithm>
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
// One configuration word to set in a file: its chip address and value.
struct WordInFile {
    uint32_t address;
    uint16_t value;
};

int rewriteFileConfigWords(CommandContext& c, State& s, const std::vector<WordInFile>& words) {
    const std::string& path = c.o.files[0];
    std::string bytes;
    if (!readSmallFile(path, kImageFileLimit, bytes, c.problem)) {
        return c.failed(c.problem);
    }
    const ImageLayout& layout = deviceRow(s.devices, c.o.device).layout;
    std::string ignored;
    const bool hex = isHexPath(path) || checkHexText(bytes, ignored);
    for (const WordInFile& w : words) {
        if (hex) {
            bytes = withConfigWord(bytes, w.value, 2 * w.address);
            continue;
        }
        switch (setBinaryConfigWord(bytes, c.parts(s), w.value, w.address)) {
            case BinaryEditOutcome::Changed: break;
            case BinaryEditOutcome::NoDataPart:
                return c.failed("with --no-data " + path + " holds no configuration word");
            case BinaryEditOutcome::TooShort:
                return c.failed(path + " is too short to hold the configuration word");
        }
    }
    // Read back as the reader reads it: every word must be there.
    for (const WordInFile& w : words) {
        if (hex && hexConfigWord(bytes, layout, w.address) != w.value) {
            return c.failed("the configuration word could not be set in " + path +
                            "; it was left as it was");
        }
    }
    if (!replaceWholeFile(path, bytes, c.problem)) {
        return c.failed(c.problem);
    }
    if (words.size() == 1) {
        c.ui.note("configuration word of " + path + " set to " + hex4(words[0].value));
    } else {
        std::string set;
        for (const WordInFile& w : words) {
            set += (set.empty() ? "" : " and ") + hex4(w.value) + " (" + hex4(w.address) + ")";
        }
        c.ui.note("configuration words of " + path + " set to " + set);
    }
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
    const DeviceEntry& row = deviceRow(s->devices, c.o.device);
    const ImageLayout& layout = row.layout;
    ConfigWord word = readConfigWord(s->image, layout);
    if (!c.fuses.empty()) {
        word = applyFuseSettings(c.o.device, word, c.fuses);
    }
    std::vector<WordInFile> words{{layout.configWordAddress(), word.value()}};
    std::string text = describeConfigWord(c.o.device, deviceName(*s, c.o.device), word);
    // The chip's later words, each with its own fields.
    for (size_t w = 1; w < row.configWords.size(); ++w) {
        const ChipConfigWord& later = row.configWords[w];
        uint16_t value = s->image.word(layout.configOffset(later.address));
        if (!c.fuses.empty()) {
            value = applyLaterWordSettings(later, static_cast<uint8_t>(w), value, c.fuses);
        }
        // A file gets a later word only when a setting names it.
        if (c.o.toChip || std::any_of(c.fuses.begin(), c.fuses.end(),
                                      [&](const FuseSetting& f) { return f.word == w; })) {
            words.push_back({later.address, value});
        }
        text += describeLaterConfigWord(later, value);
    }
    std::fputs(text.c_str(), c.io.out);
    std::fflush(c.io.out);
    if (c.o.toChip) {
        State& chip = c.chip();
        if (&chip != s) {
            for (size_t i = layout.configArea; i < layout.dataArea; ++i) {
                chip.image.put(i, s->image.at(i));
            }
        }
        for (const WordInFile& w : words) {
            chip.image.putWord(layout.configOffset(w.address), w.value);
        }
        return writeConfigToChip(c, chip);
    }
    if (!c.fuses.empty()) {
        return rewriteFileConfigWords(c, *s, words);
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
