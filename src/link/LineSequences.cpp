// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/LineSequences.h"

#include "platform/Clock.h"

namespace burnet {

namespace {

constexpr int kCommandBits = 6;
constexpr int kDataBits = 14;
constexpr int kKeyBits = 32;

void tick(LinkState& s) {
    s.clock->tick();
}

void ticks(LinkState& s, int n) {
    for (int i = 0; i < n; ++i) {
        s.clock->tick();
    }
}

void clockLine(LinePins& pins, bool high) {
    pins.set(clockTo(high));
}

void dataLine(LinePins& pins, DataDrive data) {
    pins.set(dataTo(data));
}

void dataBit(LinePins& pins, bool one) {
    dataLine(pins, one ? DataDrive::High : DataDrive::Low);
}

// A full clock pulse with a tick after each edge.
void pulse(LinkState& s, LinePins& pins) {
    clockLine(pins, true);
    tick(s);
    clockLine(pins, false);
    tick(s);
}

void checkFault(LinkState& s, LinePins& pins) {
    const std::string fault = pins.takeFault();
    if (!fault.empty()) {
        failOnPortFault(s, fault);
    }
}

// MCLR held low and the chip powered, the key clocked in least significant
// bit first, and a 33rd clock that completes the entry (DS41390C, section 4.2
// and Figure 8-9); MCLR stays low for as long as programming mode lasts.
void enterByKey(LinkState& s, LinePins& pins, const MclrWaits& waits) {
    PinLevels low = mclrTo(MclrDrive::Gnd);
    low.vdd = true;
    pins.set(low);
    s.clock->sleepMs(waits.gndMs);
    for (int i = 0; i < kKeyBits; ++i) {
        dataBit(pins, (waits.lowVoltageKey >> i) & 1);
        tick(s);
        pulse(s, pins);
    }
    dataLine(pins, DataDrive::Low);
    tick(s);
    pulse(s, pins);
    checkFault(s, pins);
    s.clock->sleepMs(waits.vppMs);
}

}  // namespace

void pinsEnterProgramMode(LinkState& s, LinePins& pins, const MclrWaits& waits) {
    if (waits.lowVoltage && waits.lowVoltageKey != 0) {
        enterByKey(s, pins, waits);
        return;
    }
    if (waits.vppFirst) {
        // The chip unpowered with MCLR low, then the programming voltage,
        // then the supply: the chip wakes up in programming mode.
        PinLevels off = mclrTo(MclrDrive::Gnd);
        off.vdd = false;
        pins.set(off);
        s.clock->sleepMs(waits.vccMs + waits.gndMs);
        pins.set(mclrTo(MclrDrive::Vpp));
        PinLevels on;
        on.vdd = true;
        pins.set(on);
        checkFault(s, pins);
        s.clock->sleepMs(waits.vppMs);
        return;
    }
    pins.set(mclrTo(MclrDrive::Vcc));
    s.clock->sleepMs(waits.vccMs);
    pins.set(mclrTo(MclrDrive::Gnd));
    s.clock->sleepMs(waits.gndMs);
    pins.set(mclrTo(MclrDrive::Vpp));
    checkFault(s, pins);
    s.clock->sleepMs(waits.vppMs);
}

void pinsLeaveProgramMode(LinkState& s, LinePins& pins) {
    pins.set(mclrTo(MclrDrive::Vcc));
    checkFault(s, pins);
}

void pinsSendCommand(LinkState& s, LinePins& pins, uint8_t command) {
    dataLine(pins, DataDrive::Low);
    clockLine(pins, false);
    tick(s);
    for (int i = 0; i < kCommandBits; ++i) {
        dataBit(pins, (command >> i) & 1);
        tick(s);
        pulse(s, pins);
    }
    dataLine(pins, DataDrive::Released);
    ticks(s, 3);
}

void pinsSendDataWord(LinkState& s, LinePins& pins, uint16_t word) {
    // Start clock, carrying 0.
    dataLine(pins, DataDrive::Low);
    tick(s);
    pulse(s, pins);
    dataLine(pins, DataDrive::Low);
    for (int i = 0; i < kDataBits; ++i) {
        dataBit(pins, (word >> i) & 1);
        pulse(s, pins);
        dataLine(pins, DataDrive::Low);
    }
    // Stop clock, carrying 0.
    dataLine(pins, DataDrive::Low);
    tick(s);
    pulse(s, pins);
    dataLine(pins, DataDrive::Released);
    ticks(s, 3);
}

int32_t pinsReadDataWord(LinkState& s, LinePins& pins) {
    dataLine(pins, DataDrive::Released);
    tick(s);
    pulse(s, pins);
    int32_t result = 0;
    for (int i = 0; i < kDataBits; ++i) {
        dataLine(pins, DataDrive::Released);
        pulse(s, pins);
        if (pins.readData()) {
            result |= 1 << i;
        }
    }
    dataLine(pins, DataDrive::Released);
    tick(s);
    pulse(s, pins);
    dataLine(pins, DataDrive::Released);
    ticks(s, 3);
    return result;
}

}  // namespace burnet
