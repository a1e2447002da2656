// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/Calibration.h"
#include "chip/HexText.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "chip/CalibrationLog.h"
#include "chip/ChipOperations.h"
#include "chip/ChipSteps.h"
#include "link/ProgrammerLink.h"
#include "platform/PortTable.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr uint32_t kConfigMemory = 0x2000;
constexpr uint32_t kConfigWord = 0x2007;
constexpr uint16_t kErased = 0x3FFF;

void fail(State& s, const std::string& text) {
    s.ui->messageBox(text, "Burnet Error", BoxStyle::Error, false);
    s.sessionFailed = 1;
}

void increments(State& s, uint32_t count) {
    for (uint32_t i = 0; i < count && !s.linkTimeout; ++i) {
        sendCommand(s, kIncrementAddress);
    }
}

void loadConfiguration(State& s) {
    sendCommand(s, kLoadConfiguration);
    sendLoadConfigurationWord(s);
}

bool validOsccal(int32_t word) {
    return word >= 0 && (word & kRetlwMask) == kRetlw;
}

// Programs word at the counter and reads it back: false after a verify
// error (its box shown).
bool programAndCheck(State& s, uint16_t word, uint32_t address, uint32_t waitMs, const char* what) {
    sendCommand(s, kLoadProgramData);
    programLoadedWord(s, word, waitMs);
    const int32_t read = readItem(s, kReadProgramData);
    if (s.linkTimeout) {
        s.sessionFailed = 1;
        return false;
    }
    if (read != word) {
        s.lastVerify = VerifyFailure{true, address, word, read, false};
        fail(s, std::string("Verify error while restoring the ") + what + " at " + hex4(address) +
                    ": wrote " + hex4(word) + ", read " + hex4(static_cast<uint32_t>(read)) +
                    ".\n\nThe kept values are in the calibration log.");
        return false;
    }
    return true;
}

// The port as the user named it, else the row of the port table chosen.
std::string portName(const State& s) {
    if (!s.calibrationChoice.port.empty()) {
        return s.calibrationChoice.port;
    }
    for (const PortRow& port : kPortTable) {
        if (port.number == s.portAddress) {
            return port.name;
        }
    }
    return "port " + hex4(s.portAddress);
}

void log(State& s, const DeviceEntry& row) {
    const std::string& path = s.calibrationChoice.logPath;
    std::string error;
    if (!path.empty() && !appendCalibrationLog(path, row.name, portName(s), s.calibration, error)) {
        setStatus(s, "The calibration log could not be written: %s", error.c_str());
        showStatus(s);
    }
}

// The log's last line for the chip that holds an OSCCAL value; empty when none.
std::string lastLoggedOsccal(State& s, const DeviceEntry& row) {
    const std::vector<std::string> lines =
        s.calibrationChoice.logPath.empty()
            ? std::vector<std::string>{}
            : calibrationLogLines(s.calibrationChoice.logPath, row.name);
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->find("OSCCAL 0x34") != std::string::npos) {
            return *line;
        }
    }
    return {};
}

// The word a user typed, when it is a RETLW: "0x3480", "3480"; -1 otherwise.
int32_t givenOsccal(const std::string& typed) {
    const size_t first = typed.find_first_not_of(" \t");
    const size_t last = typed.find_last_not_of(" \t");
    if (first == std::string::npos) {
        return -1;
    }
    std::string digits = typed.substr(first, last - first + 1);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.erase(0, 2);
    }
    if (digits.empty() || digits.size() > 4 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return -1;
    }
    const auto word = static_cast<int32_t>(std::stoul(digits, nullptr, 16));
    return validOsccal(word) ? word : -1;
}

// In the desktop program the box that stops the work asks for the value,
// with the log's last one in its field; false when the user cancels.
bool askForOsccal(State& s, const DeviceEntry& row, const std::string& text) {
    const std::string last = lastLoggedOsccal(s, row);
    const size_t at = last.find("OSCCAL 0x34");
    std::string typed = at == std::string::npos ? "0x34" : last.substr(at + 7, 6);
    std::string note;
    for (;;) {
        const std::optional<std::string> given =
            s.ui->askText(note + text, "Burnet Request", typed);
        if (!given) {
            s.sessionFailed = 1;
            setStatus(
                s, "%s",
                "Stopped: the chip's OSCCAL is lost and none was given; nothing was written.");
            showStatus(s);
            return false;
        }
        if (const int32_t word = givenOsccal(*given); word >= 0) {
            s.calibration.osccal = word;
            setStatus(s, "OSCCAL %s given for the chip's lost one",
                      hex4(static_cast<uint32_t>(word)).c_str());
            showStatus(s);
            return true;
        }
        typed = *given;
        note = "\"" + *given + "\" is not a RETLW: give a word from 0x3400 to 0x34FF.\n\n";
    }
}

