// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/FastWriteSession.h"
#include "chip/LowVoltageBit.h"

#include <algorithm>
#include <vector>

#include "chip/BoardBlocks.h"
#include "chip/Calibration.h"
#include "chip/ChipOperations.h"
#include "chip/ChipSteps.h"
#include "chip/Confirmations.h"
#include "chip/DeviceId.h"
#include "chip/WrapCheck.h"
#include "chip/families/RowFastWrite.h"
#include "platform/Clock.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr char kStartText[] = "Writing what differs to %s...";
constexpr char kDoneText[] = "Writing what differs complete...";
constexpr char kAborted[] = "Operation aborted after error !!!";
constexpr uint32_t kFirstConfigAddress = 0x2000;
constexpr uint32_t kIdWords = 4;
constexpr uint16_t kCellBits = 0xFF;
constexpr uint32_t kFirstCellAddress = kCellAddressBase;  // where a comparison puts the cells

constexpr uint8_t kBeginProgrammingOnly = chipfacts::kBeginProgrammingOnly;
constexpr int32_t kErasedWord = 0x3FFF;

// One job: the state, what the file names, the chip's facts and the tally.
struct Job {
    State& s;
    ImageMask& named;  // what is written: what the file names, and the calibration
    const ChipFacts& facts;
    FastWriteResult& result;
    const ImageLayout& layout;
    const DeviceEntry& row;
    // The program words as the chip holds them, when the first period read
    // them all (a chip with Begin Programming Only); empty otherwise.
    std::vector<int32_t> held;
    // The program words as the chip holds them, read in blocks through a
    // board that says who it is, on a chip without Begin Programming Only;
    // empty otherwise. Unlike held, they change no choice of erase.
    std::vector<int32_t> known;

    bool linkFailed() const { return s.linkTimeout != 0 || s.sessionFailed != 0; }
    bool wordNamed(size_t offset) const { return named[offset] || named[offset + 1]; }
    // An erased word (0x3FFF) needs no erase before it is written: on a chip
    // with Begin Programming Only that is the quicker cycle.
    bool programOnlyInto(int32_t held) const {
        return facts.programOnly.ms != 0 && held == kErasedWord;
    }
};

// What a program word must end as: the file's word, or what the chip held
// when the file does not name it.
int32_t wantedWord(const Job& j, uint32_t w) {
    const size_t at = j.layout.codeOffset(w);
    if (j.wordNamed(at)) {
        return j.s.image.word(at);
    }
    return w < j.held.size() ? j.held[w] : -1;
}

// A location that did not read back; read is a word the chip returned.
void mismatch(Job& j, uint32_t address, bool cell, uint16_t wanted, int32_t read) {
    j.result.mismatches.push_back(ImageDifference{cell ? kFirstCellAddress + address : address,
                                                  cell, wanted, static_cast<uint16_t>(read)});
}

