// SPDX-License-Identifier: GPL-3.0-or-later
// The board's own frames as the protocol core carries them out: the
// identification, the line speed and the blocks of chip work.

#include "firmware/core/ProgrammerCore.h"

namespace burnet {
namespace firmware {

namespace {

const uint8_t kLoadProgram = 2;
const uint8_t kLoadData = 3;
const uint8_t kReadProgram = 4;
const uint8_t kReadData = 5;
const uint8_t kIncrementAddress = 6;
const uint8_t kBeginProgramming = 8;
const uint8_t kBeginProgrammingOnly = 24;
// The commands that end an externally timed cycle, by family: 10 (the
// 16F88x and the enhanced mid-range), 14 (the 16F62xA), 23 (the 16F87/88,
// 16F818/819 and 16F87xA).
const uint8_t kEndProgramming10 = 10;
const uint8_t kEndProgramming14 = 14;
const uint8_t kEndProgramming23 = 23;

bool endsACycle(uint8_t command) {
    return command == 0 || command == kEndProgramming10 || command == kEndProgramming14 ||
           command == kEndProgramming23;
}

uint16_t wordAt(const uint8_t* bytes) {
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

}  // namespace

void ProgrammerCore::receiveBoardByte(uint8_t byte) {
    switch (parser_.take(byte)) {
        case BoardFrameParser::Step::More: return;
        case BoardFrameParser::Step::Dropped:
            // A new frame begins where the broken one stopped.
            parser_.begin();
            return;
        case BoardFrameParser::Step::Refused: {
            boardFrameOpen_ = false;
            BoardLine line(replies_);
            line.begin(kBoardBadFrame);
            line.end();
            return;
        }
        case BoardFrameParser::Step::Complete:
            boardFrameOpen_ = false;
            ++frames_;
            carryOutBoardFrame(parser_.payload(), parser_.length());
            return;
    }
}

void ProgrammerCore::carryOutBoardFrame(const uint8_t* payload, uint8_t length) {
    const uint8_t letter = parser_.letter();
    BoardLine line(replies_, parser_.number());
    switch (letter) {
        case kBoardIdentify:
            if (length != 0) {
                line.refuse(letter);
            } else {
                identify(kBoardIdentify, parser_.number());
            }
            return;
        case kBoardSpeed: changeSpeed(payload, length, line); return;
        case kBoardEntryOrder: setEntryOrder(payload, length, line); return;
        case kBoardVoltage: setVoltage(payload, length, line); return;
        case kBoardProgramWords:
        case kBoardProgramCells:
        case kBoardReadItems: runBlock(letter, payload, length, line); return;
        case kBoardProgramRows: runRows(payload, length, line); return;
    }
    for (uint8_t i = 0; i < handlerCount_; ++i) {
        if (handlers_[i]->handle(letter, payload, length, line)) {
            return;
        }
    }
    line.refuse(letter);
}

void ProgrammerCore::changeSpeed(const uint8_t* payload, uint8_t length, BoardLine& line) {
    if (length != 4 || !speed_) {
        line.refuse(kBoardSpeed);
        return;
    }
    const uint32_t baud = (static_cast<uint32_t>(payload[0]) << 24) |
                          (static_cast<uint32_t>(payload[1]) << 16) |
                          (static_cast<uint32_t>(payload[2]) << 8) | payload[3];
    if (baud == 0 || !speed_->possible(baud)) {
        line.refuse(kBoardSpeed);
        return;
    }
    line.begin(kBoardSpeed);
    for (uint8_t i = 0; i < 4; ++i) {
        line.hex8(payload[i]);
    }
    line.end();
    speed_->set(baud);
    baud_ = baud;
}

void ProgrammerCore::setEntryOrder(const uint8_t* payload, uint8_t length, BoardLine& line) {
    if (length != 1 || payload[0] > kEntryVppFirst) {
        line.refuse(kBoardEntryOrder);
        return;
    }
    vppFirst_ = payload[0] == kEntryVppFirst;
    line.begin(kBoardEntryOrder);
    line.hex8(payload[0]);
    line.end();
}

// Low-voltage mode needs the chip's PGM pin, the key's entry has none; the
// other modes hold every PGM line low whatever the payload names. A third
// byte sets the chip's ceiling, which a 13 V entry must not break.
void ProgrammerCore::setVoltage(const uint8_t* payload, uint8_t length, BoardLine& line) {
    const uint8_t mode = length >= 1 ? payload[0] : 0xFF;
    const uint8_t pgm = length >= 2 ? payload[1] : 0xFF;
    const VppCeiling ceiling = length == 3 ? static_cast<VppCeiling>(payload[2]) : ceiling_;
    // A chip that takes 9 V at most gets neither 13 V nor 11 V.
    const bool aboveCeiling = mode == static_cast<uint8_t>(VppMode::Volts13) ||
                              mode == static_cast<uint8_t>(VppMode::Volts11);
    if ((length != 2 && length != 3) || mode > static_cast<uint8_t>(VppMode::Volts11) ||
        pgm > static_cast<uint8_t>(PgmPin::Rb3) ||
        (mode == static_cast<uint8_t>(VppMode::LowVoltage) && pgm == 0) ||
        (mode == static_cast<uint8_t>(VppMode::Key) && pgm != 0) ||
        (length == 3 && payload[2] > static_cast<uint8_t>(VppCeiling::Volts9)) ||
        (aboveCeiling && ceiling == VppCeiling::Volts9)) {
        line.refuse(kBoardVoltage);
        return;
    }
    vppMode_ = static_cast<VppMode>(mode);
    pgmPin_ = static_cast<PgmPin>(pgm);
    ceiling_ = ceiling;
    line.begin(kBoardVoltage);
    for (uint8_t i = 0; i < length; ++i) {
        line.hex8(payload[i]);
    }
    line.end();
}

void ProgrammerCore::returnToBaseSpeed() {
    if (speed_ && baud_ != kBoardBaseBaud) {
        speed_->set(kBoardBaseBaud);
        baud_ = kBoardBaseBaud;
    }
}

// A block is refused before any line work when its payload does not fit it;
// once it runs, every item is carried out and read back.
void ProgrammerCore::runBlock(uint8_t letter, const uint8_t* payload, uint8_t length,
                              BoardLine& line) {
    const bool reading = letter == kBoardReadItems;
    const uint8_t header = reading ? 2 : 3;
    if (!programming_) {
        sayNotProgramming(parser_.number());
        return;
    }
    if (length < header) {
        line.refuse(letter);
        return;
    }
    const uint8_t count = payload[header - 1];
    if (count == 0 || count > kMaxBlockWords || length != header + (reading ? 0 : 2 * count)) {
        line.refuse(letter);
        return;
    }
    uint8_t readCommand;
    uint8_t loadCommand = 0;
    uint8_t beginCommand = 0;
    uint8_t waitMs = 0;
    if (reading) {
        readCommand = payload[0];
        if (readCommand != kReadProgram && readCommand != kReadData) {
            line.refuse(letter);
            return;
        }
    } else {
        const bool cells = letter == kBoardProgramCells;
        loadCommand = cells ? kLoadData : kLoadProgram;
        readCommand = cells ? kReadData : kReadProgram;
        beginCommand = payload[0];
        waitMs = payload[1];
        if (beginCommand != kBeginProgramming && beginCommand != kBeginProgrammingOnly) {
            line.refuse(letter);
            return;
        }
    }
    const bool again = sameBlockAgain();
    line.begin(letter);
    for (uint8_t i = 0; i < header; ++i) {
        line.hex8(payload[i]);
    }
    for (uint8_t i = 0; i < count; ++i) {
        if (!again) {
            if (!reading) {
                sendCommand(loadCommand);
                sendDataWord(wordAt(payload + header + 2 * i));
                sendCommand(beginCommand);
                pins_.waitMs(waitMs);
            }
            sendCommand(readCommand);
            keptWords_[i] = readDataWord();
            sendCommand(kIncrementAddress);
        }
        line.hex16(keptWords_[i]);
    }
    line.end();
    keepBlock();
}

// The same frame again: its answer was lost on the way, not its work.
bool ProgrammerCore::sameBlockAgain() const {
    return keptBlock_ && parser_.number() == keptNumber_ && parser_.check() == keptCheck_;
}

void ProgrammerCore::keepBlock() {
    keptBlock_ = true;
    keptNumber_ = parser_.number();
    keptCheck_ = parser_.check();
}

// A wait of microseconds in whole milliseconds and what is left: the
// board's millisecond wait keeps the watchdog told.
void ProgrammerCore::waitMicros(uint16_t us) {
    if (us >= 1000) {
        pins_.waitMs(static_cast<uint16_t>(us / 1000));
    }
    if (us % 1000 != 0) {
        pins_.waitUs(static_cast<uint16_t>(us % 1000));
    }
}

// Rows at the counter: the row's words into the chip's latches, its cycle,
// its last word read back. Refused before any line work when the payload
// does not fit it: a command that is not its memory's, a cycle that is not
// one, words that are not whole rows.
void ProgrammerCore::runRows(const uint8_t* payload, uint8_t length, BoardLine& line) {
    if (!programming_) {
        sayNotProgramming(parser_.number());
        return;
    }
    if (length < kRowHeader) {
        line.refuse(kBoardProgramRows);
        return;
    }
    const uint8_t loadCommand = payload[0];
    const uint8_t rowWords = payload[1];
    const uint8_t beginCommand = payload[2];
    const uint8_t endCommand = payload[3];
    const uint16_t beginWaitUs = wordAt(payload + 4);
    const uint16_t endWaitUs = wordAt(payload + 6);
    const uint8_t count = payload[8];
    if ((loadCommand != kLoadProgram && loadCommand != kLoadData) ||
        (beginCommand != kBeginProgramming && beginCommand != kBeginProgrammingOnly) ||
        !endsACycle(endCommand) || rowWords == 0 || rowWords > kMaxBlockWords || count == 0 ||
        count > kMaxBlockWords || count % rowWords != 0 || length != kRowHeader + 2 * count) {
        line.refuse(kBoardProgramRows);
        return;
    }
    const uint8_t readCommand = loadCommand == kLoadData ? kReadData : kReadProgram;
    const uint8_t rows = static_cast<uint8_t>(count / rowWords);
    const bool again = sameBlockAgain();
    line.begin(kBoardProgramRows);
    for (uint8_t i = 0; i < kRowHeader; ++i) {
        line.hex8(payload[i]);
    }
    const uint8_t* words = payload + kRowHeader;
    for (uint8_t r = 0; r < rows; ++r) {
        if (!again) {
            for (uint8_t w = 0; w < rowWords; ++w) {
                if (w > 0) {
                    sendCommand(kIncrementAddress);
                }
                sendCommand(loadCommand);
                sendDataWord(wordAt(words));
                words += 2;
            }
            sendCommand(beginCommand);
            waitMicros(beginWaitUs);
            if (endCommand != 0) {
                sendCommand(endCommand);
                waitMicros(endWaitUs);
            }
            sendCommand(readCommand);
            keptWords_[r] = readDataWord();
            sendCommand(kIncrementAddress);
        }
        line.hex16(keptWords_[r]);
    }
    line.end();
    keepBlock();
}

void ProgrammerCore::sayNotProgramming(uint8_t number) {
    BoardLine line(replies_, number);
    line.begin(kBoardFault);
    line.text("the programmer board is not in programming mode");
    line.end();
}

}  // namespace firmware
}  // namespace burnet