std::string lostOsccalText(State& s, const DeviceEntry& row, int32_t read) {
    std::string text = std::string("The OSCCAL word of the ") + row.name + " (" +
                       hex4(row.codeWords - 1) + ") reads " + hex4(static_cast<uint32_t>(read)) +
                       ", not a RETLW (0x34NN): its factory calibration is lost. Nothing was "
                       "written.\n\n";
    const std::string last = lastLoggedOsccal(s, row);
    text += last.empty() ? "The calibration log holds no value for this chip.\n"
                         : "The calibration log's last values for this chip:\n" + last + "\n";
    text += s.calibrationChoice.ask
                ? "\nEnter the chip's OSCCAL value (0x3400 to 0x34FF) to write it in, or Cancel "
                  "to write nothing."
                : "Give the chip's value with --osccal 0x34NN.";
    return text;
}

}  // namespace

bool readCalibration(State& s, const DeviceEntry& row, MclrWaits waits) {
    const ChipCalibration& cal = row.calibration;
    s.calibration = {};
    if (!cal.any()) {
        return true;
    }
    enterChipProgramMode(s, waits);
    int32_t osccal = -1;
    if (cal.osccalLastWord) {
        increments(s, row.codeWords - 1);
        osccal = readItem(s, kReadProgramData);
    }
    loadConfiguration(s);
    increments(s, kConfigWord - kConfigMemory);
    const int32_t config = readItem(s, kReadProgramData);
    int32_t word = -1;
    int32_t nextWord = -1;
    if (cal.wordAddress != 0) {
        increments(s, cal.wordAddress - row.layout.configWordAddress());
        word = readItem(s, kReadProgramData);
        if (cal.wordCount > 1) {
            increments(s, 1);
            nextWord = readItem(s, kReadProgramData);
        }
    }
    leaveProgramMode(s);
    if (s.linkTimeout || config < 0) {
        s.sessionFailed = 1;
        return false;
    }
    keepCalibrationRead(s, row, osccal, config, word);
    if (cal.wordCount > 1) {
        s.calibration.nextWord = nextWord;
    }
    return true;
}

void keepCalibrationRead(State& s, const DeviceEntry& row, int32_t osccal, int32_t configWord,
                         int32_t word) {
    const ChipCalibration& cal = row.calibration;
    s.calibration = {};
    if (!cal.any()) {
        return;
    }
    CalibrationValues& v = s.calibration;
    v.osccal = cal.osccalLastWord ? osccal : -1;
    v.configBits = cal.configBits != 0 ? configWord & cal.configBits : -1;
    v.word = cal.wordAddress != 0 ? word : -1;
    v.held = true;
    log(s, row);
}

bool calibrationUsable(State& s, const DeviceEntry& row) {
    CalibrationValues& v = s.calibration;
    if (row.calibration.osccalLastWord && v.held && !validOsccal(v.osccal)) {
        if (validOsccal(s.calibrationChoice.osccal)) {
            v.osccal = s.calibrationChoice.osccal;
        } else if (s.calibrationChoice.ask) {
            return askForOsccal(s, row, lostOsccalText(s, row, v.osccal));
        } else {
            fail(s, lostOsccalText(s, row, v.osccal));
            return false;
        }
    }
    return true;
}

bool readAndCheckCalibration(State& s, const DeviceEntry& row, MclrWaits waits) {
    return readCalibration(s, row, waits) && calibrationUsable(s, row);
}

void noteCalibrationInImage(State& s, const DeviceEntry& row) {
    const ChipCalibration& cal = row.calibration;
    if (!cal.any()) {
        return;
    }
    CalibrationValues& v = s.calibration;
    v = {};
    if (cal.osccalLastWord) {
        v.osccal = s.image.word(row.layout.codeOffset(row.codeWords - 1));
    }
    if (cal.configBits != 0) {
        v.configBits =
            s.image.word(row.layout.configOffset(row.layout.configWordAddress())) & cal.configBits;
    }
    if (cal.wordAddress != 0) {
        v.word = s.image.word(row.layout.configOffset(cal.wordAddress));
        if (cal.wordCount > 1) {
            v.nextWord = s.image.word(row.layout.configOffset(cal.wordAddress + 1));
        }
    }
    v.held = true;
    log(s, row);
}

