// SPDX-License-Identifier: GPL-3.0-or-later
#include "firmware/rig/SimavrBoard.h"

#include <avr_adc.h>
#include <avr_ioport.h>
#include <avr_uart.h>
#include <sim_avr.h>
#include <sim_elf.h>
#include <sim_hex.h>
#include <sim_io.h>
#include <sim_irq.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "firmware/core/BoardPinMap.h"

// simavr keeps its interrupt tables until the process ends; under
// LeakSanitizer they are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsimavr.so\n";
}

namespace burnet::rig {

namespace {

// The ATmega328P's port registers in data space.
constexpr uint16_t kDdrB = 0x24;
constexpr uint16_t kPortB = 0x25;
constexpr uint16_t kDdrD = 0x2A;
constexpr uint16_t kPortD = 0x2B;
constexpr uint16_t kDdrC = 0x27;
constexpr uint16_t kPortC = 0x28;

constexpr uint16_t kMcusr = 0x54;
constexpr uint8_t kPowerOnReset = 0x01;   // PORF
constexpr uint8_t kExternalReset = 0x02;  // EXTRF
constexpr uint16_t kUcsr0a = 0xC0;
constexpr uint16_t kUbrr0l = 0xC4;
constexpr uint16_t kUbrr0h = 0xC5;
constexpr uint8_t kDoubleSpeed = 0x02;  // U2X0

constexpr uint16_t kTccr0A = 0x44;
constexpr uint16_t kTccr0B = 0x45;

namespace pinmap = burnet::firmware::pinmap;
constexpr uint8_t kClockBit = pinmap::bitOf(pinmap::kClock);
constexpr uint8_t kDataBit = pinmap::bitOf(pinmap::kData);
constexpr uint8_t kVddBit = pinmap::bitOf(pinmap::kVddOn);
constexpr uint8_t kVppBit = pinmap::bitOf(pinmap::kVppOn);
constexpr uint8_t kMclrLowBit = pinmap::bitOf(pinmap::kMclrLow);
constexpr uint8_t kPgmBit = pinmap::bitOf(pinmap::kPgmLow);
constexpr uint8_t kLineBitsD = kVddBit | kVppBit | kMclrLowBit | kPgmBit;
constexpr uint8_t kVpp9Bit = pinmap::bitOf(pinmap::kVpp9V);
constexpr uint8_t kVpp13Bit = pinmap::bitOf(pinmap::kVpp13V);
constexpr uint8_t kRb3SocketPin = 9;
constexpr uint8_t kLineBitsB =
    kVpp9Bit | pinmap::bitOf(pinmap::kPgmRb3) | pinmap::bitOf(pinmap::kIcspPgm);

uint64_t cyclesToNs(uint64_t cycles) {
    return cycles * 125u / 2u;  // 62.5 ns a cycle at 16 MHz
}

// simavr's own messages: only its errors reach the terminal.
void quietLogger(avr_t*, const int level, const char* format, va_list ap) {
    if (level <= LOG_ERROR) {
        std::vfprintf(stderr, format, ap);
    }
}

// The board has nothing to wait for while the firmware sleeps: simavr's
// default would sleep in real time.
void noRealSleep(avr_t*, avr_cycle_count_t) {}

bool driven(uint8_t ddr, uint8_t port, uint8_t bit) {
    return (ddr & bit) && (port & bit);
}

}  // namespace

SimavrBoard::SimavrBoard(sim::EmulatedChip& chip) : chip_(chip) {}

SimavrBoard::~SimavrBoard() {
    if (avr_) {
        avr_terminate(avr_);
        std::free(avr_);
    }
}

bool SimavrBoard::load(const std::string& elfPath, std::string& error) {
    avr_global_logger_set(quietLogger);
    elf_firmware_t firmware{};
    if (!elfPath.empty() && elf_read_firmware(elfPath.c_str(), &firmware) != 0) {
        error = "cannot read the firmware " + elfPath;
        return false;
    }
    if (elfPath.empty()) {
        std::snprintf(firmware.mmcu, sizeof firmware.mmcu, "atmega328p");
    }
    avr_ = avr_make_mcu_by_name("atmega328p");
    if (!avr_) {
        error = "simavr has no ATmega328P";
        return false;
    }
    avr_init(avr_);
    if (!elfPath.empty()) {
        avr_load_firmware(avr_, &firmware);
    }
    std::free(firmware.flash);
    std::free(firmware.eeprom);
    std::free(firmware.fuse);
    std::free(firmware.lockbits);
    for (uint32_t i = 0; i < firmware.symbolcount; ++i) {
        std::free(firmware.symbol[i]);
    }
    std::free(firmware.symbol);
    avr_->frequency = kBoardHz;
    avr_->sleep = noRealSleep;

    uint32_t flags = 0;
    avr_ioctl(avr_, AVR_IOCTL_UART_GET_FLAGS('0'), &flags);
    flags &= ~static_cast<uint32_t>(AVR_UART_FLAG_STDIO | AVR_UART_FLAG_POLL_SLEEP);
    avr_ioctl(avr_, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    uartInput_ = avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_INPUT);
    avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT),
                            onOutput, this);
    avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XON),
                            onXon, this);
    avr_irq_register_notify(avr_io_getirq(avr_, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUT_XOFF),
                            onXoff, this);
    dataPin_ = avr_io_getirq(avr_, AVR_IOCTL_IOPORT_GETIRQ('B'), 1);
    avr_->aref = pinmap::kArefMv;
    baseCycle_ = avr_->cycle;
    lastCycle_ = avr_->cycle;
    watchPins();
    return true;
}

