#include "app/cli/ImageFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli/HexText.h"
#include "chip/ConfigWordControls.h"
#include "files/BufferFiles.h"
#include "files/FileAccess.h"
#include "files/HexReader.h"

namespace burnet::cli {

namespace {

constexpr size_t kHexFileLimit = 1 << 20;  // far above any file for these chips
constexpr mode_t kNewFileMode = 0666;      // less the umask
constexpr uint32_t kErasedConfigWords[] = {0x2000, 0x2001, 0x2002, 0x2003, 0x2007};

std::string systemReason(int error) {
    return error != 0 ? std::strerror(error) : "not a regular file";
}

bool isReaderMessage(const char* status) {
    return std::strcmp(status, kHexInvalidAddress) == 0 ||
           std::strcmp(status, kHexInvalidChecksum) == 0 ||
           std::strcmp(status, kLoadOpenFailed) == 0;
}

void fill(MemoryImage& image, uint8_t value) {
    for (size_t i = 0; i < kImageSize; ++i) {
        image.put(i, value);
    }
}

}  // namespace

void fillWithZeros(MemoryImage& image) {
    fill(image, 0x00);
}

void fillAsErasedChip(MemoryImage& image) {
    fill(image, 0x00);
    for (uint32_t w = 0; w < kConfigArea / 2; ++w) {
        image.putWord(codeOffset(w), 0x3FFF);
    }
    for (uint32_t address : kErasedConfigWords) {
        image.putWord(configOffset(address), 0x3FFF);
    }
    for (uint32_t c = 0; c < kDataCells; ++c) {
        image.put(dataOffset(c), 0xFF);
    }
}

bool readSmallFile(const std::string& path, size_t limit, std::string& bytes,
                   std::string& message) {
    errno = 0;
    std::FILE* file = openForReading(path);
    if (file == nullptr) {
        message = "cannot open " + path + ": " + systemReason(errno);
        return false;
    }
    bytes.clear();
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
        if (bytes.size() > limit) {
            std::fclose(file);
            message = path + " is too large for a file of these chips";
            return false;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        message = "cannot read " + path;
        return false;
    }
    return true;
}

bool canWriteFileAt(const std::string& path, std::string& message) {
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat info {};
    int reason = 0;
    if (stat(folder.c_str(), &info) != 0) {
        reason = errno;
    } else if (!S_ISDIR(info.st_mode)) {
        reason = ENOTDIR;
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = errno;
    }
    if (reason != 0) {
        message = "cannot create " + path + ": " + systemReason(reason);
        return false;
    }
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            reason = EISDIR;
        } else if (access(path.c_str(), W_OK) != 0) {
            reason = errno;
        }
    }
    if (reason != 0) {
        message = "cannot write " + path + ": " + systemReason(reason);
        return false;
    }
    return true;
}

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& message) {
    errno = 0;
    std::FILE* file = createForWriting(path, kNewFileMode);
    if (file == nullptr) {
        message = "cannot create " + path + ": " + systemReason(errno);
        return false;
    }
    bool ok = writeAll(file, bytes.data(), bytes.size());
    ok = closeAfterWriting(file) && ok;
    if (!ok) {
        message = "cannot write " + path;
    }
    return ok;
}

LoadResult loadImageFile(State& s, TerminalUi& ui, const std::string& path) {
    LoadResult result;
    if (isHexPath(path)) {
        std::string bytes;
        if (!readSmallFile(path, kHexFileLimit, bytes, result.message)) {
            return result;
        }
        std::string reason;
        if (!checkHexText(bytes, reason)) {
            result.message = path + " is not an Intel HEX file: " + reason;
            return result;
        }
    } else {
        errno = 0;
        std::FILE* file = openForReading(path);
        if (file == nullptr) {
            result.message = "cannot open " + path + ": " + systemReason(errno);
            return result;
        }
        std::fclose(file);
    }
    ui.chosenPaths.push_back(path);
    loadBuffer(s);
    result.loadedAny = true;
    if (isReaderMessage(s.statusText)) {
        result.message = path + ": " + s.statusText;
        return result;
    }
    result.ok = true;
    return result;
}

NamedBytes namedBytes(const State& s, bool codeBox, bool dataBox, const std::string& path) {
    NamedBytes named{};
    if (isHexPath(path)) {
        // Loaded over two images of different fill: a byte the file names
        // holds the same value in both.
        MemoryImage low, high;
        fill(low, 0x00);
        fill(high, 0xFF);
        char status[kStatusTextSize] = {};
        for (MemoryImage* image : {&low, &high}) {
            if (std::FILE* file = openForReading(path)) {
                loadHexFile(file, *image, MemoryImage::size(), status);
                std::fclose(file);
            }
        }
        for (size_t i = 0; i < kImageSize; ++i) {
            named[i] = low.at(i) == high.at(i);
        }
        return named;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return named;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    const size_t codeLength = codePartLength(s, s.ui->selectedDevice());
    const size_t dataLength =
        std::min<size_t>(deviceRow(s.devices, s.ui->selectedDevice()).dataBytes, kDataPartMax);
    size_t offset = 0;
    if (codeBox) {
        for (size_t i = 0; i < std::min(size, codeLength); ++i) {
            named[kCodeArea + i] = true;
        }
        offset = codeLength;
    }
    if (dataBox && size > offset) {
        for (size_t i = 0; i < std::min(size - offset, dataLength); ++i) {
            named[kConfigArea + i] = true;
        }
    }
    return named;
}

bool saveImageFile(State& s, TerminalUi& ui, const std::string& path, SaveFormat format,
                   bool withCode, bool withData, std::string& message) {
    if (format == SaveFormat::RawImage) {
        const auto bytes = s.image.snapshot();
        return writeWholeFile(path, std::string(bytes.begin(), bytes.end()), message);
    }
    if (isHexPath(path)) {
        const DeviceEntry& row = deviceRow(s.devices, ui.selectedDevice());
        return writeWholeFile(path, completeHexText(s.image, row.codeWords, withCode, withData),
                              message);
    }
    ui.chosenPaths.push_back(path);
    saveBuffer(s);
    if (std::strcmp(s.statusText, kSaveComplete) != 0) {
        message = path + ": " + s.statusText;
        return false;
    }
    return true;
}

}  // namespace burnet::cli
