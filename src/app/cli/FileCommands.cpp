#include "app/cli/FileCommands.h"

#include <cstdio>

#include "app/cli/ChipCommands.h"
#include "app/cli/PortsReport.h"
#include "chip/ConfigWordControls.h"
#include "chip/ErasedImage.h"
#include "files/BufferFiles.h"
#include "files/ConfigWordEdit.h"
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
    if (isHexPath(path)) {
        bytes = withConfigWord(bytes, word);
    } else {
        switch (setBinaryConfigWord(bytes, c.parts(s), word)) {
            case BinaryEditOutcome::Changed: break;
            case BinaryEditOutcome::NoDataPart:
                return c.failed("with --no-data " + path + " holds no configuration word");
            case BinaryEditOutcome::TooShort:
                return c.failed(path + " is too short to hold the configuration word");
        }
    }
    if (!writeWholeFile(path, bytes, c.problem)) {
        return c.failed(c.problem);
    }
    c.ui.note("configuration word of " + path + " set to " + hex4(word));
    return kExitDone;
}

}  // namespace

int runConfigCommand(CommandContext& c) {
    State* s = c.fileOrChip(readConfigurationOnly);
    if (!s) {
        return kExitFailed;
    }
    ConfigWord word = readConfigWord(s->image);
    if (!c.fuses.empty()) {
        word = applyFuseSettings(c.o.device, word, c.fuses);
    }
    std::fputs(describeConfigWord(c.o.device, deviceName(*s, c.o.device), word).c_str(), c.io.out);
    std::fflush(c.io.out);
    if (c.o.toChip) {
        State& chip = c.chip();
        if (&chip != s) {
            for (size_t i = kConfigArea; i < kDataArea; ++i) {
                chip.image.put(i, s->image.at(i));
            }
        }
        storeConfigWord(chip.image, word);
        return writeConfigToChip(c, chip);
    }
    if (!c.fuses.empty()) {
        return rewriteFileConfigWord(c, *s, word.value());
    }
    return kExitDone;
}

int runConvertCommand(CommandContext& c) {
    State& s = c.fileState();
    fillWithZeros(s.image);
    const std::string& in = c.o.files[0];
    const std::string& out = c.o.files[1];
    const ImageLoad loaded = loadBufferFile(s, in, HexCheck::Strict);
    if (!loaded.fileRead()) {
        return c.failed(loaded.message + "; " + out + " was not written");
    }
    const ImageSave saved = c.saveFile(s, out);
    if (!saved.ok()) {
        return c.failed(saved.message);
    }
    if (!loaded.ok()) {
        return c.failed(loaded.message + " (" + out + " holds what was loaded)");
    }
    return kExitDone;
}

int runPortsCommand(CommandContext& c) {
    PortEnvironment env = systemPortEnvironment();
    if (c.io.lookup) {
        env.lookup = c.io.lookup;
    }
    const std::string text =
        portsReport(env, portMappingsOf(c.io.environment ? c.io.environment : environ));
    std::fputs(text.c_str(), c.io.out);
    std::fflush(c.io.out);
    return kExitDone;
}

}  // namespace burnet::cli