bool SimavrBoard::loadBootloader(const std::string& hexPath, std::string& error) {
    ihex_chunk_p chunks = nullptr;
    const int count = read_ihex_chunks(hexPath.c_str(), &chunks);
    if (count <= 0) {
        error = "cannot read the bootloader " + hexPath;
        return false;
    }
    uint32_t start = UINT32_MAX;
    bool fits = true;
    for (int i = 0; i < count; ++i) {
        if (chunks[i].baseaddr + chunks[i].size > avr_->flashend + 1) {
            fits = false;
            break;
        }
        std::memcpy(avr_->flash + chunks[i].baseaddr, chunks[i].data, chunks[i].size);
        start = chunks[i].baseaddr < start ? chunks[i].baseaddr : start;
    }
    free_ihex_chunks(chunks);
    if (!fits) {
        error = "the bootloader " + hexPath + " runs past the end of the flash";
        return false;
    }
    avr_->reset_pc = start;
    bootloaderLoaded_ = true;
    // Power on: the bootloader sees PORF and starts the firmware.
    avr_reset(avr_);
    avr_->sleep = noRealSleep;
    avr_->data[kMcusr] = kPowerOnReset;
    baseCycle_ = avr_->cycle;
    lastCycle_ = avr_->cycle;
    presentedData_ = -1;
    watchPins();
    return true;
}

uint32_t SimavrBoard::boardBaud() const {
    if (!avr_) {
        return kLineBaud;
    }
    const uint32_t ubrr = ((avr_->data[kUbrr0h] & 0x0F) << 8) | avr_->data[kUbrr0l];
    const uint32_t divider = (avr_->data[kUcsr0a] & kDoubleSpeed) ? 8 : 16;
    return kBoardHz / (divider * (ubrr + 1));
}

bool SimavrBoard::ratesMatch() const {
    const uint32_t board = boardBaud();
    const uint32_t off = board > lineBaud_ ? board - lineBaud_ : lineBaud_ - board;
    return uint64_t{off} * 100 <= uint64_t{lineBaud_} * 3;
}

uint32_t SimavrBoard::pc() const {
    return avr_ ? avr_->pc : 0;
}

uint64_t SimavrBoard::nowNs() const {
    return avr_ ? baseNs_ + cyclesToNs(avr_->cycle - baseCycle_) : baseNs_;
}

void SimavrBoard::onOutput(avr_irq_t*, uint32_t value, void* param) {
    auto* board = static_cast<SimavrBoard*>(param);
    const uint64_t now = board->nowNs();
    const uint64_t start = board->lastOutNs_ > now ? board->lastOutNs_ : now;
    board->lastOutNs_ = start + byteNsAt(board->boardBaud());
    if (board->ratesMatch()) {
        board->out_.push_back({board->lastOutNs_, static_cast<uint8_t>(value)});
    }
    board->lastActivityNs_ = now;
}

