#include "app/cli/SlowReplyNotice.h"

#include <cstdio>
#include <memory>

#include "platform/Clock.h"

namespace burnet::cli {

namespace {

// A board that the opening of the port resets and whose firmware does not
// announce itself has lost the frame in its reset or its bootloader.
constexpr char kResetHint[] =
    "; a board that opening the port resets (DTR) may have lost it in its reset: "
    "10 uF from RESET to GND keeps the reset off, or flash the firmware again "
    "(burnet-cli board flash)";

class NoticingDevice : public SerialDevice {
public:
    NoticingDevice(std::unique_ptr<SerialDevice> inner, const std::string& device,
                   const std::function<void(const std::string&)>& notice, uint32_t afterMs)
        : inner_(std::move(inner)), device_(device), notice_(notice), afterMs_(afterMs) {}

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
        if (!noticed_ && limitMs > afterMs_) {
            // Wait the first part only, so that the notice comes on time.
            if (clock.nowMs() - startMs < afterMs_ &&
                inner_->waitReadable(clock, startMs, afterMs_)) {
                return true;
            }
            if (clock.nowMs() - startMs >= afterMs_) {
                noticed_ = true;
                notice_("waiting for the serial programmer on " + device_ + " to answer " +
                        (frame_.empty() ? std::string("the last frame") : frame_) +
                        "; it gives up " + std::to_string(limitMs / 1000) +
                        " s after the frame went out" + (enteringProgramMode() ? kResetHint : ""));
            }
        }
        return inner_->waitReadable(clock, startMs, limitMs);
    }

    bool lineGone() const override { return inner_->lineGone(); }
    std::string takeFault() override { return inner_->takeFault(); }

private:
    bool enteringProgramMode() const { return frame_.rfind("6P", 0) == 0; }

    std::unique_ptr<SerialDevice> inner_;
    std::string device_;
    std::function<void(const std::string&)> notice_;
    uint32_t afterMs_;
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

SerialOpener withSlowReplyNotice(SerialOpener opener, std::string device,
                                 std::function<void(const std::string&)> notice, uint32_t afterMs) {
    return [opener = std::move(opener), device = std::move(device), notice = std::move(notice),
            afterMs](const std::string& name,
                     SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
        std::unique_ptr<SerialDevice> inner = opener ? opener(name, failure) : nullptr;
        if (!inner) {
            return inner;
        }
        return std::make_unique<NoticingDevice>(std::move(inner), device, notice, afterMs);
    };
}

}  // namespace burnet::cli
