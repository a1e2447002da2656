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

// Low-voltage mode needs the chip's PGM pin; the other modes hold every PGM
// line low whatever the payload names.
void ProgrammerCore::setVoltage(const uint8_t* payload, uint8_t length, BoardLine& line) {
    if (length != 2 || payload[0] > static_cast<uint8_t>(VppMode::Volts11) ||
        payload[1] > static_cast<uint8_t>(PgmPin::Rb3) ||
        (payload[0] == static_cast<uint8_t>(VppMode::LowVoltage) && payload[1] == 0)) {
        line.refuse(kBoardVoltage);
        return;
    }
    vppMode_ = static_cast<VppMode>(payload[0]);
    pgmPin_ = static_cast<PgmPin>(payload[1]);
    line.begin(kBoardVoltage);
    line.hex8(payload[0]);
    line.hex8(payload[1]);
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
    // The same frame again: its answer was lost on the way, not its work.
    const bool again =
        keptBlock_ && parser_.number() == keptNumber_ && parser_.check() == keptCheck_;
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
    keptBlock_ = true;
    keptNumber_ = parser_.number();
    keptCheck_ = parser_.check();
}

void ProgrammerCore::sayNotProgramming(uint8_t number) {
    BoardLine line(replies_, number);
    line.begin(kBoardFault);
    line.text("the programmer board is not in programming mode");
    line.end();
}

}  // namespace firmware
}  // namespace burnet
