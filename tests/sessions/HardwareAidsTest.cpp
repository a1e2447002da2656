// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware test and the wiring wizard, answered by a user who looks at
// what the emulated adapter's lines really do.

#include <cstdio>
#include <fstream>
#include <iterator>

#include "EmulatedBench.h"
#include "chip/ChipOperations.h"
#include "hwtest/HardwareAids.h"

namespace burnet {
namespace {

// A user at the bench: answers each wizard question from the adapter's real
// lines, and ties the data line when a box asks for it.
class BenchUser : public test::ScriptedUi {
public:
    BenchUser(sim::EmulatedChip& chip, sim::EmulatedAdapter& adapter, uint8_t dataInput)
        : chip_(chip), adapter_(adapter), dataInput_(dataInput) {}

    BoxAnswer messageBox(const std::string& text, const std::string& title, BoxStyle style,
                         bool owned) override {
        ScriptedUi::messageBox(text, title, style, owned);
        if (text.find("tie the Dataline to Vcc") != std::string::npos) {
            adapter_.tieDataLine(true);
        }
        if (text.find("tie the Dataline to GND") != std::string::npos ||
            text.find("tie Data to GND") != std::string::npos) {
            adapter_.tieDataLine(false);
        }
        if (style != BoxStyle::YesNoQuestion) {
            return BoxAnswer::Ok;
        }
        return truthOf(text) ? BoxAnswer::Yes : BoxAnswer::No;
    }

private:
    bool truthOf(const std::string& q) const {
        if (q.find("Is MCLR now Vcc") != std::string::npos) {
            return chip_.mclr() == sim::MclrLevel::Vcc;
        }
        if (q.find("Is MCLR now GND") != std::string::npos) {
            return chip_.mclr() == sim::MclrLevel::Gnd;
        }
        if (q.find("Is MCLR now Vpp") != std::string::npos) {
            return chip_.mclr() == sim::MclrLevel::Vpp;
        }
        static const std::pair<const char*, uint8_t> kInputs[] = {
            {"PaperOut", 0x20}, {"Ack", 0x40}, {"OffOn", 0x10}, {"Error", 0x08}, {"Busy", 0x80}};
        for (const auto& [name, mask] : kInputs) {
            if (q.find(std::string("Use ") + name + " ") != std::string::npos) {
                return mask == dataInput_;
            }
        }
        return false;
    }

    sim::EmulatedChip& chip_;
    sim::EmulatedAdapter& adapter_;
    uint8_t dataInput_;
};

class HardwareAidsTest : public test::EmulatedBench {
protected:
    // MCLR from bits 0x10 (Vpp) and 0x04 (GND without 0x10), Vcc otherwise;
    // data back on Ack, not inverted.
    sim::AdapterWiring otherWiring() {
        sim::AdapterWiring w;
        w.mclrMask = 0x14;
        w.mclrVcc = 0x00;
        w.mclrGnd = 0x04;
        w.mclrVpp = 0x10;
        w.dataInMask = 0x40;
        w.dataInInverted = false;
        return w;
    }

    BenchUser user{chip, adapter, 0x40};
    State bench{clock, ports, user};
    CommandContext benchCommands{bench, "."};

