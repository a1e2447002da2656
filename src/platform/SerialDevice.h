// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A serial port as the programmer link uses it: frames go out in one write,
// replies come back one byte at a time, and a wait for the next byte ends at
// a deadline measured on the Clock. Opening is an opener's job, so that the
// desktop program, the emulated programmer and tests can each hand in a device.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace burnet {

class Clock;

class SerialDevice {
public:
    virtual ~SerialDevice() = default;

    // Makes every read return at once, with the bytes already received.
    [[nodiscard]] virtual bool setImmediateReads() = 0;
    // 19200 baud, 8 data bits, no parity, one stop bit, raw bytes, no flow
    // control of any kind, receiver on, DTR and RTS on.
    [[nodiscard]] virtual bool setLineParameters() = 0;

    // Whether the port can run at the rate (setBaud would take it).
    [[nodiscard]] virtual bool offersBaud(uint32_t baud) const {
        (void)baud;
        return false;
    }
    // Switches the line to another rate, for a board that has agreed to it;
    // false when the port cannot take the rate.
    [[nodiscard]] virtual bool setBaud(uint32_t baud) {
        (void)baud;
        return false;
    }

    // Sends the bytes; false when not all of them could be sent.
    [[nodiscard]] virtual bool write(const uint8_t* bytes, size_t count) = 0;
    // The next byte received, at once; none when nothing is waiting.
    virtual std::optional<uint8_t> readByte() = 0;
    // Blocks, without using the processor, until a byte is waiting, limitMs
    // have passed since startMs on the clock (an unsigned 32-bit difference,
    // so the tick count may wrap meanwhile) or the line has gone. True when a
    // byte is waiting.
    virtual bool waitReadable(Clock& clock, uint32_t startMs, uint32_t limitMs) = 0;
    // True once the far end has gone (a hang-up, a read error: an adapter
    // pulled, a pseudo-terminal closed): no byte can come any more.
    [[nodiscard]] virtual bool lineGone() const = 0;
    // What the programmer behind the line could not keep since it was last
    // asked (the emulated chip's file), once; empty when nothing went wrong.
    virtual std::string takeFault() { return {}; }
    // True once the person has given up waiting for this line (the desktop
    // program's window closed during a wait): the line counts as gone, but
    // no fault of the programmer's is to be reported.
    [[nodiscard]] virtual bool waitGivenUp() const { return false; }
};

// Why a serial port could not be opened, for tools that tell the user more
// than the link's own box does.
struct SerialOpenFailure {
    std::string device;  // the device that was tried ("/dev/ttyS2"), may be empty
    std::string reason;  // what went wrong ("No such file or directory")
    bool inUse = false;  // another program has the port
};

inline constexpr char kSerialPortInUse[] = "in use by another program";

// Opens the port of a given name ("COM3"); nullptr with the failure filled in
// when it cannot.
using SerialOpener =
    std::function<std::unique_ptr<SerialDevice>(const std::string& name, SerialOpenFailure&)>;

}  // namespace burnet
