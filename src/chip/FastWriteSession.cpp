#include "chip/FastWriteSession.h"

#include <algorithm>

#include "chip/ChipOperations.h"
#include "chip/ChipSteps.h"
#include "chip/Confirmations.h"
#include "chip/DeviceId.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr char kStartText[] = "Writing what differs to %s...";
constexpr char kDoneText[] = "Writing what differs complete...";
constexpr char kAborted[] = "Operation aborted after error !!!";
constexpr uint32_t kFirstConfigAddress = 0x2000;
constexpr uint32_t kIdWords = 4;
constexpr uint32_t kConfigWordAddress = 0x2007;
constexpr uint16_t kCellBits = 0xFF;
constexpr uint32_t kFirstCellAddress = kCellAddressBase;  // where a comparison puts the cells

// One job: the state, what the file names, the chip's cycle and the tally.
struct Job {
    State& s;
    const ImageMask& named;
    uint32_t cycleMs;
    FastWriteResult& result;
    const ImageLayout& layout;

    bool linkFailed() const { return s.linkTimeout != 0 || s.sessionFailed != 0; }
    bool wordNamed(size_t offset) const { return named[offset] || named[offset + 1]; }
};

// A location that did not read back; read is a word the chip returned.
void mismatch(Job& j, uint32_t address, bool cell, uint16_t wanted, int32_t read) {
    j.result.mismatches.push_back(ImageDifference{cell ? kFirstCellAddress + address : address,
                                                  cell, wanted, static_cast<uint16_t>(read)});
}

// Reads the program-memory word at the counter and, when it is not the
// wanted one, programs and reads it back. False when the link failed.
bool bringWord(Job& j, uint32_t address, uint16_t wanted) {
    const int32_t held = readItem(j.s, kReadProgramData);
    if (j.linkFailed()) {
        return false;
    }
    if (held == wanted) {
        ++j.result.wordsSkipped;
        return true;
    }
    sendCommand(j.s, kLoadProgramData);
    programLoadedWord(j.s, wanted, j.cycleMs);
    const int32_t read = readItem(j.s, kReadProgramData);
    ++j.result.wordsProgrammed;
    if (j.linkFailed()) {
        return false;
    }
    if (read != wanted) {
        mismatch(j, address, false, wanted, read);
    }
    return true;
}

// The same for the data cell at the counter: cells are the low 8 bits.
bool bringCell(Job& j, uint32_t cell, uint8_t wanted) {
    const int32_t held = readItem(j.s, kReadDataMemory);
    if (j.linkFailed()) {
        return false;
    }
    if ((held & kCellBits) == wanted) {
        ++j.result.cellsSkipped;
        return true;
    }
    sendCommand(j.s, kLoadDataMemory);
    programLoadedWord(j.s, wanted, j.cycleMs);
    const int32_t read = readItem(j.s, kReadDataMemory);
    ++j.result.cellsProgrammed;
    if (j.linkFailed()) {
        return false;
    }
    if ((read & kCellBits) != wanted) {
        mismatch(j, cell, true, wanted, read & kCellBits);
    }
    return true;
}

// Load Configuration: the counter to 0x2000. False when the link failed.
bool loadConfiguration(Job& j) {
    sendCommand(j.s, kLoadConfiguration);
    if (j.linkFailed()) {
        return false;
    }
    sendLoadConfigurationWord(j.s);
    return true;
}

void increment(Job& j, uint32_t times) {
    for (uint32_t i = 0; i < times; ++i) {
        sendCommand(j.s, kIncrementAddress);
    }
}

// The first period: the chip's configuration word, and the erase when the
// file cannot be written over what the chip holds. False when the link failed.
bool readConfigWordAndErase(Job& j, const DeviceEntry& row, int32_t& chipConfigWord) {
    State& s = j.s;
    enterProgramMode(s, kFastMclrWaits);
    if (j.linkFailed() || !loadConfiguration(j)) {
        return false;
    }
    // A chip with a device ID answers first: nothing is written to an empty
    // socket or to another chip. The check's box, if any, is shown with the
    // chip held in programming mode, which only waits.
    int32_t deviceId = -1;
    if (row.caps.deviceId != 0) {
        increment(j, kDeviceIdAddress - kFirstConfigAddress);
        deviceId = readItem(s, kReadProgramData);
        if (j.linkFailed()) {
            return false;
        }
        increment(j, kConfigWordAddress - kDeviceIdAddress);
    } else {
        increment(j, kConfigWordAddress - kFirstConfigAddress);
    }
    chipConfigWord = readItem(s, kReadProgramData);
    if (j.linkFailed()) {
        return false;
    }
    if (!deviceIdReadAllowsWork(s, row, ChipWork::Write, deviceId)) {
        leaveProgramMode(s);
        return false;
    }
    const size_t at = j.layout.configOffset(kConfigWordAddress);
    j.result.eraseNeed = fastWriteEraseNeed(row, static_cast<uint16_t>(chipConfigWord),
                                            j.wordNamed(at), s.image.word(at));
    if (j.result.eraseNeed != EraseNeed::None) {
        if (!s.options.autoChipErase) {
            j.result.eraseRefused = true;
            leaveProgramMode(s);
            return false;
        }
        eraseChipAtConfigWord(s, row, row.cycle.eraseMs);
        j.result.erased = true;
    }
    leaveProgramMode(s);
    return !j.linkFailed();
}

