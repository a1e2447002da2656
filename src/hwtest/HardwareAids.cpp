// SPDX-License-Identifier: GPL-3.0-or-later
#include "hwtest/HardwareAids.h"

#include <cstdio>
#include <string>

#include "link/LineDriver.h"
#include "link/PrinterPortPins.h"
#include "platform/PrinterPortLines.h"
#include "platform/StopSignals.h"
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

// A stop signal that came while a box was open ends the aid there: the
// adapter's lines go to where a chip operation leaves them (MCLR on its Vcc
// pattern, written whole: clock and data low, no Vpp). True when it came.
bool stoppedAt(LinkState& s, PortIo& port) {
    if (stopSignal() == 0) {
        return false;
    }
    PrinterPortPins pins(port, s.wiring);
    pins.set(mclrTo(MclrDrive::Vcc));
    return true;
}

// One step of the test: what it does to the port, then its box; a step that
// reads the data line shows high or low by what it read.
struct TestStep {
    void (*act)(PortIo& port, PrinterPortPins& pins);
    const char* text;
    const char* low = nullptr;
};

void noAction(PortIo&, PrinterPortPins&) {}

const TestStep kTestSteps[] = {
    {[](PortIo& port, PrinterPortPins&) { port.writeData(kAllLow); },
     "Entering Test-Mode:\n\nCheck the signals marked and write down the result !!!\n\n"},
    {[](PortIo&, PrinterPortPins& pins) { pins.set(mclrTo(MclrDrive::Vcc)); },
     "MCLR should now be on +5 Volts !!!\n\n"},
    {[](PortIo&, PrinterPortPins& pins) { pins.set(mclrTo(MclrDrive::Gnd)); },
     "MCLR should now be on GND !!!\n\n"},
    {[](PortIo&, PrinterPortPins& pins) { pins.set(mclrTo(MclrDrive::Vpp)); },
     "MCLR should now be on +13.5 Volts !!!\n\n"},
    {[](PortIo&, PrinterPortPins& pins) { pins.set(dataTo(DataDrive::Released)); },
     "Data should now float !!!\n\n"},
    {[](PortIo&, PrinterPortPins& pins) { pins.set(dataTo(DataDrive::High)); },
     "Data should now be high !!!\n\n"},
    {[](PortIo&, PrinterPortPins& pins) { pins.set(dataTo(DataDrive::Low)); },
     "Data should now be low !!!\n\n"},
    {[](PortIo& port, PrinterPortPins&) { port.writeData(kDataReleased); },
     "Clock should now float !!!\n\n"},
    {[](PortIo& port, PrinterPortPins& pins) {
         port.writeData(kAllLow);
         pins.set(clockTo(true));
     },
     "Clock should now be high !!!\n\n"},
    {[](PortIo&, PrinterPortPins& pins) { pins.set(clockTo(false)); },
     "Clock should now be low !!!\n\n"},
    {[](PortIo& port, PrinterPortPins&) { port.writeData(kDataReleasedMclrGnd); },
     "Now tie the Dataline to Vcc and note the following MSG !!!\n\n"},
    {noAction, "True: The dataline has been recognized as high !\n\n",
     "False: The dataline has been recognized as low !\n\n"},
    {noAction, "Last one: tie the Dataline to GND and note the following MSG !!!\n\n"},
    {noAction, "False: The dataline has been recognized as high !\n\n",
     "True: The dataline has been recognized as low !\n\n"},
};

}  // namespace

void HardwareTest(LinkState& s) {
    PortIo* port = aidPort(s, kTestTitle);
    if (!port) {
        return;
    }
    PrinterPortPins pins(*port, s.wiring);
    for (const TestStep& step : kTestSteps) {
        step.act(*port, pins);
        testBox(s, step.low != nullptr && !pins.readData() ? step.low : step.text);
        if (stoppedAt(s, *port)) {
            return;
        }
    }
}

void WiringWizard(LinkState& s, const std::string& packageWiring) {
    PortIo* port = aidPort(s, kSetupTitle);
    if (!port) {
        return;
    }
    if (!packageWiring.empty()) {
        s.ui->messageBox(packageWiring, kSetupTitle, BoxStyle::Information, true);
        if (stoppedAt(s, *port)) {
            return;
        }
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
            const bool yes = askSetup(s, question);
            if (stoppedAt(s, *port)) {
                return;
            }
            if (yes) {
                s.wiring.*group.field = candidate;
            }
        }
    }
    port->writeData(kDataReleasedMclrGnd);
    s.ui->messageBox("Now tie Data to GND and click O.K.\n\n", kSetupTitle, BoxStyle::Error, true);
    if (stoppedAt(s, *port)) {
        return;
    }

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
        const bool yes = askSetup(s, input.question);
        if (stoppedAt(s, *port)) {
            return;
        }
        if (yes) {
            s.wiring.dataInMask = input.mask;
        }
    }
    s.wiring.dataInInvert = (port->readStatus() & s.wiring.dataInMask) != 0 ? 0xFF : 0x00;
}

}  // namespace burnet
