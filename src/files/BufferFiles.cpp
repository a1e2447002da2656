#include "files/BufferFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "chip/ConfigWordControls.h"
#include "files/FileAccess.h"
#include "files/HexReader.h"
#include "files/HexWriter.h"

namespace burnet {

namespace {

constexpr mode_t kNewBufferFileMode = 0666;  // less the umask

size_t dataPartLength(const State& s, int device) {
    return std::min<size_t>(deviceRow(s.devices, device).dataBytes, kDataPartMax);
}

// Reads up to length bytes from the file's current position into the image.
void readInto(std::FILE* file, MemoryImage& image, size_t first, size_t length) {
    length = std::min(length, MemoryImage::size() - std::min(first, MemoryImage::size()));
    for (size_t i = 0; i < length; ++i) {
        const int c = std::fgetc(file);
        if (c == EOF) {
            return;
        }
        image.put(first + i, static_cast<uint8_t>(c));
    }
}

bool writeFrom(std::FILE* file, const MemoryImage& image, size_t first, size_t length) {
    const auto bytes = image.snapshot();
    length = std::min(length, bytes.size() - std::min(first, bytes.size()));
    return writeAll(file, bytes.data() + first, length);
}

void loadBinary(State& s, std::FILE* file, int device) {
    const bool code = s.ui->codeMemChecked();
    const bool data = s.ui->dataMemChecked();
    const size_t codeLength = codePartLength(s, device);
    if (code) {
        readInto(file, s.image, kCodeArea, codeLength);
    }
    if (data) {
        const long offset = code ? static_cast<long>(codeLength) : 0;
        if (std::fseek(file, offset, SEEK_SET) == 0) {
            readInto(file, s.image, kConfigArea, dataPartLength(s, device));
        }
    }
}

bool saveHex(State& s, std::FILE* file, int device) {
    bool written = true;
    if (s.ui->codeMemChecked()) {
        written =
            writeHexRecords(file, s.image, kCodeArea, codePartLength(s, device), kHexCodeBase) &&
            written;
    }
    if (s.ui->dataMemChecked()) {
        written = writeHexRecords(file, s.image, kConfigArea, dataPartLength(s, device),
                                  kHexConfigBase) &&
                  written;
    }
    return writeHexEndRecord(file) && written;
}

bool saveBinary(State& s, std::FILE* file, int device) {
    bool written = true;
    if (s.ui->codeMemChecked()) {
        written = writeFrom(file, s.image, kCodeArea, codePartLength(s, device)) && written;
    }
    if (s.ui->dataMemChecked()) {
        written = writeFrom(file, s.image, kConfigArea, dataPartLength(s, device)) && written;
    }
    return written;
}

}  // namespace

void chooseFile(UserInterface& ui, std::string& pathBuffer, bool save) {
    pathBuffer = ui.chooseFile(pathBuffer, save);
}

bool isWildcardPath(const std::string& path) {
    return path.find('*') != std::string::npos;
}

bool isHexPath(const std::string& path) {
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(".hex") != std::string::npos;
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
    return std::min<size_t>(2 * size_t{deviceRow(s.devices, device).codeWords},
                            MemoryImage::size());
}

void loadBuffer(State& s) {
    std::string path = kInitialPath;
    chooseFile(*s.ui, path, false);
    setLoadingStatus(s, path);
    showStatus(s);
    const int device = s.ui->selectedDevice();
    std::FILE* file = isWildcardPath(path) ? nullptr : openForReading(path);
    if (file == nullptr) {
        setStatus(s, "%s", kLoadOpenFailed);
    } else {
        if (isHexPath(path)) {
            loadHexFile(file, s.image, MemoryImage::size(), s.statusText);
        } else {
            loadBinary(s, file, device);
        }
        std::fclose(file);
    }
    showStatus(s);
    if (s.ui->hexViewRunning()) {
        s.ui->refreshHexView();
    }
    syncConfigWord(s);
}

void saveBuffer(State& s) {
    std::string path = kInitialPath;
    chooseFile(*s.ui, path, true);
    std::FILE* file = isWildcardPath(path) ? nullptr : createForWriting(path, kNewBufferFileMode);
    setStatus(s, "%s", kSaveOpenFailed);
    if (file == nullptr) {
        s.ui->messageBox(kSaveCreateFailedBox, "Burnet Error", BoxStyle::Error, false);
        return;
    }
    setStatus(s, "%s", kSaveComplete);
    const int device = s.ui->selectedDevice();
    bool written = isHexPath(path) ? saveHex(s, file, device) : saveBinary(s, file, device);
    written = closeAfterWriting(file) && written;
    if (!written) {
        setStatus(s, "%s", kSaveWriteFailed);
    }
    showStatus(s);
}

}  // namespace burnet