void SimavrBoard::onXon(avr_irq_t*, uint32_t, void* param) {
    static_cast<SimavrBoard*>(param)->uartReady_ = true;
}

void SimavrBoard::onXoff(avr_irq_t*, uint32_t, void* param) {
    static_cast<SimavrBoard*>(param)->uartReady_ = false;
}

void SimavrBoard::sendToBoard(const uint8_t* bytes, size_t count) {
    const uint64_t now = nowNs();
    for (size_t i = 0; i < count; ++i) {
        const uint64_t start = lastInNs_ > now ? lastInNs_ : now;
        lastInNs_ = start + byteNsAt(lineBaud_);
        if (lastInNs_ <= bootUntilNs_ || lastInNs_ <= heldUntilNs_) {
            ++swallowed_;  // the bootloader takes it
            continue;
        }
        in_.push_back({lastInNs_, bytes[i]});
    }
    lastActivityNs_ = now;
}

void SimavrBoard::feedUart() {
    const uint64_t now = nowNs();
    while (uartReady_ && !in_.empty() && in_.front().ns <= now) {
        const uint8_t byte = in_.front().byte;
        in_.pop_front();
        // At the other rate the receiver takes a broken byte: the start bit
        // and the low bits run together into zeros.
        avr_raise_irq(uartInput_, ratesMatch() ? byte : 0x00);
    }
}

void SimavrBoard::watchPins() {
    const uint8_t ddrB = avr_->data[kDdrB];
    const uint8_t portB = avr_->data[kPortB];
    const uint8_t ddrD = avr_->data[kDdrD];
    const uint8_t portD = avr_->data[kPortD];
    // Timer 0 drives the pump's pins while it has a clock and its outputs on.
    const uint8_t pump =
        (avr_->data[kTccr0B] & 0x07) != 0 && (avr_->data[kTccr0A] & 0xF0) != 0 ? 1 : 0;
    const uint8_t seen[3] = {static_cast<uint8_t>(ddrB & (kClockBit | kDataBit)),
                             static_cast<uint8_t>(portB & (kClockBit | kDataBit)),
                             static_cast<uint8_t>(ddrD & portD & kLineBitsD)};
    const uint8_t linesB = static_cast<uint8_t>(ddrB & portB & kLineBitsB);
    const uint8_t ddrC = avr_->data[kDdrC];
    const uint8_t portC = avr_->data[kPortC];
    const bool a3Low = (ddrC & kVpp13Bit) && !(portC & kVpp13Bit);
    if (seen[0] == ports_[0] && seen[1] == ports_[1] && seen[2] == ports_[2] && pump == pump_ &&
        linesB == portBLines_ && a3Low == a3Low_ && presentedData_ >= 0) {
        return;
    }
    portBLines_ = linesB;
    a3Low_ = a3Low;
    ports_[0] = seen[0];
    ports_[1] = seen[1];
    ports_[2] = seen[2];
    pump_ = pump;
    const uint64_t now = nowNs();
    lastActivityNs_ = now;
    // Pins that are inputs (after a reset) leave every stage off: MCLR rests
    // at 0 V on its pull-down, and so it does while the pump stands (no VPP
    // to switch); with both stages off and VDD on it is pulled up to VDD.
    sim::MclrLevel mclr = sim::MclrLevel::Gnd;
    if (vppOnMclr()) {
        mclr = sim::MclrLevel::Vpp;
    } else if (vddOnMclr()) {
        mclr = sim::MclrLevel::Vcc;
    }
    const bool clock = driven(ddrB, portB, kClockBit);
    std::optional<bool> data;
    if (ddrB & kDataBit) {
        data = (portB & kDataBit) != 0;
    }
    if (chipPresent_) {
        // The voltage MCLR rises to (the clamp's, less what MCLR's load takes)
        // reaches the chip with the rise; one that changes as MCLR falls (a
        // reset) after it, at 0 V.
        const bool atVpp = mclr == sim::MclrLevel::Vpp;
        if (atVpp) {
            chip_.setVppMv(mclrVppMv(), now);
        }
        // PGM first: the firmware raises it before MCLR, and drops it after.
        // The chip's PGM is the line on its own pin: RB3 (socket pin 9) on
        // the chips that have it there, RB4 (pin 10) on the others.
        const bool pgm = sim::profileOf(chip_.kind()).caps.pgmSocketPin == kRb3SocketPin
                             ? (linesB & pinmap::bitOf(pinmap::kPgmRb3)) != 0
                             : pgmHigh();
        if (pgm) {
            chip_.setPgm(true, now);
        }
        chip_.setPins(mclr, clock, data, now);
        if (!pgm) {
            chip_.setPgm(false, now);
        }
        if (!atVpp) {
            chip_.setVppMv(mclrVppMv(), now);
        }
    }
    presentDataLine();
    presentSupplies();
    if (recording_) {
        const bool chipData = chipPresent_ ? chip_.dataLine() : true;
        record_.push_back({now, portB, ddrB, portD, ddrD, pump != 0, chipData, portC, ddrC});
    }
}

