#include "sim/serial/SimSerialDevice.h"

#include <filesystem>

#include "platform/SerialDeviceMapping.h"
#include "platform/TermiosSerialDevice.h"
#include "sim/SimPort.h"

namespace burnet::sim {

namespace {

constexpr uint64_t kNsPerMs = 1000000;

}  // namespace

SimSerialDevice::SimSerialDevice(SerialProgrammer& programmer, burnet::Clock& clock)
    : programmer_(programmer), clock_(clock) {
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
    : chip_(kind), firmware_(chip_), file_(std::move(file)) {
    // The line log is for tests that watch the lines; a long session would fill it.
    chip_.setLineLogging(false);
}

bool SimSerialProgrammer::load(std::string& error) {
    return file_.empty() || keepChipInFile(chip_, file_, saveError_, error);
}

bool keepChipInFile(EmulatedChip& chip, const std::string& file, std::string& saveError,
                    std::string& error) {
    std::error_code ignored;
    if (std::filesystem::exists(file, ignored) && !loadChipFile(file, chip, error)) {
        return false;
    }
    chip.setOnLeaveProgrammingMode([&chip, file, &saveError] {
        if (saveChipFile(file, chip, saveError)) {
            saveError.clear();
        }
    });
    return true;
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
            auto programmer = std::make_unique<SimSerialProgrammer>(simSpec.kind, simSpec.file);
            programmer->firmware().paced = true;
            if (!programmer->load(error)) {
                failure.reason = error;
                return nullptr;
            }
            emulated->mapping = mapping;
            emulated->programmer = std::move(programmer);
        }
        return std::make_unique<SimSerialDevice>(emulated->programmer->firmware(), clock);
    };
}

}  // namespace burnet::sim
