// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/ChipFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/ErrnoText.h"
#include "platform/FileReplacement.h"
#include "platform/ResolvedPath.h"

namespace burnet::sim {

namespace {

constexpr char kMagic[8] = {'B', '8', '4', 'C', 'H', 'I', 'P', '\x02'};
constexpr char kUnnamedMagic[8] = {'B', '8', '4', 'C', 'H', 'I', 'P', '\x01'};
constexpr size_t kNameSize = 8;
// A chip of a longer name (a chip file's "16F628A-X") names it in a field
// of its own size, after a magic of its own; the memory follows as above.
constexpr char kLongNameMagic[8] = {'B', '8', '4', 'C', 'H', 'I', 'P', '\x03'};
constexpr size_t kLongNameSize = 24;
constexpr size_t kProgramSlots = 1024;
constexpr size_t kConfigSlots = 8;
constexpr size_t kMemorySize = 2 * kProgramSlots + 2 * kConfigSlots + kDataCells;
constexpr size_t kLargestFile = sizeof kMagic + kLongNameSize + 2 * size_t{8192} +
                                2 * kConfigSlots + 256 + 2 * (kMostConfigWords - 1);

size_t nameSizeOf(ChipKind kind) {
    return std::strlen(chipName(kind)) <= kNameSize ? kNameSize : kLongNameSize;
}
const char* magicOf(ChipKind kind) {
    return nameSizeOf(kind) == kNameSize ? kMagic : kLongNameMagic;
}

// The program-word slots and cells of a chip's file: 1024 and 64 for the
// first chips, the chip's own where it has more.
size_t programSlotsOf(ChipKind kind) {
    return std::max<size_t>(kProgramSlots, programWordsOf(kind));
}
size_t cellsOf(ChipKind kind) {
    return dataCellsOf(kind);
}
// The calibration word of a chip that has one above 0x2007 (0x2008 on the
// DS41204 chips), as this chip addresses it from 0x2000; 0 otherwise.
uint32_t calibrationWordOf(ChipKind kind) {
    const DeviceEntry& row = profileOf(kind);
    const uint32_t address = row.calibration.wordAddress;
    if (address == 0) {
        return 0;
    }
    const uint32_t here = kConfigBase + (address - row.layout.configBase);
    return here >= kConfigBase + kConfigSlots ? here : 0;
}
// The configuration words past the first (the 16F88's 0x2008), as this
// chip addresses them from 0x2000.
std::vector<uint32_t> laterConfigWordsOf(ChipKind kind) {
    const DeviceEntry& row = profileOf(kind);
    std::vector<uint32_t> addresses;
    for (size_t i = 1; i < row.configWords.size(); ++i) {
        addresses.push_back(kConfigBase + (row.configWords[i].address - row.layout.configBase));
    }
    return addresses;
}
// Whether the file keeps a calibration word of its own after those.
bool keepsCalibrationWord(ChipKind kind) {
    const uint32_t calibration = calibrationWordOf(kind);
    const std::vector<uint32_t> config = laterConfigWordsOf(kind);
    return calibration != 0 && std::find(config.begin(), config.end(), calibration) == config.end();
}
size_t calibrationBytesOf(ChipKind kind) {
    return keepsCalibrationWord(kind) ? 2 : 0;
}
// The words a chip's file keeps after its cells: its later configuration
// words, then its calibration word above 0x2007. The others' files end at
// the cells.
std::vector<uint32_t> laterWordsOf(ChipKind kind) {
    std::vector<uint32_t> addresses = laterConfigWordsOf(kind);
    if (keepsCalibrationWord(kind)) {
        addresses.push_back(calibrationWordOf(kind));
    }
    return addresses;
}
static_assert(sizeof kMagic + kNameSize + kMemorySize == kSimFileSize);
static_assert(sizeof kUnnamedMagic + kMemorySize == kUnnamedSimFileSize);
constexpr size_t kLockNoteSize = 256;

uint16_t wordAt(const std::string& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

void putWord(std::string& bytes, size_t offset, uint16_t word) {
    bytes[offset] = static_cast<char>(word & 0xFF);
    bytes[offset + 1] = static_cast<char>(word >> 8);
}

bool startsWith(const std::string& bytes, const char (&magic)[8]) {
    return bytes.size() >= sizeof magic && std::memcmp(bytes.data(), magic, sizeof magic) == 0;
}

std::string pic(ChipKind kind) {
    return std::string("PIC ") + chipName(kind);
}

// The file's bytes, one more than the layout's size at most; false with the
// reason. A missing file is no bytes and missing set. Never blocks: a FIFO
// or a device is refused before anything is read from it.
bool readChipFileBytes(const std::string& path, std::string& bytes, bool& missing,
                       std::string& error, const std::string& opened = {}) {
    missing = false;
    const int fd = ::open((opened.empty() ? path : opened).c_str(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd == -1) {
        if (errno == ENOENT) {
            missing = true;
            bytes.clear();
            return true;
        }
        error = "cannot read " + path + ": " + errnoText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file";
        return false;
    }
    std::vector<char> buffer(kLargestFile + 1);
    size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            error = "cannot read " + path + ": " + errnoText(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.assign(buffer.data(), got);
    return true;
}

std::string lockPathOf(const std::string& path) {
    return path + ".lock";
}

// Every lock file this program makes begins so; a file of that name that
// does not is the user's, and is neither written nor removed.
constexpr char kLockMark[] = "burnet emulated chip lock\n";
constexpr size_t kLockMarkSize = sizeof kLockMark - 1;

bool onlyHolderNote(const std::string& text) {
    // The note alone, as locks were written before they were marked:
    // "NAME (process PID)\n".
    static const std::string kProcess = " (process ";
    const size_t at = text.rfind(kProcess);
    if (at == std::string::npos || text.size() < at + kProcess.size() + 3 ||
        text.substr(text.size() - 2) != ")\n") {
        return false;
    }
    for (size_t i = at + kProcess.size(); i + 2 < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return text.find('\n') == text.size() - 1;
}

std::string lockText(int fd) {
    char buffer[kLockNoteSize] = {};
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

bool isOurLock(const std::string& text) {
    return text.compare(0, kLockMarkSize, kLockMark) == 0 || onlyHolderNote(text);
}

// The holder's note as it may be shown: one line, without control characters.
std::string printableNote(std::string text) {
    if (text.compare(0, kLockMarkSize, kLockMark) == 0) {
        text.erase(0, kLockMarkSize);
    }
    const size_t end = text.find('\n');
    text = text.substr(0, end);
    std::string shown;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u != 0x7F) {
            shown += c;
        }
    }
    return shown.empty() ? "another program" : shown;
}

// Who holds the lock, as its holder wrote it: a lock file is made whole with
// its mark, and the holder writes its note just after it took the lock, so a
// note not there yet is waited for a little.
std::string lockHolder(int fd) {
    constexpr int kTries = 20;
    constexpr useconds_t kPauseUs = 5000;
    for (int i = 0; i < kTries; ++i) {
        const std::string text = lockText(fd);
        const bool marked = text.compare(0, kLockMarkSize, kLockMark) == 0;
        if (!text.empty() && text.back() == '\n' && (!marked || text.size() > kLockMarkSize)) {
            return printableNote(text);
        }
        ::usleep(kPauseUs);
    }
    return "another program";
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// Puts a new lock file at lockPath, whole: made without a name, its mark
// written, then linked in, which fails (EEXIST) rather than replace a file
// that is there. False with errno when it cannot be made.
bool makeLockFile(const std::string& lockPath) {
    int fd = ::open(folderOf(lockPath).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd == -1 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files here: made under its own name, never over a file.
        fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd == -1) {
            return false;
        }
        const bool marked =
            ::pwrite(fd, kLockMark, kLockMarkSize, 0) == static_cast<ssize_t>(kLockMarkSize);
        ::close(fd);
        return marked;
    }
    if (fd == -1) {
        return false;
    }
    bool made = ::pwrite(fd, kLockMark, kLockMarkSize, 0) == static_cast<ssize_t>(kLockMarkSize);
    if (made) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        made =
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, lockPath.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, lockPath.c_str(), AT_EMPTY_PATH) == 0);
    }
    const int why = errno;
    ::close(fd);
    errno = why;
    return made;
}

// The lock file opened and locked, or -1 with the reason. The lock file is
// this program's own (it carries the mark) and is kept when its holder lets
// go: nothing is ever removed that another program may be about to lock.
// A lock file of another user's, which this one may only read, is locked
// all the same (flock needs no write access), without a note.
int takeLock(const std::string& shown, const std::string& real, std::string& error) {
    const std::string lockPath = lockPathOf(real);
    const std::string lockShown = lockPathOf(shown);
    for (int tries = 0; tries < 100; ++tries) {
        bool writable = true;
        int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd == -1 && errno == EACCES) {
            writable = false;
            fd =
                ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        }
        if (fd == -1 && errno == ENOENT) {
            if (!makeLockFile(lockPath) && errno != EEXIST) {
                error = "cannot lock " + shown + ": cannot create " + lockShown + ": " +
                        errnoText(errno);
                return -1;
            }
            continue;  // made, or made by another meanwhile: opened as it is
        }
        if (fd == -1) {
            error = errno == ELOOP ? lockShown + " is not a lock of this program's; " + shown +
                                         " is not used while it is there"
                                   : "cannot lock " + shown + ": cannot open " + lockShown + ": " +
                                         errnoText(errno);
            return -1;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || !isOurLock(lockText(fd))) {
            ::close(fd);
            error = lockShown + " is not a lock of this program's; " + shown +
                    " is not used while it is there";
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            error = why == EWOULDBLOCK ? shown + " is in use by " + lockHolder(fd)
                                       : "cannot lock " + shown + ": " + errnoText(why);
            ::close(fd);
            return -1;
        }
        if (writable) {
            const std::string text = std::string(kLockMark) + program_invocation_short_name +
                                     " (process " + std::to_string(::getpid()) + ")\n";
            if (::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())) {
                [[maybe_unused]] const int cut = ::ftruncate(fd, static_cast<off_t>(text.size()));
            }
        }
        return fd;
    }
    error = "cannot lock " + shown + ": " + lockShown + " keeps changing";
    return -1;
}

}  // namespace

