// SPDX-License-Identifier: GPL-3.0-or-later
// The printer-port adapter as pins: which byte each set writes, and how the
// data input is read through the wiring.

#include <gtest/gtest.h>

#include "RecordingPort.h"
#include "link/PrinterPortPins.h"

namespace burnet {
namespace {

TEST(PrinterPortPins, EachSetIsOneReadModifyWriteAndMclrItsWholePattern) {
    const WiringSetup wizardWiring{0x18, 0x10, 0x08, 0x40, 0x00};
    PinLevels vddOnly;
    vddOnly.vdd = false;
    PinLevels vppAndClock = mclrTo(MclrDrive::Vpp);
    vppAndClock.clock = true;
    struct Case {
        const char* what;
        WiringSetup wiring;
        uint8_t before;
        PinLevels levels;
        int written;  // -1: nothing written
    };
    const Case cases[] = {
        {"clock high", {}, 0xC6, clockTo(true), 0xC7},
        {"clock low", {}, 0xC7, clockTo(false), 0xC6},
        {"data high", {}, 0xC6, dataTo(DataDrive::High), 0xEE},
        {"data low", {}, 0xEF, dataTo(DataDrive::Low), 0xC7},
        {"data released", {}, 0xCE, dataTo(DataDrive::Released), 0xE6},
        {"MCLR on GND", {}, 0xEF, mclrTo(MclrDrive::Gnd), 0x04},
        {"MCLR on Vcc, wizard's wiring", wizardWiring, 0xE7, mclrTo(MclrDrive::Vcc), 0x18},
        {"MCLR on Vpp, a pattern with the data level bit", wizardWiring, 0x21,
         mclrTo(MclrDrive::Vpp), 0x08},
        {"MCLR and clock in one set", {}, 0x20, vppAndClock, 0x07},
        {"supply only: no line of its own", {}, 0x86, vddOnly, -1},
    };
    for (const Case& c : cases) {
        VirtualClock clock;
        test::RecordingPort port(clock);
        port.writeData(c.before);
        port.writes.clear();
        PrinterPortPins pins(port, c.wiring);
        pins.set(c.levels);
        if (c.written < 0) {
            EXPECT_TRUE(port.writes.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(port.writes.size(), 1u) << c.what;
        EXPECT_EQ(port.writes[0].value, c.written) << c.what;
    }
}

TEST(PrinterPortPins, TheDataInputIsOneStatusReadThroughTheWiring) {
    struct Case {
        uint8_t mask;
        uint8_t invert;
        uint8_t status;
        bool high;
    };
    const Case cases[] = {{0x20, 0xFF, 0x20, false},
                          {0x20, 0xFF, 0xDF, true},
                          {0x40, 0x00, 0x40, true},
                          {0x40, 0x00, 0xBF, false},
                          {0x80, 0x01, 0x80, false}};
    for (const Case& c : cases) {
        VirtualClock clock;
        test::RecordingPort port(clock);
        WiringSetup wiring;
        wiring.dataInMask = c.mask;
        wiring.dataInInvert = c.invert;
        PrinterPortPins pins(port, wiring);
        port.status = c.status;
        EXPECT_EQ(pins.readData(), c.high) << std::hex << int(c.mask) << " " << int(c.status);
        EXPECT_EQ(port.statusReads, 1);
    }
}

}  // namespace
}  // namespace burnet
