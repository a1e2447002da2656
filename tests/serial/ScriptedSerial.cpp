// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedSerial.h"

#include <cstdio>
#include <memory>

namespace burnet::test {

namespace {

constexpr uint64_t kNsPerMs = 1000000;

class ScriptedSerialDevice final : public SerialDevice {
public:
    explicit ScriptedSerialDevice(SerialScript& script) : script_(script) { script_.open = true; }
    ~ScriptedSerialDevice() override { script_.open = false; }

    bool setImmediateReads() override { return !script_.immediateReadsFail; }
    bool setLineParameters() override { return !script_.lineParametersFail; }

    bool write(const uint8_t* bytes, size_t count) override {
        script_.frames.emplace_back(bytes, bytes + count);
        if (script_.onFrame) {
            script_.onFrame(script_, script_.frames.back());
        }
        return true;
    }

    std::optional<uint8_t> readByte() override {
        ++script_.readCalls;
        if (!due()) {
            return std::nullopt;
        }
        const uint8_t byte = script_.incoming.begin()->second;
        script_.incoming.erase(script_.incoming.begin());
        return byte;
    }

    bool waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) override {
        ++script_.waitCalls;
        if (due()) {
            return true;
        }
        const uint32_t elapsed = clock.nowMs() - startMs;
        if (elapsed >= limitMs) {
            return false;
        }
        if (lineGone()) {
            return false;
        }
        VirtualClock& v = script_.clock;
        uint64_t deadline = (v.nowNs() / kNsPerMs + (limitMs - elapsed)) * kNsPerMs;
        if (script_.goneAtMs && *script_.goneAtMs * kNsPerMs < deadline) {
            deadline = *script_.goneAtMs * kNsPerMs;
        }
        if (!script_.incoming.empty() && script_.incoming.begin()->first <= deadline) {
            v.advanceNs(script_.incoming.begin()->first - v.nowNs());
            return true;
        }
        v.advanceNs(deadline - v.nowNs());
        return false;
    }

    bool lineGone() const override {
        return script_.goneAtMs && script_.clock.nowNs() >= *script_.goneAtMs * kNsPerMs;
    }

private:
    bool due() const {
        return !script_.incoming.empty() &&
               script_.incoming.begin()->first <= script_.clock.nowNs();
    }

    SerialScript& script_;
};

}  // namespace

void SerialScript::sendAt(uint64_t ms, std::string_view bytes) {
    for (char c : bytes) {
        incoming.emplace(ms * kNsPerMs, static_cast<uint8_t>(c));
    }
}

void SerialScript::sendAfter(uint64_t ms, std::string_view bytes) {
    sendAt(clock.nowNs() / kNsPerMs + ms, bytes);
}

SerialOpener scriptedSerialOpener(SerialScript& script) {
    return [&script](const std::string& name,
                     SerialOpenFailure& failure) -> std::unique_ptr<SerialDevice> {
        script.openedNames.push_back(name);
        if (script.openFails) {
            failure.reason = "scripted open failure";
            return nullptr;
        }
        return std::make_unique<ScriptedSerialDevice>(script);
    };
}

std::function<void(SerialScript&, const Frame&)> wellBehavedProgrammer(uint16_t word) {
    return [word](SerialScript& script, const Frame& frame) {
        if (frame.size() < 2 || frame[0] != '6') {
            return;
        }
        switch (frame[1]) {
            case 'P': script.sendAfter(1, "POK\n\r"); break;
            case 'O': script.sendAfter(1, "OK\n\r"); break;
            case 'R': {
                char digits[8];
                std::snprintf(digits, sizeof digits, "%04X", word);
                script.sendAfter(1, std::string(digits) + "OK\n\rOK\n\r");
                break;
            }
            default: script.sendAfter(1, "OK\n\rOK\n\r"); break;
        }
    };
}

std::string hex(const Frame& frame) {
    std::string text;
    for (uint8_t b : frame) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X", b);
        text += (text.empty() ? "" : " ") + std::string(two);
    }
    return text;
}

}  // namespace burnet::test
