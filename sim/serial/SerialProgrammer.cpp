#include "sim/serial/SerialProgrammer.h"

#include <cstdio>

#include "link/LineDriver.h"

namespace burnet::sim {

namespace {

constexpr uint32_t kAdapterPort = 0x378;
constexpr uint8_t kBeginProgramming = 8;
constexpr uint64_t kNsPerMs = 1000000;

// The frame's length once its letter is known; 0 for a letter that starts no frame.
size_t frameLength(uint8_t letter) {
    switch (letter) {
        case 'P':
        case 'O':
        case 'R': return 2;
        case 'K': return 3;
        case 'W': return 4;
        default: return 0;
    }
}

}  // namespace

SerialProgrammer::SerialProgrammer(burnet::LinkState& link, EmulatedChip& chip)
    : link_(link), chip_(chip), clock_(*link.clock) {
    link_.portAddress = kAdapterPort;
}

std::vector<ReplyChunk> SerialProgrammer::receive(const uint8_t* bytes, size_t count) {
    std::vector<ReplyChunk> out;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t byte = bytes[i];
        if (frame_.empty() && byte != '6') {
            continue;  // not the start of a frame: line noise
        }
        frame_.push_back(byte);
        if (frame_.size() < 2) {
            continue;
        }
        const size_t length = frameLength(frame_[1]);
        if (length == 0) {
            frame_.clear();
            answerPending_ = true;
            answer(out, kErrorLine, false);
            continue;
        }
        if (frame_.size() == length) {
            ++frames_;
            answerPending_ = true;
            carryOut(out);
            frame_.clear();
        }
    }
    return out;
}

void SerialProgrammer::carryOut(std::vector<ReplyChunk>& out) {
    switch (frame_[1]) {
        case 'P':
            burnet::lineEnterProgramMode(link_);
            answer(out, faults.missingP ? "OK\n\r" : "POK\n\r", true);
            break;
        case 'O':
            burnet::lineLeaveProgramMode(link_);
            answer(out, "OK\n\r", true);
            break;
        case 'K':
            answer(out, "OK\n\r", true);
            burnet::lineSendCommand(link_, frame_[2]);
            if ((frame_[2] & 0x3F) == kBeginProgramming) {
                clock_.sleepMs(kProgrammerCycleWaitMs);
            }
            answer(out, "OK\n\r", true);
            break;
        case 'W':
            answer(out, "OK\n\r", true);
            burnet::lineSendDataWord(link_, static_cast<uint16_t>(frame_[2] | (frame_[3] << 8)));
            answer(out, "OK\n\r", true);
            break;
        case 'R': {
            const int32_t word = burnet::lineReadDataWord(link_);
            char digits[8];
            std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(word & 0x3FFF));
            answer(out,
                   (faults.wordText.empty() ? std::string(digits) : faults.wordText) + "OK\n\r",
                   true);
            answer(out, "OK\n\r", true);
            break;
        }
    }
    chip_.settle(clock_.nowNs());
}

void SerialProgrammer::answer(std::vector<ReplyChunk>& out, std::string reply,
                              bool acknowledgement) {
    if (faults.silent || frames_ > faults.answeredFrames) {
        return;
    }
    std::string text;
    if (acknowledgement) {
        for (uint32_t i = 0; i < faults.errorLines; ++i) {
            text += kErrorLine;
        }
        if (faults.crBeforeLf && reply.size() >= 2) {
            std::swap(reply[reply.size() - 2], reply[reply.size() - 1]);
        }
    }
    text += reply;
    const uint32_t betweenBytes = faults.splitBytes ? kSplitPauseMs : 0;
    uint32_t firstDelay = answerPending_ ? faults.replyDelayMs : betweenBytes;
    if (paced) {
        const uint64_t workMs = (clock_.nowNs() - pacedUpToNs_) / kNsPerMs;
        pacedUpToNs_ += workMs * kNsPerMs;
        firstDelay += static_cast<uint32_t>(workMs);
    }
    answerPending_ = false;
    if (faults.splitBytes) {
        for (size_t i = 0; i < text.size(); ++i) {
            out.push_back({i == 0 ? firstDelay : betweenBytes, {static_cast<uint8_t>(text[i])}});
        }
    } else {
        out.push_back({firstDelay, std::vector<uint8_t>(text.begin(), text.end())});
    }
}

}  // namespace burnet::sim
