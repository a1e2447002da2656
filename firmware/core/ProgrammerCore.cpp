// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/core/ProgrammerCore.h"

namespace burnet {
namespace firmware {

namespace {

const uint8_t kFrameStart = '6';
const uint8_t kBeginProgramming = 8;
const uint8_t kReadProgram = 4;
const uint8_t kReadData = 5;
const uint8_t kCommandBits = 6;
const uint8_t kWordClocks = 16;  // start bit, 14 data bits, stop bit

const uint8_t kReady[] = {'P', 'O', 'K', '\n', '\r'};
const uint8_t kAcknowledgement[] = {'O', 'K', '\n', '\r'};
const uint8_t kUnknown[] = {'E', 'R', 'R', '\n', '\r'};

// The frame's length once its letter is known; 0 for a letter that starts no frame.
uint8_t frameLength(uint8_t letter) {
    switch (letter) {
        case 'P':
        case 'O':
        case 'R': return 2;
        case 'K': return 3;
        case 'W': return 4;
        default: return 0;
    }
}

uint8_t hexDigit(uint16_t value) {
    return static_cast<uint8_t>(value < 10 ? '0' + value : 'A' + value - 10);
}

}  // namespace

ProgrammerCore::ProgrammerCore(ProgrammerPins& pins, ReplySink& replies)
    : pins_(pins), replies_(replies), frame_(), baud_(kBoardBaseBaud), handlers_(), keptWords_() {}

bool ProgrammerCore::addBoardFrames(BoardFrameHandler& handler) {
    if (handlerCount_ == kMaxHandlers) {
        return false;
    }
    handlers_[handlerCount_++] = &handler;
    return true;
}

void ProgrammerCore::start() {
    pins_.setMclr(Mclr::Gnd);
    pins_.setClock(false);
    pins_.driveData(false);
    pins_.setVdd(false);
    pins_.setPgm(PgmPin::None);
    pins_.setVppMode(VppMode::Volts13);
    programming_ = false;
    length_ = 0;
    boardFrameOpen_ = false;
    vppFirst_ = false;
    vppMode_ = VppMode::Volts13;
    pgmPin_ = PgmPin::None;
    ceiling_ = VppCeiling::Any;
    keptBlock_ = false;
    baud_ = kBoardBaseBaud;
    if (identifies_) {
        firstReply_ = true;
        identify(kBoardAnnounce);
    }
}

void ProgrammerCore::identify(uint8_t letter, uint8_t number) {
    BoardLine line(replies_, number);
    line.begin(letter);
    line.text(BURNET_BOARD_NAME " " BURNET_BOARD_FIRMWARE_VERSION " ");
    line.decimal(kBoardProtocolVersion);
    line.end();
}

void ProgrammerCore::receive(uint8_t byte) {
    if (boardFrameOpen_) {
        receiveBoardByte(byte);
        return;
    }
    if (length_ == 0 && byte == kBoardLead && identifies_) {
        boardFrameOpen_ = true;
        parser_.begin();
        return;
    }
    if (length_ == 0 && byte != kFrameStart) {
        return;
    }
    frame_[length_++] = byte;
    if (length_ < 2) {
        return;
    }
    const uint8_t length = frameLength(frame_[1]);
    if (length == 0) {
        length_ = 0;
        firstReply_ = true;
        send(ReplyKind::Unknown, kUnknown, sizeof kUnknown);
        return;
    }
    if (length_ == length) {
        ++frames_;
        firstReply_ = true;
        carryOut();
        length_ = 0;
    }
}

void ProgrammerCore::send(ReplyKind kind, const uint8_t* bytes, uint8_t count) {
    const bool first = firstReply_;
    firstReply_ = false;
    replies_.reply(kind, bytes, count, first);
}

void ProgrammerCore::acknowledge() {
    send(ReplyKind::Acknowledgement, kAcknowledgement, sizeof kAcknowledgement);
}

void ProgrammerCore::carryOut() {
    const uint8_t letter = frame_[1];
    if (identifies_ && !programming_ && (letter == 'K' || letter == 'W' || letter == 'R')) {
        sayNotProgramming(0);
        return;
    }
    switch (letter) {
        case 'P':
            if (!enterProgramMode()) {
                if (identifies_) {
                    identify(kBoardIdentify);
                }
                acknowledge();
                break;
            }
            if (identifies_) {
                identify(kBoardIdentify);
            }
            send(ReplyKind::Ready, kReady, sizeof kReady);
            break;
        case 'O':
            leaveProgramMode();
            acknowledge();
            returnToBaseSpeed();
            break;
        case 'K':
            acknowledge();
            sendCommand(frame_[2]);
            if ((frame_[2] & 0x3F) == kBeginProgramming) {
                pins_.waitMs(kProgrammingCycleMs);
            }
            acknowledge();
            break;
        case 'W':
            acknowledge();
            sendDataWord(static_cast<uint16_t>(frame_[2] | (frame_[3] << 8)));
            acknowledge();
            break;
        case 'R': {
            const uint16_t word = readDataWord();
            uint8_t reply[8];
            reply[0] = hexDigit((word >> 12) & 0xF);
            reply[1] = hexDigit((word >> 8) & 0xF);
            reply[2] = hexDigit((word >> 4) & 0xF);
            reply[3] = hexDigit(word & 0xF);
            for (uint8_t i = 0; i < sizeof kAcknowledgement; ++i) {
                reply[4 + i] = kAcknowledgement[i];
            }
            send(ReplyKind::Word, reply, sizeof reply);
            acknowledge();
            break;
        }
    }
}

// Programming mode is entered from a chip without supply: Vdd comes up with
// MCLR held low and clock and data low, then MCLR rises to the programming
// voltage, which resets the chip's address counter. The order, the voltage
// and the PGM line hold for this entry only, as the board's frames asked.
bool ProgrammerCore::enterProgramMode() {
    const bool vppFirst = vppFirst_;
    const VppMode mode = vppMode_;
    const PgmPin pgm = pgmPin_;
    vppFirst_ = false;
    vppMode_ = VppMode::Volts13;
    pgmPin_ = PgmPin::None;
    keptBlock_ = false;
    pins_.setMclr(Mclr::Gnd);
    pins_.setClock(false);
    pins_.driveData(false);
    pins_.setPgm(PgmPin::None);
    if (supplies_ && !usbReady(*supplies_, replies_)) {
        leaveProgramMode();
        return false;
    }
    if (mode == VppMode::Volts13 && ceiling_ == VppCeiling::Volts9) {
        return refuse13V();
    }
    // The key's entry makes no programming voltage, as low-voltage entry.
    pins_.setVppMode(mode == VppMode::Key ? VppMode::LowVoltage : mode);
    if (mode == VppMode::LowVoltage) {
        return enterLowVoltage(pgm);
    }
    if (mode == VppMode::Key) {
        return enterByKey();
    }
    const VppWindow& window = vppWindowOf(mode);
    if (vppFirst) {
        return enterVppFirst(window);
    }
    pins_.setVdd(true);
    pins_.waitMs(kPowerUpMs);
    if (supplies_ && !suppliesReady(*supplies_, pins_, replies_, true, window)) {
        leaveProgramMode();
        return false;
    }
    pins_.setMclr(Mclr::Vpp);
    pins_.waitMs(kVppSettleMs);
    // Again with MCLR and the chip's load on: the pump has little to spare.
    if (supplies_ && !suppliesReady(*supplies_, pins_, replies_, true, window)) {
        leaveProgramMode();
        return false;
    }
    programming_ = true;
    return true;
}

// A chip whose configuration may turn MCLR off and run its internal
// oscillator must see VPP before it has supply, or it starts running first:
// with VDD off and MCLR low, VPP is brought up and checked, MCLR rises to it,
// then VDD comes on and both supplies are checked again.
bool ProgrammerCore::enterVppFirst(const VppWindow& window) {
    pins_.setVdd(false);
    pins_.raiseVppAlone();
    if (supplies_ && !suppliesReady(*supplies_, pins_, replies_, false, window)) {
        leaveProgramMode();
        return false;
    }
    pins_.setMclr(Mclr::Vpp);
    pins_.waitMs(kVppSettleMs);
    pins_.setVdd(true);
    pins_.waitMs(kPowerUpMs);
    if (supplies_ && !suppliesReady(*supplies_, pins_, replies_, true, window)) {
        leaveProgramMode();
        return false;
    }
    programming_ = true;
    return true;
}

// Low-voltage programming, as the chips' programming documents enter it:
// VDD on with MCLR low, PGM high, then MCLR from 0 V to VDD. The pump never
// runs: VPP must read as the pump's resting rail.
bool ProgrammerCore::enterLowVoltage(PgmPin pgm) {
    pins_.setVdd(true);
    pins_.waitMs(kPowerUpMs);
    if (supplies_ && !suppliesReady(*supplies_, pins_, replies_, true, kNoVpp)) {
        leaveProgramMode();
        return false;
    }
    pins_.setPgm(pgm);
    pins_.waitUs(kPgmToMclrUs);
    pins_.setMclr(Mclr::Vdd);
    pins_.waitMs(kVppSettleMs);
    if (supplies_ && !suppliesReady(*supplies_, pins_, replies_, true, kNoVpp)) {
        leaveProgramMode();
        return false;
    }
    programming_ = true;
    return true;
}

// The low-voltage entry of the chips without a PGM pin: VDD on with MCLR
// held low (and clock and data low longer than TENTH), then the key, bit 0
// first, and a 33rd clock; MCLR stays low while programming mode lasts.
bool ProgrammerCore::enterByKey() {
    pins_.setVdd(true);
    pins_.waitMs(kPowerUpMs);
    if (supplies_ && !suppliesReady(*supplies_, pins_, replies_, true, kNoVpp)) {
        leaveProgramMode();
        return false;
    }
    pins_.clockOut(static_cast<uint16_t>(kEntryKey & 0xFFFF), 16);
    pins_.clockOut(static_cast<uint16_t>(kEntryKey >> 16), 16);
    pins_.clockOut(0, 1);
    pins_.driveData(false);
    pins_.waitMs(1);
    if (supplies_ && !suppliesReady(*supplies_, pins_, replies_, true, kNoVpp)) {
        leaveProgramMode();
        return false;
    }
    programming_ = true;
    return true;
}

// A chip that takes 9 V at most is never entered at 13 V: an entry with no
// voltage frame before it is refused with the fault line.
bool ProgrammerCore::refuse13V() {
    BoardLine line(replies_);
    line.begin(kBoardFault);
    line.text(
        "the chip was said to take 9 V at most on MCLR: no 13 V entry until the board has been "
        "left idle for 10 s");
    line.end();
    leaveProgramMode();
    return false;
}

// MCLR low ends programming mode, then the supply goes off so that the chip
// may be taken out of its socket.
void ProgrammerCore::leaveProgramMode() {
    pins_.setClock(false);
    pins_.driveData(false);
    pins_.setMclr(Mclr::Gnd);
    pins_.waitMs(1);
    pins_.setPgm(PgmPin::None);
    pins_.setVdd(false);
    pins_.setVppMode(VppMode::Volts13);
    programming_ = false;
    keptBlock_ = false;
}

// One bit for the chip: the data line changes while the clock is high and is
// taken on the falling edge, a half period after it was set.
void ProgrammerPins::clockOut(uint16_t value, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i) {
        setClock(true);
        driveData((value >> i) & 1);
        waitUs(kHalfClockUs);
        setClock(false);
        waitUs(kHalfClockUs);
    }
}

// The chip puts bit i on the line from the rising edge of clock i + 2; it is
// read while the clock is low, before the next rising edge.
uint16_t ProgrammerPins::clockInWord() {
    uint16_t word = 0;
    for (uint8_t i = 0; i < kWordClocks; ++i) {
        setClock(true);
        waitUs(kHalfClockUs);
        setClock(false);
        waitUs(kHalfClockUs);
        if (i >= 1 && i <= 14 && readData()) {
            word = static_cast<uint16_t>(word | (1u << (i - 1)));
        }
    }
    return word;
}

void ProgrammerCore::sendCommand(uint8_t command) {
    pins_.clockOut(command, kCommandBits);
    const uint8_t code = command & 0x3F;
    if (code == kReadProgram || code == kReadData) {
        pins_.releaseData();
    }
    pins_.waitUs(kCommandToDataUs);
}

void ProgrammerCore::sendDataWord(uint16_t word) {
    pins_.clockOut(static_cast<uint16_t>((word & 0x3FFF) << 1), kWordClocks);
    pins_.driveData(false);
    pins_.waitUs(kCommandToDataUs);
}

uint16_t ProgrammerCore::readDataWord() {
    pins_.releaseData();
    const uint16_t word = pins_.clockInWord();
    pins_.driveData(false);
    pins_.waitUs(kCommandToDataUs);
    return word;
}

}  // namespace firmware
}  // namespace burnet