bool restoreCalibration(State& s, const DeviceEntry& row) {
    const ChipCalibration& cal = row.calibration;
    const CalibrationValues& v = s.calibration;
    if (!cal.any() || !v.held) {
        return true;
    }
    enterChipProgramMode(s);
    bool good = true;
    if (cal.osccalLastWord) {
        increments(s, row.codeWords - 1);
        good = programAndCheck(s, static_cast<uint16_t>(v.osccal), row.codeWords - 1,
                               row.algorithm.wordWaitMs, "OSCCAL word");
    }
    if (good && cal.configBits != 0) {
        loadConfiguration(s);
        increments(s, kConfigWord - kConfigMemory);
        const uint16_t word = static_cast<uint16_t>((kErased & ~cal.configBits) | v.configBits);
        good = programAndCheck(s, word, row.layout.configWordAddress(), row.algorithm.configWaitMs,
                               "BG bits");
    }
    leaveProgramMode(s);
    return good && checkCalibrationWord(s, row);
}

bool checkCalibrationWord(State& s, const DeviceEntry& row, MclrWaits waits) {
    const ChipCalibration& cal = row.calibration;
    if (cal.wordAddress == 0 || !s.calibration.held) {
        return true;
    }
    enterChipProgramMode(s, waits);
    loadConfiguration(s);
    increments(s, cal.wordAddress - row.layout.configBase);
    const int32_t read = readItem(s, kReadProgramData);
    leaveProgramMode(s);
    if (s.linkTimeout) {
        s.sessionFailed = 1;
        return false;
    }
    return calibrationWordKept(s, row, read);
}

bool calibrationWordKept(State& s, const DeviceEntry& row, int32_t read) {
    const ChipCalibration& cal = row.calibration;
    const CalibrationValues& v = s.calibration;
    if (cal.wordAddress == 0 || !v.held || read == v.word) {
        return true;
    }
    s.lastVerify = VerifyFailure{true, cal.wordAddress, static_cast<uint32_t>(v.word), read, false};
    fail(s, "The calibration word at " + hex4(cal.wordAddress) + " read " + hex4(v.word) +
                " before the work and " + hex4(static_cast<uint32_t>(read)) +
                " after it: its factory trimming may be lost. The value read "
                "first is in the calibration log.");
    return false;
}

void applyCalibrationToImage(State& s, const DeviceEntry& row) {
    const ChipCalibration& cal = row.calibration;
    const CalibrationValues& v = s.calibration;
    if (!v.held) {
        return;
    }
    bool overwrite = s.calibrationChoice.overwrite;
    if (!overwrite && s.calibrationChoice.ask && cal.osccalLastWord) {
        const uint32_t file = s.image.word(row.layout.codeOffset(row.codeWords - 1));
        // Only a RETLW is a file's OSCCAL: an image word no file named may
        // hold anything.
        if ((file & kRetlwMask) == kRetlw && file != static_cast<uint32_t>(v.osccal)) {
            overwrite =
                s.ui->messageBox("The file names the OSCCAL word (" + hex4(row.codeWords - 1) +
                                     ") as " + hex4(file) + "; the chip's factory value is " +
                                     hex4(static_cast<uint32_t>(v.osccal)) +
                                     ".\n\nWrite the file's OSCCAL and BG bits over the chip's "
                                     "calibration? (No keeps the chip's.)",
                                 "Burnet Request", BoxStyle::YesNoQuestion, true) == BoxAnswer::Yes;
        }
    }
    std::string said;
    if (cal.osccalLastWord) {
        const size_t at = row.layout.codeOffset(row.codeWords - 1);
        const uint32_t file = s.image.word(at);
        if (overwrite && file != kErased) {
            said = "OSCCAL " + hex4(file) + " from the file over the chip's " +
                   hex4(static_cast<uint32_t>(v.osccal));
        } else {
            s.image.putWord(at, static_cast<uint32_t>(v.osccal));
            said = "OSCCAL " + hex4(static_cast<uint32_t>(v.osccal)) + " kept";
            if ((file & kRetlwMask) == kRetlw && file != static_cast<uint32_t>(v.osccal)) {
                said += " (the file's " + hex4(file) + " left out: --overwrite-calibration)";
            }
        }
    }
    if (cal.configBits != 0) {
        const size_t at = row.layout.configOffset(row.layout.configWordAddress());
        const uint32_t file = s.image.word(at);
        const uint32_t bits =
            overwrite ? (file & cal.configBits) : static_cast<uint32_t>(v.configBits);
        s.image.putWord(at, (file & ~static_cast<uint32_t>(cal.configBits)) | bits);
        said +=
            (said.empty() ? "" : ", ") + std::string("BG ") + hex4(bits) +
            (overwrite && bits != static_cast<uint32_t>(v.configBits) ? " from the file" : " kept");
    }
    if (!said.empty()) {
        setStatus(s, "%s", said.c_str());
        showStatus(s);
    }
}

}  // namespace burnet
