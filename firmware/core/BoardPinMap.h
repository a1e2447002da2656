// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the board's lines meet the ATmega328P (the Arduino Nano's header),
// and the dividers the board measures through, as the board's netlist
// (docs/board/programmer-board.cir) wires them; a test holds the two
// together. Plain data, so that the firmware and the simavr rig share it.

#include <stdint.h>

namespace burnet {
namespace firmware {
namespace pinmap {

enum class Port : uint8_t { B, C, D };

struct BoardPin {
    const char* header;  // the Nano's pin name
    Port port;
    uint8_t bit;
    const char* node;  // the netlist's node on that header pin
};

constexpr BoardPin kClock{"D8", Port::B, 0, "d8"};     // to RB6 through 470 R
constexpr BoardPin kData{"D9", Port::B, 1, "d9"};      // to and from RB7 through 470 R
constexpr BoardPin kLed{"D13", Port::B, 5, ""};        // the Nano's own LED
constexpr BoardPin kVppOn{"D2", Port::D, 2, "d2"};     // high: MCLR at VPP (Q3, Q4)
constexpr BoardPin kMclrLow{"D3", Port::D, 3, "d3"};   // high: MCLR at 0 V (Q5)
constexpr BoardPin kVddOn{"D4", Port::D, 4, "d4"};     // high: the socket's VDD on (Q1, Q2)
constexpr BoardPin kPumpB{"D5", Port::D, 5, "d5"};     // OC0B: the pumps' second phase (U3)
constexpr BoardPin kPumpA{"D6", Port::D, 6, "d6"};     // OC0A: the pumps' first phase (U3)
constexpr BoardPin kPgmLow{"D7", Port::D, 7, "d7"};    // RB4/PGM (socket pin 10): low or high
constexpr BoardPin kVppSense{"A0", Port::C, 0, "a0"};  // ADC0: VPP through R26/R27
constexpr BoardPin kVddSense{"A1", Port::C, 1, "a1"};  // ADC1: VDD through R28/R29

constexpr BoardPin kVpp9V{"D10", Port::B, 2, "d10"};    // high: the clamp at 8.9 V (Q6, Q7)
constexpr BoardPin kPgmRb3{"D11", Port::B, 3, "d11"};   // RB3/PGM (socket pin 9): low or high
constexpr BoardPin kIcspPgm{"D12", Port::B, 4, "d12"};  // the ICSP header's pin 6: low or high
constexpr BoardPin kUsbSense{"A2", Port::C, 2, "a2"};   // ADC2: the Nano's 5V through R42/R43
// Output low: the clamp at 13 V (R47 beside R4); an input (never high): 11 V.
constexpr BoardPin kVpp13V{"A3", Port::C, 3, "a3"};

constexpr BoardPin kAllPins[] = {kClock,   kData,     kVppOn,    kMclrLow,  kVddOn,
                                 kPumpB,   kPumpA,    kPgmLow,   kVpp9V,    kPgmRb3,
                                 kIcspPgm, kVppSense, kVddSense, kUsbSense, kVpp13V};

constexpr uint8_t bitOf(const BoardPin& pin) {
    return static_cast<uint8_t>(1u << pin.bit);
}

// The dividers from VPP to A0 and from the socket's VDD to A1 (ohms), and
// the reference on AREF (a TL431: 2.495 V).
// All 0.1 %.
constexpr uint32_t kVppDividerTop = 100000;    // R26
constexpr uint32_t kVppDividerBottom = 18000;  // R27
constexpr uint32_t kVddDividerTop = 12000;     // R28
constexpr uint32_t kVddDividerBottom = 10000;  // R29
constexpr uint16_t kArefMv = 2495;
// The divider from the Nano's 5V pin (behind its USB Schottky) to A2.
constexpr uint32_t kUsbDividerTop = 12000;     // R42
constexpr uint32_t kUsbDividerBottom = 10000;  // R43

// Millivolts on the measured line for an ADC reading (0 to 1023): the
// dividers are whole kilo-ohms, so the product fits 32 bits.
constexpr uint16_t lineMv(uint16_t reading, uint32_t top, uint32_t bottom) {
    return static_cast<uint16_t>(static_cast<uint32_t>(reading) * kArefMv *
                                 ((top + bottom) / 1000u) / (1024u * (bottom / 1000u)));
}

}  // namespace pinmap
}  // namespace firmware
}  // namespace burnet
