// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The programmer board under simavr: the firmware's .elf runs in a simulated
// ATmega328P at 16 MHz, its programming pins drive an emulated chip whose
// clock is the simulated board's cycle count, and its USART is a line at
// 19200 baud 8N1 whose bytes take their frame time (10 bits) each way.
//
// The board's time is the cycle count in ns, carried on across resets. A
// reset can model the bootloader of a Nano or Uno: for its time the firmware
// does not run and every byte that arrives is swallowed. Or a real bootloader
// (an Intel HEX of its own, in the boot section) runs in the simulated chip
// beside the firmware, with its own timing, as on the board.
//
// The line has a rate on each side: the host's port and the board's USART
// (from its baud-rate registers). A byte sent while the two differ by more
// than 3 % arrives broken: the board's USART takes it as 0x00, the host
// loses it.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "sim/EmulatedChip.h"

struct avr_t;
struct avr_irq_t;

namespace burnet::rig {

inline constexpr uint32_t kBoardHz = 16000000;
inline constexpr uint32_t kLineBaud = 19200;
// One byte on the line: start bit, 8 data bits, stop bit.
inline constexpr uint64_t kByteNs = 10ull * 1000000000ull / kLineBaud;
// What a Nano's or Uno's bootloader takes after a reset before it starts the firmware.
inline constexpr uint32_t kBootloaderMs = 1000;
// How long the opening of the port holds the board in reset through DTR and
// the 100 nF capacitor to RESET, measured on an Uno.
inline constexpr uint32_t kDtrResetHeldMs = 66;
// The time of one byte (10 bits) at a rate.
inline constexpr uint64_t byteNsAt(uint32_t baud) {
    return 10ull * 1000000000ull / baud;
}

// The board's lines as the firmware drives them, at each change: the
// port registers, whether timer 0 runs the 13 V pump, and the level on the
// chip's data line. What the circuit simulation of the board is driven by.
struct BoardLineState {
    uint64_t ns;
    uint8_t portB, ddrB, portD, ddrD;
    bool pump;
    bool chipData;
    uint8_t portC = 0, ddrC = 0;
};

// What the board's dividers show the ADC on A0, A1 and A2 (mV on the
// measured line): VPP while the pump runs (at 13 V with A3 at 0 V, at 9 V
// with D10 high, at 11 V otherwise) and while it stands, VDD while it is
// on, the Nano's 5V from USB.
// vppLoadDropMv: what VPP loses while MCLR and the chip's load are on it.
struct BoardSupplies {
    uint16_t vppMv = 13350;
    uint16_t vppIdleMv = 4400;
    uint16_t vddMv = 4590;
    uint16_t vpp9Mv = 8800;
    uint16_t vpp11Mv = 11000;
    uint16_t usbMv = 4950;
    uint16_t vppLoadDropMv = 0;
};

struct TimedByte {
    uint64_t ns;  // when its stop bit ends
    uint8_t byte;
};

class SimavrBoard {
public:
    explicit SimavrBoard(sim::EmulatedChip& chip);
    ~SimavrBoard();
    SimavrBoard(const SimavrBoard&) = delete;
    SimavrBoard& operator=(const SimavrBoard&) = delete;

    // Loads the firmware and starts it; false with the reason when it cannot.
    [[nodiscard]] bool load(const std::string& elfPath, std::string& error);
    // Loads a bootloader (Intel HEX) into the boot section and makes the
    // chip start there (BOOTRST); after a power-up it starts the firmware at
    // once, after an external reset it runs. An empty elfPath in load() then
    // leaves the application section erased. Call after load().
    [[nodiscard]] bool loadBootloader(const std::string& hexPath, std::string& error);
    bool hasBootloader() const { return bootloaderLoaded_; }

    uint64_t nowNs() const;
    // Runs the board until its time is at least ns.
    void runUntilNs(uint64_t ns);

    // Bytes from the host: they reach the USART one frame time apart.
    void sendToBoard(const uint8_t* bytes, size_t count);
    // Bytes the board has sent, with the time each has fully arrived.
    std::deque<TimedByte>& fromBoard() { return out_; }

    // A reset of the ATmega: the firmware starts again, bytes in flight to it
    // are lost. With the bootloader, the firmware starts after kBootloaderMs,
    // or, with a real bootloader loaded, the bootloader runs.
    void reset(bool throughBootloader);
    // The reset of an opening of the port: held for heldMs, during which
    // every byte is lost, then the external reset (through the bootloader).
    void resetHeld(uint32_t heldMs);

