// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces of burnet-cli on their own: the fuse settings, the terminal interface, the port names,
// the ports report on a made-up machine, and the wiring wizard on a terminal.

#include <gtest/gtest.h>

#include <cstdio>

#include "CliTestSupport.h"
#include "app/cli/CliRun.h"
#include "app/cli/ConfigText.h"
#include "app/cli/DumpRows.h"
#include "app/cli/PortsReport.h"
#include "app/cli/TerminalUi.h"
#include "app/programmer/PortChoice.h"
#include "support/StringStreams.h"

namespace burnet::cli::test {
namespace {

using burnet::test::contentsOf;
using burnet::test::inputOf;

struct FuseCase {
    int device;
    uint16_t word;
    const char* settings;
    uint16_t expected;
};

TEST(ConfigText, SettingsFollowTheFuseControlsRules) {
    const FuseCase cases[] = {
        {1, 0x3FFF, "cp=on", 0x000F},  // F84: the whole CP field follows
        {1, 0x0000, "cp=off", 0x3FF0},
        {0, 0x3FE0, "cp=off", 0x3FF0},     // C84: bit 4 only
        {1, 0x3FF1, "pwrte=off", 0x3FF9},  // F84: 0 is on
        {0, 0x3FE0, "pwrte=on", 0x3FE8},   // C84: 1 is on
        {1, 0x3FF1, "OSC=rc,WDTE=On", 0x3FF7},
        {1, 0x2A55, "", 0x3FF5},  // normalised even with nothing to set
        {0, 0x000F, "osc=lp", 0x3FEC},
    };
    for (const FuseCase& c : cases) {
        std::vector<FuseSetting> settings;
        std::string error;
        if (*c.settings) {
            ASSERT_TRUE(parseFuseSettings(c.settings, settings, error)) << error;
        }
        ConfigWord word{static_cast<uint8_t>(c.word >> 8), static_cast<uint8_t>(c.word & 0xFF)};
        EXPECT_EQ(applyFuseSettings(c.device, word, settings).value(), c.expected)
            << c.device << " " << std::hex << c.word << " " << c.settings;
    }
}

TEST(ConfigText, UnreadableSettingsAreRefusedByName) {
    for (const char* text : {"osc=XX", "wdte=maybe", "fuse=on", "cp", "osc=XT,,cp=on", ""}) {
        std::vector<FuseSetting> settings;
        std::string error;
        EXPECT_FALSE(parseFuseSettings(text, settings, error)) << text;
        EXPECT_NE(error.find("--set"), std::string::npos) << text;
    }
}

TEST(ConfigText, DescriptionShowsEachFuseAsTheControlsDo) {
    const std::string f84 = describeConfigWord(1, "PIC 16F84", ConfigWord{0x3F, 0xF1});
    EXPECT_NE(f84.find("0x3FF1 (PIC 16F84)\n"), std::string::npos) << f84;
    EXPECT_NE(f84.find("oscillator  XT"), std::string::npos);
    EXPECT_NE(f84.find("PWRTE       on "), std::string::npos);  // bit 3 clear
    EXPECT_NE(f84.find("CP          off"), std::string::npos);
    const std::string c84 = describeConfigWord(0, "PIC 16C84", ConfigWord{0x3F, 0xF1});
    EXPECT_NE(c84.find("PWRTE       off"), std::string::npos) << c84;
    const std::string odd = describeConfigWord(1, "PIC 16F84", ConfigWord{0x2A, 0x55});
    EXPECT_NE(odd.find("which the device holds as 0x3FF5"), std::string::npos) << odd;
}

TEST(DumpRows, RowsAreTheHexViewsWithTheirAddresses) {
    MemoryImage image;
    image.putWord(codeOffset(0), 0x3055);
    image.put(0x910, 'B');
    image.put(0x911, 0x0A);
    EXPECT_EQ(dumpRow(image, 0), "0000  3055 0000 0000 0000 0000 0000 0000 0000  0U..............");
    EXPECT_EQ(dumpRow(image, 0x7F0).substr(0, 4), "03F8");
    EXPECT_EQ(dumpRow(image, 0x870).substr(0, 4), "2038");
    EXPECT_EQ(dumpRow(image, 0x910).substr(0, 11), "2108  420A ");
    const std::string all = dumpImage(image, 512);
    EXPECT_NE(all.find("\n01F8  "), std::string::npos);
    EXPECT_EQ(all.find("\n0200  "), std::string::npos);
    EXPECT_NE(all.find("\n2118  "), std::string::npos);
}

struct PortCase {
    const char* text;
    PortKind kind;
    uint32_t address;
    const char* simMapping;
};

TEST(PortChoice, EveryFormOfThePortOption) {
    const PortCase cases[] = {
        {"lpt1", PortKind::PrinterBase, 0x378, ""},
        {"LPT2", PortKind::PrinterBase, 0x278, ""},
        {"lpt3", PortKind::PrinterBase, 0x3BC, ""},
        {"0x3bc", PortKind::PrinterBase, 0x3BC, ""},
        {"/dev/parport1", PortKind::PrinterDevice, 0x378, ""},
        {"com3", PortKind::SerialCom3, 3, ""},
        {"/dev/ttyUSB0", PortKind::SerialDevice, 3, ""},
        {"sim", PortKind::Sim, 0x278, "sim,16F83"},
        {"sim:chip.bin", PortKind::Sim, 0x278, "sim:chip.bin,16F83"},
        {"sim:chip.bin,16C84", PortKind::Sim, 0x278, "sim:chip.bin,16C84"},
    };
    for (const PortCase& c : cases) {
        PortChoice choice;
        std::string error;
        ASSERT_TRUE(parsePortChoice(c.text, 2, choice, error)) << c.text << ": " << error;
        EXPECT_EQ(choice.kind, c.kind) << c.text;
        EXPECT_EQ(choice.portAddress, c.address) << c.text;
        EXPECT_EQ(choice.simMapping, c.simMapping) << c.text;
    }
    for (const char* bad : {"lpt4", "com1", "0x5", "0x12345", "simulator", "sim,16F877", ""}) {
        PortChoice choice;
        std::string error;
        EXPECT_FALSE(parsePortChoice(bad, 1, choice, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(PortChoice, MappedPortsCountAsEmulated) {
    const EnvironmentLookup env = [](const std::string& name) -> std::optional<std::string> {
        if (name == "BURNET_LPT_278")
            return "sim";
        if (name == "BURNET_LPT_378")
            return "/dev/parport0";
        if (name == "BURNET_COM3")
            return "sim:x.bin";
        return std::nullopt;
    };
    PortChoice lpt1, lpt2, com3;
    std::string error;
    ASSERT_TRUE(parsePortChoice("lpt1", 1, lpt1, error));
    ASSERT_TRUE(parsePortChoice("lpt2", 1, lpt2, error));
    ASSERT_TRUE(parsePortChoice("com3", 1, com3, error));
    EXPECT_FALSE(isEmulatedPort(lpt1, env));
    EXPECT_TRUE(isEmulatedPrinterPort(lpt2, env));
    EXPECT_TRUE(isEmulatedPort(com3, env));
    EXPECT_FALSE(isEmulatedPrinterPort(com3, env));  // its lines are the programmer's own
}

TEST(PortsReport, PortTheKernelListsButCannotBeOpenedComesWithTheFix) {
    TempDir root;
    std::filesystem::create_directories(root.file("proc/sys/dev/parport/parport0"));
    std::filesystem::create_directories(root.file("dev"));
    writeBytes(root.file("proc/sys/dev/parport/parport0/base-addr"), "888\t1912\n");
    PortEnvironment env;
    env.lookup = [](const std::string&) { return std::optional<std::string>(); };
    env.procRoot = root.file("proc");
    env.devRoot = root.file("dev");
    const std::string report = portsReport(env, {});
    EXPECT_NE(report.find("lpt1 0x378: " + root.file("dev") + "/parport0, cannot be opened"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("modprobe ppdev"), std::string::npos) << report;
    EXPECT_NE(report.find("lpt2 0x278: not found"), std::string::npos);
    EXPECT_NE(report.find("the kernel lists parport0 at 0x378"), std::string::npos);
    EXPECT_EQ(report.find("This machine has no printer port"), std::string::npos);
    EXPECT_NE(report.find("Serial devices:\n  none\n"), std::string::npos);
}

TEST(PortsReport, WithoutCom3TheUsbSerialDevicesAreOfferedForTheProgrammer) {
    struct Case {
        const char* what;
        std::vector<std::string> devices;
        std::vector<std::string> expected;  // lines of the report, in order
    };
    const Case cases[] = {
        {"none plugged in",
         {"ttyS0"},
         {"  No USB serial device (DEV/ttyUSB*, DEV/ttyACM*) is plugged in: plug in the "
          "programmer board.\n"}},
        {"a Nano and an Uno",
         {"ttyS0", "ttyUSB0", "ttyACM0"},
         {"  Serial devices that could be the programmer board:\n",
          "    DEV/ttyACM0 = DEV/serial/by-id/usb-Arduino_Uno-if00\n",
          "    DEV/ttyUSB0 = DEV/serial/by-id/usb-1a86_USB_Serial-if00-port0\n",
          "  Map one to com3, e.g. BURNET_COM3=DEV/serial/by-id/usb-Arduino_Uno-if00 burnet-cli "
          "--port com3 read chip.hex\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        const std::string dev = root.file("dev");
        std::filesystem::create_directories(dev + "/serial/by-id");
        std::filesystem::create_directories(root.file("proc"));
        for (const std::string& d : c.devices) {
            writeBytes(dev + "/" + d, "");
        }
        if (c.devices.size() > 1) {
            std::filesystem::create_symlink("../../ttyUSB0",
                                            dev + "/serial/by-id/usb-1a86_USB_Serial-if00-port0");
            std::filesystem::create_symlink("../../ttyACM0",
                                            dev + "/serial/by-id/usb-Arduino_Uno-if00");
        }
        PortEnvironment env;
        env.lookup = [](const std::string&) { return std::optional<std::string>(); };
        env.procRoot = root.file("proc");
        env.devRoot = dev;
        unsetenv("BURNET_COM3");
        const std::string report = portsReport(env, {});
        size_t at = report.find("  com3: /dev/ttyS2");
        ASSERT_NE(at, std::string::npos) << report;
        for (std::string line : c.expected) {
            for (size_t p; (p = line.find("DEV")) != std::string::npos;) {
                line.replace(p, 3, dev);
            }
            const size_t found = report.find(line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << report;
            at = found;
        }
        EXPECT_LT(at, report.find("Serial devices:\n"));
    }
}

TEST(PortsReport, MappingsComeFromTheEnvironmentBlock) {
    const char* block[] = {"HOME=/root",     "BURNET_LPT_378=sim", "BURNET_COM3=/dev/ttyUSB0",
                           "BURNET_OTHER=1", "NOEQUALS",           nullptr};
    const Mappings mappings = portMappingsOf(block);
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings[0], (std::pair<std::string, std::string>{"BURNET_COM3", "/dev/ttyUSB0"}));
    EXPECT_EQ(mappings[1], (std::pair<std::string, std::string>{"BURNET_LPT_378", "sim"}));
}

// The terminal interface with its streams in files.
struct Terminal {
    explicit Terminal(const std::string& input, bool terminal, bool quiet = false, bool yes = false)
        : in(inputOf(input)),
          err(std::tmpfile()),
          ui(TerminalStreams{in, err, terminal, terminal}, quiet, yes) {}
    ~Terminal() {
        std::fclose(in);
        std::fclose(err);
    }
    std::string shown() { return contentsOf(err); }

    std::FILE* in;
    std::FILE* err;
    TerminalUi ui;
};

TEST(TerminalUi, BoxesAreOneLineEach) {
    EXPECT_EQ(boxTextOnOneLine("Fatal error:\n\nCould not open com port !!!\n\n"),
              "Fatal error: Could not open com port !!!");
    Terminal t("", false);
    t.ui.messageBox("Verify error during code programming !!!\n\n", "Burnet Error", BoxStyle::Error,
                    false);
    EXPECT_EQ(t.shown(), "Burnet Error: Verify error during code programming !!!\n");
}

struct QuestionCase {
    const char* name;
    const char* input;
    bool terminal;
    bool yes;
    BoxStyle style;
    BoxAnswer answer;
    bool refused;
};

TEST(TerminalUi, QuestionsAreAnsweredOnATerminalOnly) {
    const QuestionCase cases[] = {
        {"yes", "y\n", true, false, BoxStyle::OkCancelQuestion, BoxAnswer::Ok, false},
        {"no", "no\n", true, false, BoxStyle::OkCancelQuestion, BoxAnswer::Cancel, false},
        {"asked again", "perhaps\nY\n", true, false, BoxStyle::OkCancelQuestion, BoxAnswer::Ok,
         false},
        {"input ends", "", true, false, BoxStyle::OkCancelQuestion, BoxAnswer::Cancel, true},
        {"no terminal", "y\n", false, false, BoxStyle::OkCancelQuestion, BoxAnswer::Cancel, true},
        {"--yes", "", false, true, BoxStyle::OkCancelQuestion, BoxAnswer::Ok, false},
        {"wizard yes", "yes\n", true, false, BoxStyle::YesNoQuestion, BoxAnswer::Yes, false},
        {"--yes does not answer the wizard", "", false, true, BoxStyle::YesNoQuestion,
         BoxAnswer::No, true},
    };
    for (const QuestionCase& c : cases) {
        Terminal t(c.input, c.terminal, false, c.yes);
        EXPECT_EQ(t.ui.messageBox("Are you sure ?", "Burnet Request", c.style, true), c.answer)
            << c.name;
        EXPECT_EQ(t.ui.refusedQuestion(), c.refused) << c.name;
    }
}

// The calls a session makes for one stage, with its texts.
void runStage(TerminalUi& ui) {
    ui.setProgress(100, 0);
    ui.showProgressBar(true);
    ui.showStatus("Reading Code Area into Buffer...");
    for (int i = 0; i < 1024; i += 16) {
        ui.setProgress(1024, i);
    }
    ui.showStatus("Reading Code complete...");
    ui.showProgressBar(false);
    ui.showStatus("Reading Code complete...");
}

TEST(TerminalUi, StatusTextsAreLinesWithoutATerminal) {
    Terminal t("", false);
    runStage(t.ui);
    EXPECT_EQ(t.shown(), "Reading Code Area into Buffer...\nReading Code complete...\n");
}

TEST(TerminalUi, StageIsABarOnATerminal) {
    Terminal t("", true);
    runStage(t.ui);
    const std::string shown = t.shown();
    EXPECT_NE(shown.find("\rReading Code Area into Buffer...   [---"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[###############---------------]  50%"), std::string::npos) << shown;
    // The closing text ends the bar full, on a line of its own, and is not repeated.
    EXPECT_NE(shown.find("\rReading Code complete...           [##############################] "
                         "100%"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.back(), '\n');
    EXPECT_EQ(shown.find("Reading Code complete...\n"), std::string::npos) << shown;
}

TEST(TerminalUi, QuietShowsErrorsOnly) {
    Terminal t("", true, true);
    runStage(t.ui);
    t.ui.note("read the chip");
    t.ui.error("reading the chip failed");
    t.ui.messageBox("Timeout at com port !!!", "Burnet Error", BoxStyle::Error, false);
    EXPECT_EQ(t.shown(),
              "burnet-cli: reading the chip failed\nBurnet Error: Timeout at com port !!!\n");
}

TEST(WiringOnATerminal, AnswersBecomeBrnSet) {
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // Vcc: A-2 (0x08); GND: B-1 (0x00); Vpp: C-4 (0x18); Enter for the
    // instruction; data on Busy (D-5). The emulated adapter reads the
    // released data line high and its default input inverted, so Busy
    // (0x80) reads 0 with the line at GND: no inversion.
    const std::string answers =
        "n\ny\nn\nn\n"
        "y\nn\nn\nn\n"
        "n\nn\nn\ny\n"
        "\n"
        "n\nn\nn\nn\ny\n";
    std::FILE* in = inputOf(answers);
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CliIo io;
    io.in = in;
    io.out = out;
    io.err = err;
    io.inIsTerminal = true;
    io.lookup = [](const std::string&) { return std::optional<std::string>(); };
    CliOptions options;
    options.command = "wiring";
    options.port = "sim";
    const int status = runCli(options, io);
    const std::string shown = contentsOf(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    const std::string saved = readBytes(dir.file("brn.set"));
    std::filesystem::current_path(before);

    EXPECT_EQ(status, 0) << shown;
    EXPECT_NE(shown.find("Burnet Setup: Step A-1: Is MCLR now Vcc ? [y/n]"), std::string::npos)
        << shown;
    EXPECT_NE(shown.find("Your setup has been saved !"), std::string::npos) << shown;
    EXPECT_NE(shown.find("burnet-cli: brn.set holds this wiring; give it to the chip commands with "
                         "--wiring brn.set"),
              std::string::npos)
        << shown;
    EXPECT_EQ(saved, std::string("\x08\x00\x18\x80\x00", 5));
}

// A chip that does not fit the socket: its wiring box comes first, its
// picture with its lines as they are, and Enter goes on to the questions.
TEST(WiringOnATerminal, AChipOfAnotherPackageIsShownWithItsPicture) {
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::FILE* in = inputOf("\nn\nn\nn\nn\nn\nn\nn\nn\nn\nn\nn\nn\n\nn\nn\nn\nn\nn\n");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CliIo io;
    io.in = in;
    io.out = out;
    io.err = err;
    io.inIsTerminal = true;
    io.lookup = [](const std::string&) { return std::optional<std::string>(); };
    CliOptions options;
    options.command = "wiring";
    options.port = "sim";
    options.device = deviceIndexFromName("16F690");
    const int status = runCli(options, io);
    const std::string shown = contentsOf(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    std::filesystem::current_path(before);

    EXPECT_EQ(status, 0) << shown;
    EXPECT_EQ(shown.rfind("Burnet Setup:\nThe PIC 16F690 is a 20-pin chip: it does not fit the "
                          "adapter's 18-pin socket.",
                          0),
              0u)
        << shown;
    EXPECT_NE(shown.find("\n  socket pin 13  data  ------- pin 19  RA0/ICSPDAT\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("\n                +---u---+\n           VDD  | 1  20 |  VSS\n"),
              std::string::npos)
        << shown;
    EXPECT_NE(shown.find("as for a chip in the socket.\n  (Enter to go on) Burnet Setup: Step A-1: "
                         "Is MCLR now Vcc ? [y/n]"),
              std::string::npos)
        << shown;
}

TEST(WiringOnATerminal, InputThatEndsEarlySavesNothing) {
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    std::FILE* in = inputOf("y\nn\n");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    CliIo io;
    io.in = in;
    io.out = out;
    io.err = err;
    io.inIsTerminal = true;
    CliOptions options;
    options.command = "wiring";
    options.port = "sim";
    const int status = runCli(options, io);
    const std::string shown = contentsOf(err);
    std::fclose(in);
    std::fclose(out);
    std::fclose(err);
    const bool saved = fileExists(dir.file("brn.set"));
    std::filesystem::current_path(before);
    EXPECT_EQ(status, 1);
    EXPECT_FALSE(saved);
    EXPECT_NE(shown.find("brn.set was not changed"), std::string::npos) << shown;
}

}  // namespace
}  // namespace burnet::cli::test
