// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/BufferFiles.h"

#include <algorithm>
#include <cstdio>

#include "chip/ConfigWordControls.h"

namespace burnet {

namespace {

size_t dataPartLength(const State& s, int device) {
    return std::min<size_t>(deviceRow(s.devices, device).dataBytes, kDataPartMax);
}

}  // namespace

void chooseFile(UserInterface& ui, std::string& pathBuffer, bool save) {
    pathBuffer = ui.chooseFile(pathBuffer, save);
}

bool isWildcardPath(const std::string& path) {
    return path.find('*') != std::string::npos;
}

void setLoadingStatus(State& s, const std::string& path) {
    static constexpr char kPrefix[] = "Loading file ";
    static constexpr char kSuffix[] = "...";
    static constexpr char kCut[] = "...";
    constexpr size_t kRoom = kStatusTextSize - 1 - (sizeof kPrefix - 1) - (sizeof kSuffix - 1);
    if (path.size() <= kRoom) {
        setStatus(s, "%s%s%s", kPrefix, path.c_str(), kSuffix);
        return;
    }
    size_t start = path.size() - (kRoom - (sizeof kCut - 1));
    // Do not begin the kept end inside a multi-byte character.
    while (start < path.size() && (static_cast<unsigned char>(path[start]) & 0xC0) == 0x80) {
        ++start;
    }
    setStatus(s, "%s%s%s%s", kPrefix, kCut, path.c_str() + start, kSuffix);
}

size_t codePartLength(const State& s, int device) {
    const DeviceEntry& row = deviceRow(s.devices, device);
    return std::min<size_t>(2 * size_t{row.codeWords}, row.layout.imageBytes);
}

BufferParts bufferParts(State& s, int device) {
    BufferParts parts;
    parts.code = s.ui->codeMemChecked();
    parts.data = s.ui->dataMemChecked();
    parts.codeLength = codePartLength(s, device);
    parts.dataLength = dataPartLength(s, device);
    parts.layout = deviceRow(s.devices, device).layout;
    parts.configWords = deviceRow(s.devices, device).configWords;
    return parts;
}

ImageLoad loadBufferFile(State& s, const std::string& path, HexCheck check) {
    bool announced = false;
    auto announce = [&] {
        setLoadingStatus(s, path);
        showStatus(s);
        announced = true;
    };
    // Load itself says what it loads before it opens the file.
    if (check == HexCheck::None) {
        announce();
    }
    const BufferParts parts = bufferParts(s, s.ui->selectedDevice());
    ImageLoad result;
    if (check != HexCheck::None || !isWildcardPath(path)) {
        result = loadImageFile(path, s.image, parts, check, announce);
    }
    if (!announced) {
        return result;
    }
    if (result.outcome == LoadOutcome::NotRead) {
        setStatus(s, "%s", kLoadOpenFailed);
    } else if (const char* fault = readerFaultText(result.outcome)) {
        setStatus(s, "%s", fault);
    }
    showStatus(s);
    if (s.ui->hexViewRunning()) {
        s.ui->refreshHexView();
    }
    syncConfigWord(s);
    return result;
}

ImageSave saveBufferFile(State& s, const std::string& path) {
    const BufferParts parts = bufferParts(s, s.ui->selectedDevice());
    ImageSave result;
    if (!isWildcardPath(path)) {
        result = saveImageFile(path, s.image, parts, SaveLayout::Buffer);
    }
    setStatus(s, "%s", kSaveOpenFailed);
    if (result.outcome == SaveOutcome::NotCreated) {
        s.ui->messageBox(kSaveCreateFailedBox, "Burnet Error", BoxStyle::Error, false);
        return result;
    }
    setStatus(s, "%s", kSaveComplete);
    if (result.outcome == SaveOutcome::NotWritten) {
        setStatus(s, "%s", kSaveWriteFailed);
    }
    showStatus(s);
    return result;
}

void loadBuffer(State& s) {
    std::string path = kInitialPath;
    chooseFile(*s.ui, path, false);
    loadBufferFile(s, path);
}

void saveBuffer(State& s) {
    std::string path = kInitialPath;
    chooseFile(*s.ui, path, true);
    saveBufferFile(s, path);
}

}  // namespace burnet