// The second period, program and data memory: from counter value 0 up to the
// last location the file names.
bool writeCodeAndData(Job& j, uint32_t words, uint32_t cells) {
    State& s = j.s;
    uint32_t end = 0;
    const ImageLayout& l = j.layout;
    for (uint32_t w = 0; w < words; ++w) {
        end = j.wordNamed(l.codeOffset(w)) ? w + 1 : end;
    }
    for (uint32_t c = 0; c < cells; ++c) {
        end = j.named[l.dataOffset(c)] ? std::max(end, c + 1) : end;
    }
    for (uint32_t a = 0; a < end; ++a) {
        if (a < cells && j.named[l.dataOffset(a)] &&
            !bringCell(j, a, s.image.at(l.dataOffset(a)))) {
            return false;
        }
        if (a < words && j.wordNamed(l.codeOffset(a)) &&
            !bringWord(j, a, s.image.word(l.codeOffset(a)))) {
            return false;
        }
        sendCommand(s, kIncrementAddress);
        if (a % kProgressStep == 0) {
            s.ui->setProgress(static_cast<uint16_t>(end), static_cast<int32_t>(a));
        }
    }
    return !j.linkFailed();
}

// Then the ID words and the configuration word, which is written last, after
// every word it might protect has been read back. A configuration word the
// file does not name is still read back: it must be what it was (unless the
// chip was erased, which cleared it).
bool writeConfigArea(Job& j, int32_t chipConfigWord) {
    State& s = j.s;
    if (!loadConfiguration(j)) {
        return false;
    }
    for (uint32_t k = 0; k < kIdWords; ++k) {
        const uint32_t address = kFirstConfigAddress + k;
        if (j.wordNamed(j.layout.configOffset(address)) &&
            !bringWord(j, address, s.image.word(j.layout.configOffset(address)))) {
            return false;
        }
        sendCommand(s, kIncrementAddress);
    }
    increment(j, kConfigWordAddress - kFirstConfigAddress - kIdWords);
    const size_t at = j.layout.configOffset(kConfigWordAddress);
    if (j.wordNamed(at)) {
        return bringWord(j, kConfigWordAddress, s.image.word(at));
    }
    const int32_t read = readItem(s, kReadProgramData);
    if (j.linkFailed()) {
        return false;
    }
    if (!j.result.erased && read != chipConfigWord) {
        mismatch(j, kConfigWordAddress, false, static_cast<uint16_t>(chipConfigWord), read);
    }
    return true;
}

}  // namespace

EraseNeed fastWriteEraseNeed(const DeviceEntry& row, uint16_t chipConfigWord,
                             bool fileNamesConfigWord, uint16_t fileConfigWord) {
    const uint16_t protection = row.caps.codeProtection | row.caps.dataProtection;
    const uint16_t chipProtection = chipConfigWord & protection;
    if (chipProtection != protection) {
        return EraseNeed::CodeProtected;
    }
    if (fileNamesConfigWord && (fileConfigWord & protection) != chipProtection) {
        return EraseNeed::ProtectionChanges;
    }
    return row.cycle.erasesFirst ? EraseNeed::None : EraseNeed::CycleWritesOnly;
}

FastWriteResult FastWriteSession(State& s, const ImageMask& named) {
    FastWriteResult result;
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    s.sessionFailed = 0;
    if (!writeConfirmed(s)) {
        result.cancelled = true;
        return result;
    }
    setStatus(s, kStartText, row.name);
    showStatus(s);
    s.ui->setProgress(100, 0);
    s.ui->showProgressBar(true);

    Job job{s, named, row.cycle.cycleMs, result, row.layout};
    const uint32_t words = std::min<uint32_t>(row.codeWords, row.layout.codeSlots);
    const uint32_t cells = std::min<uint32_t>(row.dataBytes, row.layout.dataCells);
    int32_t chipConfigWord = 0;
    bool done = readConfigWordAndErase(job, row, chipConfigWord);
    if (done) {
        enterProgramMode(s, kFastMclrWaits);
        done = !job.linkFailed() && writeCodeAndData(job, words, cells) &&
               writeConfigArea(job, chipConfigWord);
        if (done) {
            leaveProgramMode(s);
            done = !job.linkFailed();
        }
    }

    s.ui->showProgressBar(false);
    // Cells were met between the words; they are listed after them.
    std::stable_sort(
        result.mismatches.begin(), result.mismatches.end(),
        [](const ImageDifference& a, const ImageDifference& b) { return !a.cell && b.cell; });
    if (done && result.mismatches.empty()) {
        setStatus(s, "%s", kDoneText);
    } else {
        s.sessionFailed = 1;
        setStatus(s, "%s", kAborted);
    }
    showStatus(s);
    return result;
}

}  // namespace burnet
