// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/SlowReplyNotice.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/Clock.h"

namespace burnet {

namespace {

// How often a wait that may be given up looks whether it is.
constexpr uint32_t kGiveUpSliceMs = 100;

class NoticingDevice : public SerialDevice {
public:
    NoticingDevice(std::unique_ptr<SerialDevice> inner, const std::string& device,
                   const SlowReplyWatch& watch)
        : inner_(std::move(inner)), device_(device), watch_(watch) {}

    bool setImmediateReads() override { return inner_->setImmediateReads(); }
    bool setLineParameters() override { return inner_->setLineParameters(); }
    bool setBaud(uint32_t baud) override { return inner_->setBaud(baud); }
    bool offersBaud(uint32_t baud) const override { return inner_->offersBaud(baud); }

    bool write(const uint8_t* bytes, size_t count) override {
        frame_ = describeFrame(bytes, count);
        noticed_ = false;
        return inner_->write(bytes, count);
    }

    std::optional<uint8_t> readByte() override {
        std::optional<uint8_t> byte = inner_->readByte();
        if (byte) {
            noticed_ = false;
        }
        return byte;
    }

    bool waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) override {
        const uint32_t afterMs = watch_.afterMs;
        bool told = false;
        if (!noticed_ && limitMs > afterMs) {
            // Wait the first part only, so that the notice comes on time.
            if (clock.nowMs() - startMs < afterMs && waitOrGiveUp(clock, startMs, afterMs)) {
                return true;
            }
            if (clock.nowMs() - startMs >= afterMs && !givenUp()) {
                noticed_ = true;
                told = true;
                watch_.notice("waiting for the serial programmer on " + device_ + " to answer " +
                              (frame_.empty() ? std::string("the last frame") : frame_) +
                              "; it gives up " + std::to_string(limitMs / 1000) +
                              " s after the frame went out");
            }
        }
        const bool readable = waitOrGiveUp(clock, startMs, limitMs);
        if (told && watch_.over) {
            watch_.over();
        }
        return readable;
    }

    bool lineGone() const override { return givenUp() || inner_->lineGone(); }
    std::string takeFault() override { return inner_->takeFault(); }
    bool waitGivenUp() const override { return givenUp(); }

private:
    bool givenUp() const { return watch_.giveUp && watch_.giveUp(); }

    // The inner wait, in slices when it may be given up meanwhile.
    bool waitOrGiveUp(Clock& clock, uint32_t startMs, uint32_t limitMs) {
        if (!watch_.giveUp) {
            return inner_->waitReadable(clock, startMs, limitMs);
        }
        for (;;) {
            if (givenUp()) {
                return false;
            }
            const uint32_t elapsed = clock.nowMs() - startMs;
            if (elapsed >= limitMs) {
                return false;
            }
            const uint32_t slice = std::min(limitMs, elapsed + kGiveUpSliceMs);
            if (inner_->waitReadable(clock, startMs, slice)) {
                return true;
            }
            if (inner_->lineGone()) {
                return false;
            }
        }
    }

    std::unique_ptr<SerialDevice> inner_;
    std::string device_;
    SlowReplyWatch watch_;
    std::string frame_;
    bool noticed_ = false;
};

}  // namespace

std::string describeFrame(const uint8_t* bytes, size_t count) {
    if (count < 2 || bytes[0] != '6') {
        return "a frame";
    }
    char text[64];
    switch (bytes[1]) {
        case 'P': return "6P (enter programming mode)";
        case 'O': return "6O (leave programming mode)";
        case 'R': return "6R (read a data word)";
        case 'K':
            if (count >= 3) {
                std::snprintf(text, sizeof text, "6K (command %u)", bytes[2]);
                return text;
            }
            break;
        case 'W':
            if (count >= 4) {
                std::snprintf(text, sizeof text, "6W (data word 0x%04X)",
                              static_cast<unsigned>(bytes[2] | (bytes[3] << 8)));
                return text;
            }
            break;
        default: break;
    }
    return "a frame";
}

SerialOpener withSlowReplyWatch(SerialOpener opener, std::string device, SlowReplyWatch watch) {
    return
        [opener = std::move(opener), device = std::move(device), watch = std::move(watch)](
            const std::string& name, SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
            std::unique_ptr<SerialDevice> inner = opener ? opener(name, failure) : nullptr;
            if (!inner) {
                return inner;
            }
            return std::make_unique<NoticingDevice>(std::move(inner), device, watch);
        };
}

SerialOpener withSlowReplyNotice(SerialOpener opener, std::string device,
                                 std::function<void(const std::string&)> notice, uint32_t afterMs) {
    SlowReplyWatch watch;
    watch.notice = std::move(notice);
    watch.afterMs = afterMs;
    return withSlowReplyWatch(std::move(opener), std::move(device), std::move(watch));
}

}  // namespace burnet