// Reads the word at the counter (or takes what is known it holds) and, when
// it is not the wanted one, programs and reads it back: with Begin
// Programming Only into erased program memory, else with Begin
// Erase/Programming. False when the link failed.
bool bringWord(Job& j, uint32_t address, uint16_t wanted, int32_t known = -1) {
    const int32_t held = known >= 0 ? known : readItem(j.s, kReadProgramData);
    if (j.linkFailed()) {
        return false;
    }
    if (readBackHolds(j.row, address, wanted, held)) {
        ++j.result.wordsSkipped;
        return true;
    }
    sendCommand(j.s, kLoadProgramData);
    const bool programOnly = j.programOnlyInto(held);
    j.result.programOnly = j.result.programOnly || programOnly;
    sendDataWord(j.s, wanted);
    sendCommand(j.s, programOnly ? kBeginProgrammingOnly : uint8_t{kBeginProgramming});
    j.s.clock->sleepMs(programOnly ? j.facts.programOnly.ms : j.facts.wordCycle.ms);
    const int32_t read = readItem(j.s, kReadProgramData);
    ++j.result.wordsProgrammed;
    if (j.linkFailed()) {
        return false;
    }
    if (!readBackHolds(j.row, address, wanted, read)) {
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
    programLoadedWord(j.s, wanted, j.facts.cellCycle.ms);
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

bool namesProgramWords(const Job& j, uint32_t words) {
    for (uint32_t w = 0; w < words; ++w) {
        if (j.wordNamed(j.layout.codeOffset(w))) {
            return true;
        }
    }
    return false;
}

// Whether a bulk erase of program memory and Begin Programming Only for every
// word not left erased takes less chip time than writing each word that
// changes as it is (command 24 into an erased word, else command 8). Words
// the file does not name are written back after the erase.
bool eraseIsQuicker(const Job& j, const DeviceEntry& row) {
    uint64_t changedMs = 0;
    uint64_t eraseMs = row.cycle.eraseMs;
    for (uint32_t w = 0; w < j.held.size(); ++w) {
        const int32_t wanted = wantedWord(j, w);
        if (wanted != j.held[w]) {
            changedMs +=
                j.programOnlyInto(j.held[w]) ? j.facts.programOnly.ms : j.facts.wordCycle.ms;
        }
        if (wanted != kErasedWord) {
            eraseMs += j.facts.programOnly.ms;
        }
    }
    return eraseMs < changedMs;
}

// Whether the program memory read in the first period shows that no smaller
// chip of the device list sits in the socket: a chip of n words reads word
// a + n as word a, so one pair that differs rules it out. Nothing is known
// after an erase (every word reads erased then).
bool noSmallerChipFits(const Job& j, uint32_t words) {
    const std::vector<int32_t>& read = !j.held.empty() ? j.held : j.known;
    if (read.size() < words || j.result.erased || j.result.programMemoryErased) {
        return false;
    }
    for (const DeviceEntry& row : j.s.devices) {
        const uint32_t n = row.codeWords;
        if (n == 0 || n >= words) {
            continue;
        }
        bool differs = false;
        for (uint32_t a = 0; a + n < words && !differs; ++a) {
            differs = read[a] != read[a + n];
        }
        if (!differs) {
            return false;
        }
    }
    return true;
}

// Program words from..to-1, each known to hold another value, through the
// board's blocks: the board programs each with Begin Erase/Programming,
// waits the word's cycle, reads it back and steps the counter on. False
// when the link failed.
bool bringWordsInBlocks(Job& j, uint32_t from, uint32_t to) {
    const bool sent = programInBlocks(
        j.s, 'C', j.facts.wordCycle.ms, to - from,
        [&](uint32_t i) { return static_cast<uint16_t>(wantedWord(j, from + i)); },
        [&](uint32_t i, uint16_t read) {
            const auto wanted = static_cast<uint16_t>(wantedWord(j, from + i));
            ++j.result.wordsProgrammed;
            if (read != wanted) {
                mismatch(j, from + i, false, wanted, read);
            }
            return true;
        });
    return sent && !j.linkFailed();
}

// The first period: the chip's configuration word, and the erase when the
// file cannot be written over what the chip holds. False when the link failed.
bool readConfigWordAndErase(Job& j, const DeviceEntry& row, uint32_t words,
                            int32_t& chipConfigWord) {
    State& s = j.s;
    enterChipProgramMode(s, kFastMclrWaits);
    if (j.linkFailed()) {
        return false;
    }
    // A chip with Begin Programming Only may be quicker to erase and write
    // whole: what it holds decides, so its program memory is read first.
    const ChipCalibration& cal = row.calibration;
    const bool osccalHere = cal.osccalLastWord && row.codeWords == words;
    int32_t osccal = -1;
    if (namesProgramWords(j, words) && (j.facts.programOnly.ms != 0 || blocksOffered(s))) {
        std::vector<int32_t>& into = j.facts.programOnly.ms != 0 ? j.held : j.known;
        into.resize(words);
        if (blocksOffered(s)) {
            if (!readInBlocks(s, kReadProgramData, words,
                              [&into](uint32_t w, uint16_t word) { into[w] = word; })) {
                return false;
            }
        } else {
            for (uint32_t w = 0; w < words; ++w) {
                into[w] = readItem(s, kReadProgramData);
                if (j.linkFailed()) {
                    return false;
                }
                sendCommand(s, kIncrementAddress);
            }
        }
        osccal = osccalHere ? into[words - 1] : -1;
    } else if (osccalHere) {
        // The factory OSCCAL at the last word, read on the way in this entry.
        increment(j, words - 1);
        osccal = readItem(s, kReadProgramData);
    }
    if (!loadConfiguration(j)) {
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
    int32_t calibrationWord = -1;
    if (cal.wordAddress > kConfigWordAddress) {
        increment(j, cal.wordAddress - kConfigWordAddress);
        calibrationWord = readItem(s, kReadProgramData);
    }
    if (j.linkFailed()) {
        return false;
    }
    if (!deviceIdReadAllowsWork(s, row, ChipWork::Write, deviceId)) {
        leaveProgramMode(s);
        return false;
    }
    const size_t at = j.layout.configOffset(j.layout.configWordAddress());
    j.result.eraseNeed = fastWriteEraseNeed(row, static_cast<uint16_t>(chipConfigWord),
                                            j.wordNamed(at), s.image.word(at));
    // The factory calibration, read in this entry before anything is
    // written, goes into the image (its protection bits, which decide the
    // erase, stay as they are); a chip that has lost it stops here.
    if (cal.any()) {
        keepCalibrationRead(s, row, osccal, chipConfigWord, calibrationWord);
        if (!calibrationUsable(s, row)) {
            leaveProgramMode(s);
            return false;
        }
        applyCalibrationToImage(s, row);
    }
    if (j.result.eraseNeed != EraseNeed::None) {
        if (!s.options.autoChipErase) {
            j.result.eraseRefused = true;
            leaveProgramMode(s);
            return false;
        }
        // From Load Configuration up to 0x2007 again, as the erase sequence
        // has it, rather than straight after the reads.
        runEraseSequence(s, j.facts.chipErase, row.cycle.eraseMs);
        j.result.erased = true;
        // The erase took the configuration word: one the file does not name
        // is written back erased but for the factory calibration bits.
        if (cal.configBits != 0 && s.calibration.held && !j.wordNamed(at)) {
            s.image.putWord(at,
                            (kErasedWord & ~cal.configBits) |
                                (static_cast<uint32_t>(s.calibration.configBits) & cal.configBits));
            j.named.set(at);
            j.named.set(at + 1);
        }
        // Every program word now reads erased: none is read before it is
        // written (each is still read back after).
        std::fill(j.held.begin(), j.held.end(), kErasedWord);
        j.known.assign(words, kErasedWord);
    } else if (!j.held.empty() && eraseIsQuicker(j, row)) {
        j.result.programMemoryErased = true;  // at the start of the second period
    }
    // Programming mode is left by the entry of the second period.
    return !j.linkFailed();
}

// The second period, program and data memory: from counter value 0 up to the
// last location the file names.
bool writeCodeAndData(Job& j, const DeviceEntry& row, uint32_t words, uint32_t cells) {
    State& s = j.s;
    uint32_t end = 0;
    for (uint32_t w = 0; w < words; ++w) {
        end = j.wordNamed(j.layout.codeOffset(w)) ? w + 1 : end;
    }
    if (j.result.programMemoryErased) {
        // Bulk Erase Program Memory at counter value 0 (the ID words stay);
        // every word not left erased is written again, the file's or the
        // chip's own.
        runEraseSequence(s, j.facts.programErase, row.cycle.eraseMs);
        std::fill(j.held.begin(), j.held.end(), kErasedWord);
        end = words;
    }
    for (uint32_t c = 0; c < cells; ++c) {
        end = j.named[j.layout.dataOffset(c)] ? std::max(end, c + 1) : end;
    }
    const std::vector<int32_t>& known = !j.held.empty() ? j.held : j.known;
    // Whether the address needs nothing but the step to the next: no named
    // cell, and no word to bring or one known to be there already.
    auto onlyPassed = [&](uint32_t a) {
        if (a < cells && j.named[j.layout.dataOffset(a)]) {
            return false;
        }
        const int32_t wanted = a < words ? wantedWord(j, a) : -1;
        const bool brought =
            wanted >= 0 && (j.wordNamed(j.layout.codeOffset(a)) || j.result.programMemoryErased);
        return !brought || (a < known.size() && known[a] == wanted);
    };
    // Past the last location that needs more than the step to it, nothing is
    // read again once the first period's read has shown that no smaller chip
    // is in the socket (whose counter would wrap onto words written here):
    // the configuration stage's Load Configuration goes to 0x2000 from
    // anywhere. The words left are counted as skipped, as passed ones are.
    if (blocksOffered(s) && noSmallerChipFits(j, words)) {
        while (end > 0 && onlyPassed(end - 1)) {
            --end;
            const int32_t wanted = end < words ? wantedWord(j, end) : -1;
            if (wanted >= 0 && j.wordNamed(j.layout.codeOffset(end))) {
                ++j.result.wordsSkipped;
            }
        }
    }
    // Whether the word at a is to be programmed over a value known to differ,
    // with Begin Erase/Programming.
    auto inBlock = [&](uint32_t a) {
        const int32_t wanted = a < words ? wantedWord(j, a) : -1;
        const bool brought =
            wanted >= 0 && (j.wordNamed(j.layout.codeOffset(a)) || j.result.programMemoryErased);
        const int32_t held = a < known.size() ? known[a] : -1;
        return brought && held >= 0 && held != wanted && !j.programOnlyInto(held);
    };
    for (uint32_t a = 0; a < end; ++a) {
        if (blocksOffered(s) && onlyPassed(a)) {
            // A run of such addresses is passed in blocks of reads, each of
            // which steps the counter on; the words are counted as skipped.
            uint32_t b = a;
            while (b < end && onlyPassed(b)) {
                const int32_t wanted = b < words ? wantedWord(j, b) : -1;
                if (wanted >= 0 &&
                    (j.wordNamed(j.layout.codeOffset(b)) || j.result.programMemoryErased)) {
                    ++j.result.wordsSkipped;
                }
                ++b;
            }
            // Every word read is compared with the one known to be there:
            // a word that is not is a mismatch, not a word skipped unseen.
            const auto compare = [&j, &known, a, words](uint32_t i, uint16_t read) {
                const uint32_t w = a + i;
                if (w < words && w < known.size() && known[w] >= 0 && known[w] != read) {
                    mismatch(j, w, false, static_cast<uint16_t>(known[w]), read);
                }
            };
            if (!readInBlocks(s, kReadProgramData, b - a, compare)) {
                return false;
            }
            s.ui->setProgress(static_cast<uint16_t>(end), static_cast<int32_t>(b - 1));
            a = b - 1;
            continue;
        }
        if (a < cells && j.named[j.layout.dataOffset(a)] &&
            !bringCell(j, a, s.image.at(j.layout.dataOffset(a)))) {
            return false;
        }
        if (blocksOffered(s) && inBlock(a)) {
            // A run of words to program, with no cell named after its first,
            // goes in blocks, which step the counter on themselves.
            uint32_t b = a + 1;
            while (b < end && inBlock(b) && !(b < cells && j.named[j.layout.dataOffset(b)])) {
                ++b;
            }
            if (!bringWordsInBlocks(j, a, b)) {
                return false;
            }
            s.ui->setProgress(static_cast<uint16_t>(end), static_cast<int32_t>(b - 1));
            a = b - 1;
            continue;
        }
        const int32_t wanted = a < words ? wantedWord(j, a) : -1;
        const bool brought =
            wanted >= 0 && (j.wordNamed(j.layout.codeOffset(a)) || j.result.programMemoryErased);
        const int32_t held = a < known.size() ? known[a] : -1;
        if (brought && !bringWord(j, a, static_cast<uint16_t>(wanted), held)) {
            return false;
        }
        sendCommand(s, kIncrementAddress);
        if (a % kProgressStep == 0) {
            s.ui->setProgress(static_cast<uint16_t>(end), static_cast<int32_t>(a));
        }
    }
    return !j.linkFailed();
}

// A smaller chip in the socket took later words over earlier ones: the
// words that would show it are read again. False when the link failed; a
// changed word is a mismatch.
bool checkNoWrap(Job& j, uint32_t words) {
    State& s = j.s;
    if (blocksOffered(s) && noSmallerChipFits(j, words)) {
        return true;  // the first period's read has ruled every smaller chip out
    }
    // What went to each address: the file's word, or, after a bulk erase of
    // program memory, the chip's own word written back.
    const WordWritten written = [&j](uint32_t w) -> int32_t {
        return j.wordNamed(j.layout.codeOffset(w)) || j.result.programMemoryErased
                   ? wantedWord(j, w)
                   : -1;
    };
    uint32_t end = 0;
    for (uint32_t w = 0; w < words; ++w) {
        end = written(w) >= 0 ? w + 1 : end;
    }
    const std::vector<uint32_t> witnesses = wrapWitnesses(s.devices, end, written);
    if (witnesses.empty()) {
        return true;
    }
    // Past the last word of the whole memory the counter is where word 0
    // answers; short of it, a fresh entry puts it there.
    if (end != words) {
        enterChipProgramModeAgain(s, kFastMclrWaits);
        if (j.linkFailed()) {
            return false;
        }
    }
    const WrapReadBack back = readWrapWitnesses(s, witnesses, written);
    if (back.linkFailed || j.linkFailed()) {
        return false;
    }
    if (!back.held) {
        mismatch(j, back.address, false, back.expected, back.read);
    }
    return true;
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
    const uint32_t base = j.layout.configBase;
    for (uint32_t k = 0; k < kIdWords; ++k) {
        const uint32_t address = base + k;
        if (j.wordNamed(j.layout.configOffset(address)) &&
            !bringWord(j, address, s.image.word(j.layout.configOffset(address)))) {
            return false;
        }
        sendCommand(s, kIncrementAddress);
    }
    uint32_t counter = base + kIdWords;
    const uint32_t first = j.layout.configWordAddress();
    const size_t words = std::max<size_t>(1, j.row.configWords.size());
    for (size_t w = 0; w < words; ++w) {
        const uint32_t address = j.row.configWords.empty() ? first : j.row.configWords[w].address;
        increment(j, address - counter);
        counter = address;
        const size_t at = j.layout.configOffset(address);
        if (j.wordNamed(at)) {
            if (!bringWord(j, address, s.image.word(at))) {
                return false;
            }
            continue;
        }
        // Only the first word was read before: the others are left as they are.
        if (address != first) {
            continue;
        }
        const int32_t read = readItem(s, kReadProgramData);
        if (j.linkFailed()) {
            return false;
        }
        if (!j.result.erased &&
            !readBackHolds(j.row, address, static_cast<uint32_t>(chipConfigWord), read)) {
            mismatch(j, address, false, static_cast<uint16_t>(chipConfigWord), read);
        }
    }
    return true;
}

// The calibration word above the configuration word (0x2008), read again
// in the same entry, from Load Configuration: it must read as it did before.
bool calibrationWordStays(Job& j) {
    const uint32_t address = j.row.calibration.wordAddress;
    if (address <= kConfigWordAddress || !j.s.calibration.held) {
        return true;
    }
    if (!loadConfiguration(j)) {
        return false;
    }
    increment(j, address - j.layout.configBase);
    const int32_t read = readItem(j.s, kReadProgramData);
    if (j.linkFailed()) {
        return false;
    }
    if (!calibrationWordKept(j.s, j.row, read)) {
        leaveProgramMode(j.s);
        return false;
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
    const size_t configAt = row.layout.configOffset(
        row.caps.lowVoltageWord != 0 ? row.caps.lowVoltageWord : row.layout.configWordAddress());
    if (!writeConfirmed(s) ||
        !lowVoltageBitWriteAllowed(s, row, named[configAt] || named[configAt + 1])) {
        result.cancelled = true;
        return result;
    }
    // The OSCCAL word is among the locations written: the chip's factory
    // value, read in the first period, goes back there.
    ImageMask written = named;
    s.calibration = {};
    if (row.calibration.osccalLastWord) {
        const size_t at = row.layout.codeOffset(row.codeWords - 1);
        written.set(at);
        written.set(at + 1);
    }
    setStatus(s, kStartText, row.name);
    showStatus(s);
    s.ui->setProgress(100, 0);
    s.ui->showProgressBar(true);

    Job job{s,  written, row.facts != nullptr ? *row.facts : kF84Facts, result, row.layout, row,
            {}, {}};
    const uint32_t words = std::min<uint32_t>(row.codeWords, row.layout.codeSlots);
    const uint32_t cells = std::min<uint32_t>(row.dataBytes, row.layout.dataCells);
    int32_t chipConfigWord = 0;
    bool done = row.rows.any() ? rowFastWrite(s, written, result)
                               : readConfigWordAndErase(job, row, words, chipConfigWord);
    if (done && !row.rows.any()) {
        enterChipProgramModeAgain(s, kFastMclrWaits);
        done = !job.linkFailed() && writeCodeAndData(job, row, words, cells) &&
               checkNoWrap(job, words) && writeConfigArea(job, chipConfigWord) &&
               calibrationWordStays(job);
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