size_t chipFileSize(ChipKind kind) {
    return sizeof kMagic + nameSizeOf(kind) + 2 * programSlotsOf(kind) + 2 * kConfigSlots +
           cellsOf(kind) + 2 * laterWordsOf(kind).size();
}

std::string encodeChipFile(const EmulatedChip& chip) {
    std::string bytes(chipFileSize(chip.kind()), '\0');
    std::memcpy(bytes.data(), magicOf(chip.kind()), sizeof kMagic);
    const std::string name = chipName(chip.kind());
    const size_t nameSize = nameSizeOf(chip.kind());
    std::memcpy(bytes.data() + sizeof kMagic, name.data(), std::min(name.size(), nameSize));
    size_t at = sizeof kMagic + nameSize;
    for (uint32_t i = 0; i < programSlotsOf(chip.kind()); ++i, at += 2) {
        putWord(bytes, at, i < chip.programWords() ? chip.programWord(i) : kErasedWord);
    }
    for (uint32_t i = 0; i < kConfigSlots; ++i, at += 2) {
        putWord(bytes, at, chip.configWord(kConfigBase + i));
    }
    for (uint32_t i = 0; i < chip.dataCells(); ++i, ++at) {
        bytes[at] = static_cast<char>(chip.dataCell(i));
    }
    for (const uint32_t address : laterWordsOf(chip.kind())) {
        putWord(bytes, at, chip.configWord(address));
        at += 2;
    }
    return bytes;
}

