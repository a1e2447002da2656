// SPDX-License-Identifier: GPL-3.0-or-later
#include "hwtest/HardwareAids.h"

#include <cstdio>
#include <string>

#include "link/LineDriver.h"
#include "link/PrinterPortPins.h"
#include "platform/PrinterPortLines.h"
#include "platform/UserInterface.h"

namespace burnet {

const char* const kAidsNeedPrinterPort =
    "The hardware test and the wiring setup work on the printer-port adapter only.\n\n"
    "Choose LPT 1, LPT 2 or LPT 3 in the Port menu first.\n\n";

namespace {

constexpr char kTestTitle[] = "Burnet Test";
constexpr char kSetupTitle[] = "Burnet Setup";

// The whole bytes the aids write, whatever the wiring: every bit clear; the
// data drive bit alone, the state in which the test has the clock measured
// floating; and the data line released beside the default GND pattern (0x04),
// the state in which the data line is tied by hand and read.
constexpr uint8_t kAllLow = 0x00;
constexpr uint8_t kDataReleased = kDataDriveBit;
constexpr uint8_t kDataReleasedMclrGnd = kDataDriveBit | 0x04;

// The printer port, or nullptr after telling the user why there is none.
PortIo* aidPort(LinkState& s, const char* title) {
    if (!usesPrinterPort(s)) {
        s.ui->messageBox(kAidsNeedPrinterPort, title, BoxStyle::Information, true);
        return nullptr;
    }
    return acquirePrinterPort(s, true);
}

void testBox(LinkState& s, const char* text) {
    s.ui->messageBox(text, kTestTitle, BoxStyle::Error, true);
}

bool askSetup(LinkState& s, const std::string& text) {
    return s.ui->messageBox(text, kSetupTitle, BoxStyle::YesNoQuestion, true) == BoxAnswer::Yes;
}

}  // namespace

void HardwareTest(LinkState& s) {
    PortIo* port = aidPort(s, kTestTitle);
    if (!port) {
        return;
    }
    PrinterPortPins pins(*port, s.wiring);
    port->writeData(kAllLow);
    testBox(s, "Entering Test-Mode:\n\nCheck the signals marked and write down the result !!!\n\n");
    pins.set(mclrTo(MclrDrive::Vcc));
    testBox(s, "MCLR should now be on +5 Volts !!!\n\n");
    pins.set(mclrTo(MclrDrive::Gnd));
    testBox(s, "MCLR should now be on GND !!!\n\n");
    pins.set(mclrTo(MclrDrive::Vpp));
    testBox(s, "MCLR should now be on +13.5 Volts !!!\n\n");
    pins.set(dataTo(DataDrive::Released));
    testBox(s, "Data should now float !!!\n\n");
    pins.set(dataTo(DataDrive::High));
    testBox(s, "Data should now be high !!!\n\n");
    pins.set(dataTo(DataDrive::Low));
    testBox(s, "Data should now be low !!!\n\n");
    port->writeData(kDataReleased);
    testBox(s, "Clock should now float !!!\n\n");
    port->writeData(kAllLow);
    pins.set(clockTo(true));
    testBox(s, "Clock should now be high !!!\n\n");
    pins.set(clockTo(false));
    testBox(s, "Clock should now be low !!!\n\n");
    port->writeData(kDataReleasedMclrGnd);
    testBox(s, "Now tie the Dataline to Vcc and note the following MSG !!!\n\n");
    testBox(s, pins.readData() ? "True: The dataline has been recognized as high !\n\n"
                               : "False: The dataline has been recognized as low !\n\n");
    testBox(s, "Last one: tie the Dataline to GND and note the following MSG !!!\n\n");
    testBox(s, pins.readData() ? "False: The dataline has been recognized as high !\n\n"
                               : "True: The dataline has been recognized as low !\n\n");
}

void WiringWizard(LinkState& s) {
    PortIo* port = aidPort(s, kSetupTitle);
    if (!port) {
        return;
    }
    static constexpr uint8_t kCandidates[] = {0x00, 0x08, 0x10, 0x18};
    struct Group {
        char letter;
        const char* level;
        uint8_t WiringSetup::*field;
    };
    static constexpr Group kGroups[] = {
        {'A', "Vcc", &WiringSetup::mclrVcc},
        {'B', "GND", &WiringSetup::mclrGnd},
        {'C', "Vpp", &WiringSetup::mclrVpp},
    };
    for (const Group& group : kGroups) {
        for (int n = 1; n <= 4; ++n) {
            const uint8_t candidate = kCandidates[n - 1];
            port->writeData(candidate);
            char question[64];
            std::snprintf(question, sizeof question, "Step %c-%d:\n\nIs MCLR now %s ?",
                          group.letter, n, group.level);
            if (askSetup(s, question)) {
                s.wiring.*group.field = candidate;
            }
        }
    }
    port->writeData(kDataReleasedMclrGnd);
    s.ui->messageBox("Now tie Data to GND and click O.K.\n\n", kSetupTitle, BoxStyle::Error, true);

    struct Input {
        const char* question;
        uint8_t mask;
    };
    static constexpr Input kInputs[] = {
        {"Step D-1:\n\nUse PaperOut (12) ?", 0x20}, {"Step D-2:\n\nUse Ack (10) ?", 0x40},
        {"Step D-3:\n\nUse OffOn (13) ?", 0x10},    {"Step D-4:\n\nUse Error (15) ?", 0x08},
        {"Step D-5:\n\nUse Busy (11) ?", 0x80},
    };
    for (const Input& input : kInputs) {
        if (askSetup(s, input.question)) {
            s.wiring.dataInMask = input.mask;
        }
    }
    s.wiring.dataInInvert = (port->readStatus() & s.wiring.dataInMask) != 0 ? 0xFF : 0x00;
}

}  // namespace burnet