bool SimavrBoard::vddOn() const {
    return (ports_[2] & kVddBit) != 0;
}

bool SimavrBoard::pumpRunning() const {
    return pump_ != 0;
}

bool SimavrBoard::vppOnMclr() const {
    return vddOn() && pumpRunning() && (ports_[2] & kVppBit) && !(ports_[2] & kMclrLowBit);
}

// Both stages off with the socket's VDD on: D10 (the diode) and R46 pull
// MCLR up to VDD.
bool SimavrBoard::vddOnMclr() const {
    return vddOn() && !(ports_[2] & kVppBit) && !(ports_[2] & kMclrLowBit);
}

bool SimavrBoard::vpp9V() const {
    return (portBLines_ & kVpp9Bit) != 0;
}

bool SimavrBoard::vpp13V() const {
    return a3Low_;
}

// Both R37 (D10 high) and R47 (A3 at 0 V) in the divider hold about 10.5 V,
// 1.19 times the 9 V mode's rail: no mode of the firmware's.
uint16_t SimavrBoard::clampMv() const {
    if (vpp9V()) {
        return vpp13V() ? static_cast<uint16_t>(supplies_.vpp9Mv * 119u / 100u) : supplies_.vpp9Mv;
    }
    return vpp13V() ? supplies_.vppMv : supplies_.vpp11Mv;
}

uint16_t SimavrBoard::mclrVppMv() const {
    const uint16_t rail = clampMv();
    return rail > supplies_.vppLoadDropMv ? static_cast<uint16_t>(rail - supplies_.vppLoadDropMv)
                                          : 0;
}

bool SimavrBoard::pgmHigh() const {
    return (ports_[2] & kPgmBit) != 0;
}

void SimavrBoard::setSupplies(const BoardSupplies& supplies) {
    supplies_ = supplies;
    presentSupplies();
}

// The dividers' outputs on A0 and A1, in mV as simavr's ADC takes them.
void SimavrBoard::presentSupplies() {
    if (!avr_) {
        return;
    }
    uint32_t vpp = supplies_.vppIdleMv;
    if (pumpRunning()) {
        vpp = vppOnMclr() ? mclrVppMv() : clampMv();
    }
    const uint32_t vdd = vddOn() ? supplies_.vddMv : 0;
    const uint32_t usb = supplies_.usbMv;
    const uint32_t at[3] = {
        vpp * pinmap::kVppDividerBottom / (pinmap::kVppDividerTop + pinmap::kVppDividerBottom),
        vdd * pinmap::kVddDividerBottom / (pinmap::kVddDividerTop + pinmap::kVddDividerBottom),
        usb * pinmap::kUsbDividerBottom / (pinmap::kUsbDividerTop + pinmap::kUsbDividerBottom)};
    for (int i = 0; i < 3; ++i) {
        if (at[i] != presentedMv_[i]) {
            presentedMv_[i] = at[i];
            avr_raise_irq(avr_io_getirq(avr_, AVR_IOCTL_ADC_GETIRQ, ADC_IRQ_ADC0 + i), at[i]);
        }
    }
}

