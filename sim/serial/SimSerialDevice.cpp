#include "sim/serial/SimSerialDevice.h"

#include <utility>

#include "platform/SerialDeviceMapping.h"
#include "platform/TermiosSerialDevice.h"
#include "sim/SimPort.h"

namespace burnet::sim {

namespace {

constexpr uint64_t kNsPerMs = 1000000;

}  // namespace

SimSerialDevice::SimSerialDevice(SerialProgrammer& programmer, burnet::Clock& clock,
                                 std::function<std::string()> faults)
    : programmer_(programmer), clock_(clock), faults_(std::move(faults)) {
    // A new line: whatever the firmware had of an unfinished frame is gone.
    programmer_.dropPartialFrame();
}

bool SimSerialDevice::write(const uint8_t* bytes, size_t count) {
    const uint64_t now = clock_.nowNs();
    uint64_t at = lastScheduledNs_ > now ? lastScheduledNs_ : now;
    for (const ReplyChunk& chunk : programmer_.receive(bytes, count)) {
        at += chunk.delayMs * kNsPerMs;
        for (uint8_t byte : chunk.bytes) {
            incoming_.push_back({at, byte});
        }
    }
    lastScheduledNs_ = at;
    return true;
}

bool SimSerialDevice::byteDue() const {
    return !incoming_.empty() && incoming_.front().ns <= clock_.nowNs();
}

std::optional<uint8_t> SimSerialDevice::readByte() {
    if (!byteDue()) {
        return std::nullopt;
    }
    const uint8_t byte = incoming_.front().byte;
    incoming_.pop_front();
    return byte;
}

bool SimSerialDevice::waitReadable(burnet::Clock& clock, uint32_t startMs, uint32_t limitMs) {
    if (byteDue()) {
        return true;
    }
    const uint32_t elapsed = clock.nowMs() - startMs;
    if (elapsed >= limitMs) {
        return false;
    }
    uint32_t sleep = limitMs - elapsed;
    if (!incoming_.empty()) {
        const uint64_t untilByte = incoming_.front().ns - clock_.nowNs();
        const uint64_t untilByteMs = (untilByte + kNsPerMs - 1) / kNsPerMs;
        if (untilByteMs < sleep) {
            sleep = static_cast<uint32_t>(untilByteMs);
        }
    }
    clock.sleepMs(sleep);
    return byteDue();
}

SimSerialProgrammer::SimSerialProgrammer(ChipKind kind, std::string file)
    : chip_(kind), firmware_(chip_), path_(std::move(file)) {
    // The line log is for tests that watch the lines; a long session would fill it.
    chip_.setLineLogging(false);
}

bool SimSerialProgrammer::load(std::string& error) {
    if (path_.empty()) {
        return true;
    }
    file_ = ChipFile::open(path_, chip_, error);
    if (!file_) {
        return false;
    }
    keepChipInFile(chip_, *file_, [this](const std::string& fault) {
        if (fault_.empty()) {
            fault_ = fault;
        }
    });
    return true;
}

const std::string& SimSerialProgrammer::lastSaveError() const {
    static const std::string kNone;
    return file_ ? file_->lastSaveError() : kNone;
}

std::string SimSerialProgrammer::takeFault() {
    return std::exchange(fault_, std::string());
}

burnet::SerialOpener simSerialOpener(SerialProgrammer& programmer, burnet::Clock& clock) {
    return [&programmer, &clock](const std::string&,
                                 burnet::SerialOpenFailure&) -> std::unique_ptr<SerialDevice> {
        return std::make_unique<SimSerialDevice>(programmer, clock);
    };
}

burnet::SerialOpener programmerSerialOpener(burnet::Clock& clock) {
    struct Emulated {
        std::string mapping;
        std::unique_ptr<SimSerialProgrammer> programmer;
    };
    auto emulated = std::make_shared<Emulated>();
    burnet::SerialOpener terminal = burnet::termiosSerialOpener();
    return [emulated, terminal, &clock](
               const std::string& name,
               burnet::SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
        const std::string mapping = burnet::serialMapping(name);
        if (!burnet::isSimSerialMapping(mapping)) {
            return terminal(name, failure);
        }
        failure.device = mapping;
        if (!emulated->programmer || emulated->mapping != mapping) {
            SimSpec simSpec;
            std::string error;
            if (!parseSimMapping(mapping, simSpec, error)) {
                failure.reason = error;
                return nullptr;
            }
            // The file of the one before is let go first: it may be the same.
            emulated->programmer.reset();
            emulated->mapping.clear();
            auto programmer = std::make_unique<SimSerialProgrammer>(simSpec.kind, simSpec.file);
            programmer->firmware().paced = true;
            if (!programmer->load(error)) {
                failure.reason = error;
                return nullptr;
            }
            emulated->mapping = mapping;
            emulated->programmer = std::move(programmer);
        }
        SimSerialProgrammer* programmer = emulated->programmer.get();
        return std::make_unique<SimSerialDevice>(programmer->firmware(), clock,
                                                 [programmer] { return programmer->takeFault(); });
    };
}

}  // namespace burnet::sim
