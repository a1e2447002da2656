// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/core/BoardFrames.h"

namespace burnet {
namespace firmware {

namespace {

const uint8_t kLf = '\n';
const uint8_t kCr = '\r';

// The value of an upper- or lower-case hex digit; 0xFF for any other byte.
uint8_t nibble(uint8_t digit) {
    if (digit >= '0' && digit <= '9') {
        return static_cast<uint8_t>(digit - '0');
    }
    if (digit >= 'A' && digit <= 'F') {
        return static_cast<uint8_t>(digit - 'A' + 10);
    }
    if (digit >= 'a' && digit <= 'f') {
        return static_cast<uint8_t>(digit - 'a' + 10);
    }
    return 0xFF;
}

uint8_t hexDigit(uint8_t value) {
    return static_cast<uint8_t>(value < 10 ? '0' + value : 'A' + value - 10);
}

}  // namespace

void BoardLine::begin(uint8_t letter) {
    first_ = true;
    length_ = 0;
    check_ = kFrameCheckStart;
    put(kBoardLead);
    put(letter);
}

void BoardLine::put(uint8_t byte) {
    if (length_ == sizeof buffer_) {
        flush();
    }
    buffer_[length_++] = byte;
    check_ = frameCheckStep(check_, byte);
}

void BoardLine::text(const char* s) {
    while (*s) {
        put(static_cast<uint8_t>(*s++));
    }
}

void BoardLine::hex8(uint8_t value) {
    put(hexDigit(value >> 4));
    put(hexDigit(value & 0xF));
}

void BoardLine::hex16(uint16_t value) {
    hex8(static_cast<uint8_t>(value >> 8));
    hex8(static_cast<uint8_t>(value & 0xFF));
}

void BoardLine::decimal(uint32_t value) {
    uint8_t digits[10];
    uint8_t n = 0;
    do {
        digits[n++] = static_cast<uint8_t>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) {
        put(digits[--n]);
    }
}

void BoardLine::end() {
    hex8(number_);
    const uint16_t check = check_;
    hex8(static_cast<uint8_t>(check >> 8));
    hex8(static_cast<uint8_t>(check & 0xFF));
    put(kLf);
    put(kCr);
    flush();
}

void BoardLine::refuse(uint8_t letter) {
    begin(letter);
    put(kBoardRefused);
    end();
}

void BoardLine::flush() {
    if (length_ == 0) {
        return;
    }
    sink_.reply(ReplyKind::Board, buffer_, length_, first_);
    first_ = false;
    length_ = 0;
}

// The check over the frame as the host sent it: '#', the letter and the
// digits of every byte before the check, in upper case.
bool BoardFrameParser::checkHolds() {
    if (length_ < kFrameTrailer) {
        return false;
    }
    const uint8_t checked = static_cast<uint8_t>(length_ - 2);
    uint16_t check = frameCheckStep(kFrameCheckStart, kBoardLead);
    check = frameCheckStep(check, letter_);
    for (uint8_t i = 0; i < checked; ++i) {
        check = frameCheckStep(check, hexDigit(payload_[i] >> 4));
        check = frameCheckStep(check, hexDigit(payload_[i] & 0xF));
    }
    check_ = static_cast<uint16_t>((payload_[checked] << 8) | payload_[checked + 1]);
    if (check != check_) {
        return false;
    }
    number_ = payload_[checked - 1];
    length_ = static_cast<uint8_t>(length_ - kFrameTrailer);
    return true;
}

BoardFrameParser::Step BoardFrameParser::take(uint8_t byte) {
    if (byte == kBoardLead) {
        return Step::Dropped;
    }
    if (letter_ == 0) {
        if (byte < '!' || byte > '~') {
            return Step::Refused;
        }
        letter_ = byte;
        return Step::More;
    }
    if (byte == kCr || byte == kLf) {
        return !half_ && checkHolds() ? Step::Complete : Step::Refused;
    }
    const uint8_t value = nibble(byte);
    if (value == 0xFF || length_ == kMaxBoardPayload + kFrameTrailer) {
        return Step::Refused;
    }
    if (!half_) {
        payload_[length_] = static_cast<uint8_t>(value << 4);
    } else {
        payload_[length_] = static_cast<uint8_t>(payload_[length_] | value);
        ++length_;
    }
    half_ = !half_;
    return Step::More;
}

}  // namespace firmware
}  // namespace burnet