// An endless loop (nop, rjmp back to it) in the last two words of the
// application section below the largest boot section (2 KiB), which no
// firmware of ours reaches and no bootloader owns, and the firmware sent
// there. Not an rjmp to itself: simavr takes that with interrupts off as a
// program that has ended and stops the clock, watchdog and all.
void SimavrBoard::hangFirmware(bool interruptsOn) {
    const uint32_t loop = avr_->flashend + 1 - 2048 - 4;
    const uint8_t code[4] = {0x00, 0x00, 0xFF, 0xCF};
    std::memcpy(avr_->flash + loop, code, sizeof code);
    avr_->pc = loop + 2;
    avr_->state = cpu_Running;  // woken, if it slept
    if (!interruptsOn) {
        avr_->sreg[S_I] = 0;
    }
}

// The level the firmware reads on the data pin: the chip's line, or the
// board's pull-up when no chip is in the socket.
void SimavrBoard::presentDataLine() {
    bool level = true;
    if (chipPresent_) {
        level = chip_.dataLine();
    } else if (ports_[0] & kDataBit) {
        level = (ports_[1] & kDataBit) != 0;
    }
    if (presentedData_ != static_cast<int>(level)) {
        presentedData_ = level;
        avr_raise_irq(dataPin_, level ? 1 : 0);
    }
}

void SimavrBoard::step() {
    const uint64_t before = nowNs();
    const int state = avr_run(avr_);
    if (avr_->cycle < lastCycle_) {
        // A reset that starts the cycle count again (the watchdog's, a
        // bootloader's): time goes on from here.
        baseNs_ = before;
        baseCycle_ = avr_->cycle;
        avr_->sleep = noRealSleep;
    }
    if (avr_->pc == 0 && lastPc_ != 0) {
        // The ATmega reset itself (its watchdog): the firmware starts again.
        ++watchdogResets_;
        ++resets_;
        presentedData_ = -1;
        presentedMv_[0] = presentedMv_[1] = presentedMv_[2] = UINT32_MAX;
    }
    lastPc_ = avr_->pc;
    lastCycle_ = avr_->cycle;
    if (state == cpu_Done || state == cpu_Crashed) {
        // A firmware that stopped: time goes on without it.
        baseNs_ += 1000;
    }
    watchPins();
    feedUart();
}

void SimavrBoard::runUntilNs(uint64_t ns) {
    if (!avr_) {
        baseNs_ = ns > baseNs_ ? ns : baseNs_;
        return;
    }
    while (nowNs() < ns) {
        if (bootAfterHold_ && nowNs() >= heldUntilNs_) {
            bootAfterHold_ = false;
            reset(true);
        }
        const uint64_t stopped = bootUntilNs_ > heldUntilNs_ ? bootUntilNs_ : heldUntilNs_;
        if (nowNs() < stopped) {
            // The bootloader runs, or the reset is held: the chip waits, time passes.
            const uint64_t until = ns < stopped ? ns : stopped;
            baseNs_ += until - nowNs();
            continue;
        }
        step();
    }
    chip_.settle(nowNs());
}

void SimavrBoard::reset(bool throughBootloader) {
    const uint64_t now = nowNs();
    avr_reset(avr_);
    avr_->sleep = noRealSleep;
    baseNs_ = now;
    baseCycle_ = avr_->cycle;
    lastCycle_ = avr_->cycle;
    lastPc_ = 0;
    in_.clear();
    lastInNs_ = now;
    uartReady_ = true;
    ++resets_;
    if (bootloaderLoaded_) {
        // The real bootloader takes over after an external reset; without
        // the boot path the firmware starts at once.
        avr_->data[kMcusr] = throughBootloader ? kExternalReset : kPowerOnReset;
    } else if (throughBootloader) {
        bootUntilNs_ = now + uint64_t{kBootloaderMs} * 1000000u;
    }
    lastCycle_ = avr_->cycle;
    presentedData_ = -1;
    presentedMv_[0] = presentedMv_[1] = presentedMv_[2] = UINT32_MAX;
    watchPins();
}

void SimavrBoard::resetHeld(uint32_t heldMs) {
    // The chip stops where it is; its pins go to inputs at once. The
    // external reset takes effect when the line is let go.
    reset(false);
    heldUntilNs_ = nowNs() + uint64_t{heldMs} * 1000000u;
    bootAfterHold_ = true;
}
void SimavrBoard::setChipPresent(bool present) {
    chipPresent_ = present;
    presentedData_ = -1;
    watchPins();
}

}  // namespace burnet::rig
