// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CommandContext.h"

#include <cstdio>

#include "chip/ErasedImage.h"
#include "chip/ImageCompare.h"
#include "chip/Questions.h"
#include "files/BufferFiles.h"
#include "files/ImageFileCheck.h"

namespace burnet::cli {

CommandContext::CommandContext(const CliOptions& options, const CliIo& streams)
    : o(options),
      io(streams),
      ui(TerminalStreams{streams.in, streams.err, streams.inIsTerminal, streams.errIsTerminal},
         options.quiet, options.yes) {
    ui.device = options.device;
    ui.codeMem = !options.noCode;
    ui.dataMem = !options.noData;
}

State& CommandContext::fileState() {
    if (!files_) {
        files_ = openProgrammer(noPortChoice(), {.ui = &ui, .time = ProgrammerTime::Virtual});
        State& s = files_->state();
        s.imageLayout = deviceRow(s.devices, o.device).layout;
        fillAsErasedChip(s.image, s.imageLayout, deviceRow(s.devices, o.device).configWords);
    }
    return files_->state();
}

int CommandContext::usage(const std::string& text) {
    ui.error(text);
    return kExitUsage;
}

int CommandContext::failed(const std::string& text) {
    ui.error(text);
    return kExitFailed;
}

bool CommandContext::confirm(const char* question) {
    const BoxAnswer answer =
        ui.messageBox(question, kRequestTitle, BoxStyle::OkCancelQuestion, true);
    return answer == BoxAnswer::Ok;
}

int CommandContext::notConfirmed(const std::string& what) {
    if (ui.refusedQuestion()) {
        return usage(what +
                     " asks before it changes the chip: give --yes, or run it on a "
                     "terminal");
    }
    return failed(what + " cancelled; the chip was not touched");
}

ImageLoad CommandContext::loadFile(State& s, const std::string& path) {
    ImageLoad loaded = loadBufferFile(s, path, HexCheck::ByContent);
    if (loaded.ok() && !loaded.hexText) {
        if (!checkBinarySize(path, bufferParts(s, o.device), deviceName(s, o.device),
                             loaded.message)) {
            loaded.outcome = LoadOutcome::NotRead;
        }
    }
    if (!loaded.ok()) {
        ui.error(loaded.message);
    }
    return loaded;
}

ImageSave CommandContext::saveFile(State& s, const std::string& path) {
    if (isWildcardPath(path)) {
        ImageSave refused;
        refused.message = path + ": a file name with \"*\" is not written";
        return refused;
    }
    if (o.rawImage) {
        return replaceImageFile(path, s.image, parts(s), SaveLayout::RawImage);
    }
    if (isHexPath(path)) {
        return replaceImageFile(path, s.image, parts(s), SaveLayout::Complete);
    }
    // As Save writes it, and says so as Save does.
    const ImageSave saved = replaceImageFile(path, s.image, parts(s), SaveLayout::Buffer);
    if (saved.ok()) {
        setStatus(s, "%s", kSaveComplete);
        showStatus(s);
    }
    return saved;
}

State* CommandContext::fileOrChip(void (*readChip)(State&)) {
    if (!o.files.empty()) {
        State& s = fileState();
        return loadFile(s, o.files[0]).ok() ? &s : nullptr;
    }
    State& s = chip();
    readChip(s);
    if (s.sessionFailed) {
        failed("reading the chip failed");
        return nullptr;
    }
    return &s;
}

bool CommandContext::loadCommandFile(ImageLoad& loaded) {
    loaded = loadFile(fileState(), o.files[0]);
    if (!loaded.ok()) {
        return false;
    }
    const DeviceEntry& row = deviceRow(fileState().devices, o.device);
    if (!checkLoadedImage(o.files[0], fileState().image, loaded.named, row.codeWords, row.name,
                          problem, row.layout, row.configWords)) {
        ui.error(problem);
        return false;
    }
    const size_t beyond = namedWordsFrom(loaded.named, row.codeWords, row.layout);
    if (beyond > 0) {
        ui.note("warning: " + o.files[0] + " holds " + std::to_string(beyond) +
                " program words beyond the " + std::to_string(row.codeWords) + " of the " +
                row.name + "; they are left out");
    }
    return true;
}

BufferParts CommandContext::parts(State& s) {
    return bufferParts(s, o.device);
}

std::string hex4(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
    return text;
}

const char* deviceName(const State& s, int device) {
    return deviceRow(s.devices, device).name;
}

}  // namespace burnet::cli
