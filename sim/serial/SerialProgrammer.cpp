// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/serial/SerialProgrammer.h"

namespace burnet::sim {

namespace {

constexpr uint64_t kNsPerMs = 1000000;

}  // namespace

// Only the link's clock is the programmer's: the pins reach the chip without
// the link's printer-port adapter.
SerialProgrammer::SerialProgrammer(burnet::LinkState& link, EmulatedChip& chip)
    : chip_(chip), clock_(*link.clock), pins_(chip, clock_), core_(pins_, *this) {
    core_.start();
}

std::vector<ReplyChunk> SerialProgrammer::receive(const uint8_t* bytes, size_t count) {
    std::vector<ReplyChunk> out;
    out_ = &out;
    for (size_t i = 0; i < count; ++i) {
        core_.receive(bytes[i]);
        chip_.settle(clock_.nowNs());
    }
    out_ = nullptr;
    return out;
}

void SerialProgrammer::idle(uint64_t ns) {
    const uint64_t ms = ns / kNsPerMs;
    if (ms == 0) {
        return;
    }
    clock_.sleepMs(static_cast<uint32_t>(ms));
    pacedUpToNs_ += ms * kNsPerMs;  // time the host spent, not work to answer for
    chip_.settle(clock_.nowNs());
}

void SerialProgrammer::reply(firmware::ReplyKind kind, const uint8_t* bytes, uint8_t count,
                             bool firstOfFrame) {
    if (faults.silent || core_.framesReceived() > faults.answeredFrames) {
        return;
    }
    std::string reply(bytes, bytes + count);
    const bool acknowledgement =
        kind != firmware::ReplyKind::Unknown && kind != firmware::ReplyKind::Board;
    if (kind == firmware::ReplyKind::Ready && faults.missingP) {
        reply.erase(0, 1);
    }
    if (kind == firmware::ReplyKind::Word && !faults.wordText.empty()) {
        reply.replace(0, 4, faults.wordText);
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
    uint32_t firstDelay = firstOfFrame ? faults.replyDelayMs : betweenBytes;
    if (paced) {
        const uint64_t workMs = (clock_.nowNs() - pacedUpToNs_) / kNsPerMs;
        pacedUpToNs_ += workMs * kNsPerMs;
        firstDelay += static_cast<uint32_t>(workMs);
    }
    std::vector<ReplyChunk>& out = *out_;
    if (faults.splitBytes) {
        for (size_t i = 0; i < text.size(); ++i) {
            out.push_back({i == 0 ? firstDelay : betweenBytes, {static_cast<uint8_t>(text[i])}});
        }
    } else {
        out.push_back({firstDelay, std::vector<uint8_t>(text.begin(), text.end())});
    }
}

}  // namespace burnet::sim