    // The host's rate on the line.
    void setLineBaud(uint32_t baud) { lineBaud_ = baud; }
    uint32_t lineBaud() const { return lineBaud_; }
    // The rate the board's USART is set to.
    uint32_t boardBaud() const;
    // The program counter, in bytes (in the bootloader or the firmware).
    uint32_t pc() const;
    uint64_t swallowedBytes() const { return swallowed_; }
    uint64_t resets() const { return resets_; }

    // Takes the chip out of its socket (false) or puts it back.
    void setChipPresent(bool present);
    sim::EmulatedChip& chip() { return chip_; }
    // Time since the board last did anything that shows: a pin change, a
    // byte in or out.
    uint64_t quietNs() const { return nowNs() - lastActivityNs_; }

    // Records every change of the board's lines (off by default).
    void setLineRecording(bool on) { recording_ = on; }
    const std::vector<BoardLineState>& lineRecord() const { return record_; }
    void setSupplies(const BoardSupplies& supplies);
    // What the board puts on the socket now.
    bool vddOn() const;
    bool vppOnMclr() const;
    // MCLR at VDD: both stages off with VDD on (the low-voltage entry).
    bool vddOnMclr() const;
    bool pumpRunning() const;
    // D10 high: the clamp at about 9 V.
    bool vpp9V() const;
    // A3 an output at 0 V: the clamp at about 13 V (with D10 low).
    bool vpp13V() const;
    // The rail the clamp holds while the pump runs, in mV, and what MCLR
    // has of it with its load on.
    uint16_t clampMv() const;
    uint16_t mclrVppMv() const;
    // The chip's PGM line (D7 to RB4) driven high.
    bool pgmHigh() const;
    // The firmware caught in an endless loop, its interrupts still running
    // or (interruptsOn false) turned off.
    void hangFirmware(bool interruptsOn = true);
    // Resets the ATmega made itself (its watchdog).
    uint64_t watchdogResets() const { return watchdogResets_; }

private:
    struct Pending {
        uint64_t ns;  // when the byte has fully reached the USART
        uint8_t byte;
    };
    static void onOutput(::avr_irq_t* irq, uint32_t value, void* param);
    static void onXon(::avr_irq_t* irq, uint32_t value, void* param);
    static void onXoff(::avr_irq_t* irq, uint32_t value, void* param);
    void step();
    void feedUart();
    void watchPins();
    void presentDataLine();
    void presentSupplies();

    sim::EmulatedChip& chip_;
    avr_t* avr_ = nullptr;
    ::avr_irq_t* uartInput_ = nullptr;
    ::avr_irq_t* dataPin_ = nullptr;
    uint64_t baseNs_ = 0;     // the board's time at baseCycle_
    uint64_t baseCycle_ = 0;  // the cycle count after the last reset
    uint64_t bootUntilNs_ = 0;
    uint64_t heldUntilNs_ = 0;    // reset held (DTR) until then
    bool bootAfterHold_ = false;  // the held reset ends in an external reset
    uint64_t lastCycle_ = 0;      // to notice resets the chip does itself (watchdog)
    bool bootloaderLoaded_ = false;
    uint32_t lineBaud_ = kLineBaud;
    bool ratesMatch() const;
    bool uartReady_ = true;  // simavr's XON/XOFF
    std::deque<Pending> in_;
    uint64_t lastInNs_ = 0;
    std::deque<TimedByte> out_;
    uint64_t lastOutNs_ = 0;
    uint8_t ports_[3] = {0, 0, 0};  // PORTB, DDRB, PORTD as last seen
    uint8_t portBLines_ = 0;        // D10-D12 driven high, as last seen
    bool a3Low_ = false;            // A3 an output at 0 V, as last seen
    bool chipPresent_ = true;
    int presentedData_ = -1;
    uint64_t swallowed_ = 0;
    uint64_t resets_ = 0;
    uint64_t lastActivityNs_ = 0;
    uint8_t pump_ = 0;
    bool recording_ = false;
    std::vector<BoardLineState> record_;
    BoardSupplies supplies_;
    uint32_t presentedMv_[3] = {UINT32_MAX, UINT32_MAX, UINT32_MAX};
    uint32_t lastPc_ = 0;
    uint64_t watchdogResets_ = 0;
};

}  // namespace burnet::rig