bool decodeChipFile(const std::string& bytes, const std::string& path, EmulatedChip& chip,
                    std::string& error) {
    const bool longName = startsWith(bytes, kLongNameMagic);
    const bool named = longName || startsWith(bytes, kMagic);
    const size_t nameSize = longName ? kLongNameSize : kNameSize;
    if (!named && !startsWith(bytes, kUnnamedMagic)) {
        error = path + " is not an emulated chip file (bad magic)";
        return false;
    }
    // A named file is checked for its chip first: its size is that chip's.
    const size_t size = named ? chipFileSize(chip.kind()) : kUnnamedSimFileSize;
    if (bytes.size() < sizeof kMagic + nameSize) {
        error = path + " has the wrong size for an emulated chip file (" + std::to_string(size) +
                " bytes expected)";
        return false;
    }
    size_t at = sizeof kMagic;
    if (named) {
        std::string name = bytes.substr(at, nameSize);
        name.resize(std::strlen(name.c_str()));
        at += nameSize;
        bool known = false;
        for (ChipKind kind : chipKinds()) {
            if (name == chipName(kind)) {
                known = true;
                if (kind != chip.kind()) {
                    error = path + " holds an emulated " + pic(kind) + ", not a " +
                            pic(chip.kind()) + " (use it as a " + chipName(kind) + ")";
                    return false;
                }
            }
        }
        if (!known) {
            error = path + " holds a chip this program does not know (\"" + name + "\")";
            return false;
        }
    }
    // A file written before the calibration word was kept ends at the
    // cells: the chip keeps the word it holds.
    const bool withoutCalibration = named && calibrationBytesOf(chip.kind()) != 0 &&
                                    bytes.size() == size - calibrationBytesOf(chip.kind());
    if (bytes.size() != size && !withoutCalibration) {
        error = path + " has the wrong size for an emulated chip file (" + std::to_string(size) +
                " bytes expected)";
        return false;
    }
    if (!named) {
        for (uint32_t i = chip.programWords(); i < kProgramSlots; ++i) {
            if (wordAt(bytes, at + 2 * i) != kErasedWord) {
                error = path + " holds program words beyond the " +
                        std::to_string(chip.programWords()) + " of a " + pic(chip.kind()) +
                        " (use it as a chip of 1024 words)";
                return false;
            }
        }
    }
    const uint32_t words =
        named ? chip.programWords() : std::min<uint32_t>(chip.programWords(), kProgramSlots);
    for (uint32_t i = 0; i < words; ++i) {
        chip.setProgramWord(i, wordAt(bytes, at + 2 * i));
    }
    at += 2 * (named ? programSlotsOf(chip.kind()) : kProgramSlots);
    for (uint32_t i = 0; i < kConfigSlots; ++i, at += 2) {
        chip.setConfigWord(kConfigBase + i, wordAt(bytes, at));
    }
    const uint32_t cells = named ? chip.dataCells() : kDataCells;
    for (uint32_t i = 0; i < cells; ++i, ++at) {
        chip.setDataCell(i, static_cast<uint8_t>(bytes[at]));
    }
    std::vector<uint32_t> later = named ? laterWordsOf(chip.kind()) : std::vector<uint32_t>{};
    if (withoutCalibration) {
        later.pop_back();  // the calibration word, last, is not in the file
    }
    for (const uint32_t address : later) {
        chip.setConfigWord(address, wordAt(bytes, at));
        at += 2;
    }
    return true;
}