    void SetUp() override {
        EmulatedBench::SetUp();
        bench.portAddress = 0x378;
        benchCommands.settingsDir = dir;
    }
};

TEST_F(HardwareAidsTest, WizardFindsAWiringThatProgramsTheChip) {
    adapter.setWiring(otherWiring());
    runCommand(benchCommands, kCmdWiring);
    EXPECT_EQ(bench.wiring.mclrVcc, 0x08);  // the last candidate that reads Vcc
    EXPECT_EQ(bench.wiring.mclrGnd, 0x04);  // no candidate gives GND: kept
    EXPECT_EQ(bench.wiring.mclrVpp, 0x18);
    EXPECT_EQ(bench.wiring.dataInMask, 0x40);
    EXPECT_EQ(bench.wiring.dataInInvert, 0x00);
    EXPECT_EQ(adapter.readData(), 0x24);
    std::ifstream in(dir + "/brn.set", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              std::string("\x08\x04\x18\x40\x00", 5));
    EXPECT_EQ(user.lastStatus(), "Your setup has been saved !");
    EXPECT_EQ(user.boxes.size(), 12u + 1u + 5u);

    adapter.tieDataLine(std::nullopt);
    for (uint32_t w = 0; w < 64; ++w) {
        bench.image.putWord(codeOffset(w), 0x1500 + w);
    }
    writeCode(bench, 64);
    EXPECT_EQ(bench.sessionFailed, 0);
    for (uint32_t w = 0; w < 64; ++w) {
        bench.image.putWord(codeOffset(w), 0);
    }
    readCode(bench, 64);
    EXPECT_EQ(bench.image.word(codeOffset(63)), 0x1500 + 63);
    EXPECT_EQ(chip.programWord(10), 0x150A);
}

// The wizard's boxes for a chip in the socket, in order.
std::vector<std::string> wizardBoxes() {
    std::vector<std::string> expected;
    for (const char* group : {"A-%d:\n\nIs MCLR now Vcc ?", "B-%d:\n\nIs MCLR now GND ?",
                              "C-%d:\n\nIs MCLR now Vpp ?"}) {
        for (int n = 1; n <= 4; ++n) {
            char text[64];
            std::snprintf(text, sizeof text, group, n);
            expected.push_back(std::string("Step ") + text);
        }
    }
    expected.push_back("Now tie Data to GND and click O.K.\n\n");
    for (const char* question : {"Step D-1:\n\nUse PaperOut (12) ?", "Step D-2:\n\nUse Ack (10) ?",
                                 "Step D-3:\n\nUse OffOn (13) ?", "Step D-4:\n\nUse Error (15) ?",
                                 "Step D-5:\n\nUse Busy (11) ?"}) {
        expected.push_back(question);
    }
    return expected;
}

TEST_F(HardwareAidsTest, WizardQuestionsAreAllAskedInOrder) {
    user.answers.clear();
    runCommand(benchCommands, kCmdWiring);
    const std::vector<std::string> expected = wizardBoxes();
    std::vector<std::string> asked;
    for (const auto& box : user.boxes) {
        EXPECT_EQ(box.title, "Burnet Setup");
        // Only the instruction is a plain OK box; every question is Yes/No.
        const bool instruction = box.text.rfind("Now tie", 0) == 0;
        EXPECT_EQ(box.style, instruction ? BoxStyle::Error : BoxStyle::YesNoQuestion) << box.text;
        asked.push_back(box.text);
    }
    EXPECT_EQ(asked, expected);
}

// A chip that does not fit the socket: its wiring to the socket's pins, a
// pin list and a picture, comes first in an OK box; then the same questions.
// A chip of the socket sees the wizard as it always was.
TEST_F(HardwareAidsTest, WizardShowsHowAChipOfAnotherPackageIsWired) {
    struct Case {
        const char* chip;
        std::vector<std::string> lines;  // in the box; none: no box
    };
    const std::vector<std::string> eight = {"  socket pin  4  MCLR  ------- pin 4   GP3/MCLR/VPP\n",
                                            "  socket pin 14  VDD   ------- pin 1   VDD\n",
                                            "  socket pin  5  VSS   ------- pin 8   VSS\n",
                                            "  socket pin 13  data  ------- pin 7   GP0/ICSPDAT\n",
                                            "  socket pin 12  clock ------- pin 6   GP1/ICSPCLK\n",
                                            "  GP3/MCLR/VPP  | 4   5 |  GP2\n"};
    const std::vector<std::string> fourteen = {
        "  socket pin  4  MCLR  ------- pin 4   RA3/MCLR/VPP\n",
        "  socket pin  5  VSS   ------- pin 14  VSS\n",
        "  socket pin 13  data  ------- pin 13  RA0/ICSPDAT\n",
        "  socket pin 12  clock ------- pin 12  RA1/ICSPCLK\n", "           RC3  | 7   8 |  RC2\n"};
    const std::vector<std::string> twenty = {"  socket pin  5  VSS   ------- pin 20  VSS\n",
                                             "  socket pin 13  data  ------- pin 19  RA0/ICSPDAT\n",
                                             "  socket pin 12  clock ------- pin 18  RA1/ICSPCLK\n",
                                             "           RB7  | 10 11 |  RB6\n"};
    const Case cases[] = {
        {"16F84", {}},        {"16C84", {}},        {"16F628A", {}},      {"12F629", eight},
        {"12F675", eight},    {"12F683", eight},    {"16F630", fourteen}, {"16F676", fourteen},
        {"16F684", fourteen}, {"16F688", fourteen}, {"16F690", twenty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chip);
        user.boxes.clear();
        user.device = deviceIndexByShortName(c.chip);
        ASSERT_GE(user.device, 0);
        runCommand(benchCommands, kCmdWiring);
        std::vector<std::string> asked;
        for (const auto& box : user.boxes) {
            asked.push_back(box.text);
        }
        if (c.lines.empty()) {
            EXPECT_EQ(asked, wizardBoxes());
            continue;
        }
        ASSERT_FALSE(user.boxes.empty());
        const auto& first = user.boxes.front();
        EXPECT_EQ(first.title, "Burnet Setup");
        EXPECT_EQ(first.style, BoxStyle::Information);
        const std::string name = std::string("PIC ") + c.chip;
        EXPECT_EQ(first.text.rfind("The " + name + " is a", 0), 0u) << first.text;
        EXPECT_NE(first.text.find("-pin chip: it does not fit the adapter's 18-pin socket."),
                  std::string::npos);
        EXPECT_NE(first.text.find("  The " + name + ", top view:\n"), std::string::npos);
        for (const std::string& line : c.lines) {
            EXPECT_NE(first.text.find(line), std::string::npos) << line << first.text;
        }
        asked.erase(asked.begin());
        EXPECT_EQ(asked, wizardBoxes());
    }
}

TEST_F(HardwareAidsTest, HardwareTestStepsTheLinesAndReadsTheTiesTruly) {
    for (const sim::AdapterWiring& wiring : {sim::AdapterWiring{}, otherWiring()}) {
        adapter.setWiring(wiring);
        bench.wiring.dataInMask = wiring.dataInMask;
        bench.wiring.dataInInvert = wiring.dataInInverted ? 0xFF : 0x00;
        user.boxes.clear();
        runCommand(benchCommands, kCmdHardwareTest);
        ASSERT_EQ(user.boxes.size(), 14u);
        for (const auto& box : user.boxes) {
            EXPECT_EQ(box.title, "Burnet Test");
            EXPECT_EQ(box.style, BoxStyle::Error);
        }
        EXPECT_EQ(user.boxes[11].text, "True: The dataline has been recognized as high !\n\n");
        EXPECT_EQ(user.boxes[13].text, "True: The dataline has been recognized as low !\n\n");
        EXPECT_EQ(adapter.readData(), 0x24);
    }
}

TEST_F(HardwareAidsTest, HardwareTestBoxesAndPortStatesInOrder) {
    // Each box, and what the data register holds while it is shown.
    class PortWatcher : public test::ScriptedUi {
    public:
        explicit PortWatcher(sim::EmulatedAdapter& a) : adapter(a) {}
        BoxAnswer messageBox(const std::string& t, const std::string& ti, BoxStyle st,
                             bool o) override {
            held.push_back(adapter.readData());
            if (t.find("tie the Dataline to Vcc") != std::string::npos) {
                adapter.tieDataLine(true);  // and left there for the GND reading
            }
            return ScriptedUi::messageBox(t, ti, st, o);
        }
        sim::EmulatedAdapter& adapter;
        std::vector<uint8_t> held;
    } watcher{adapter};
    State st{clock, ports, watcher};
    st.portAddress = 0x378;
    HardwareTest(st);
    struct Step {
        uint8_t held;
        const char* text;
    };
    const Step steps[] = {
        {0x00, "Entering Test-Mode:\n\nCheck the signals marked and write down the result !!!\n\n"},
        {0x00, "MCLR should now be on +5 Volts !!!\n\n"},
        {0x04, "MCLR should now be on GND !!!\n\n"},
        {0x06, "MCLR should now be on +13.5 Volts !!!\n\n"},
        {0x26, "Data should now float !!!\n\n"},
        {0x2E, "Data should now be high !!!\n\n"},
        {0x06, "Data should now be low !!!\n\n"},
        {0x20, "Clock should now float !!!\n\n"},
        {0x01, "Clock should now be high !!!\n\n"},
        {0x00, "Clock should now be low !!!\n\n"},
        {0x24, "Now tie the Dataline to Vcc and note the following MSG !!!\n\n"},
        {0x24, "True: The dataline has been recognized as high !\n\n"},
        {0x24, "Last one: tie the Dataline to GND and note the following MSG !!!\n\n"},
        {0x24, "False: The dataline has been recognized as high !\n\n"},
    };
    ASSERT_EQ(watcher.boxes.size(), std::size(steps));
    ASSERT_EQ(watcher.held.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(watcher.held[i], steps[i].held) << "step " << i + 1;
        EXPECT_EQ(watcher.boxes[i].text, steps[i].text) << "step " << i + 1;
        EXPECT_EQ(watcher.boxes[i].title, "Burnet Test") << "step " << i + 1;
        EXPECT_EQ(watcher.boxes[i].style, BoxStyle::Error) << "step " << i + 1;
    }
}

TEST_F(HardwareAidsTest, SerialSelectionTouchesNoPort) {
    for (int command : {kCmdHardwareTest, kCmdWiring}) {
        bench.portAddress = 3;
        user.boxes.clear();
        opens = 0;
        const WiringSetup before = bench.wiring;
        runCommand(benchCommands, command);
        EXPECT_EQ(opens, 0);
        ASSERT_EQ(user.boxes.size(), 1u);
        EXPECT_EQ(user.boxes[0].text, kAidsNeedPrinterPort);
        EXPECT_EQ(bench.wiring.mclrVpp, before.mclrVpp);
    }
}

}  // namespace
}  // namespace burnet