bool loadChipFile(const std::string& path, EmulatedChip& chip, std::string& error) {
    std::string bytes;
    bool missing = false;
    if (!readChipFileBytes(path, bytes, missing, error)) {
        return false;
    }
    if (missing) {
        chip.factoryState();
        return true;
    }
    return decodeChipFile(bytes, path, chip, error);
}

std::unique_ptr<ChipFile> ChipFile::open(const std::string& path, EmulatedChip& chip,
                                         std::string& error) {
    // What can be told without the lock is told first, so that a refused
    // file leaves nothing behind.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            error = path + " is not a regular file";
            return nullptr;
        }
        if (isReadOnlyFile(path)) {
            error = path + " is read-only; the emulated chip cannot be kept in it";
            return nullptr;
        }
    }
    const std::string real = resolvedPath(path);
    const int fd = takeLock(path, real, error);
    if (fd == -1) {
        return nullptr;
    }
    // What a program killed while it replaced this file may have left.
    removeStaleReplacements(folderOf(real));
    std::unique_ptr<ChipFile> file(new ChipFile(path, real, fd));
    if (!file->readInto(chip, error)) {
        return nullptr;
    }
    return file;
}

ChipFile::~ChipFile() {
    // The lock file stays for the next holder.
    ::close(lockFd_);
}

bool ChipFile::readInto(EmulatedChip& chip, std::string& error) {
    std::string bytes;
    bool missing = false;
    if (!readChipFileBytes(path_, bytes, missing, error, real_)) {
        return false;
    }
    if (missing) {
        chip.factoryState();
    } else if (!decodeChipFile(bytes, path_, chip, error)) {
        return false;
    }
    held_ = encodeChipFile(chip);
    return true;
}

bool ChipFile::reload(EmulatedChip& chip, std::string& error) {
    return readInto(chip, error);
}

bool ChipFile::save(const EmulatedChip& chip, std::string& error) {
    std::string bytes = encodeChipFile(chip);
    if (bytes == held_) {
        saveError_.clear();
        return true;
    }
    if (!replaceFileContents(real_, bytes, error, path_)) {
        saveError_ = error;
        return false;
    }
    saveError_.clear();
    held_ = std::move(bytes);
    return true;
}

void keepChipInFile(EmulatedChip& chip, ChipFile& file,
                    std::function<void(const std::string&)> onFault) {
    chip.setOnEnterProgrammingMode([&chip, &file, onFault] {
        std::string error;
        if (!file.reload(chip, error)) {
            onFault("The emulated chip's file could not be read:\n" + error);
        }
    });
    chip.setOnLeaveProgrammingMode([&chip, &file, onFault] {
        std::string error;
        if (!file.save(chip, error)) {
            onFault("The emulated chip's memory was not saved:\n" + error);
        }
    });
}

}  // namespace burnet::sim
