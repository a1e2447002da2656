// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CliOptions.h"

#include "chip/families/EnhancedChips.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "app/cli/CliCommands.h"
#include "app/version/BurnetVersion.h"
#include "chip/ChipNames.h"

namespace burnet::cli {

namespace {

const DeviceTable& devices() {
    return servedDevices();
}

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

constexpr char kExitStatus[] =
    "\nExit status: 0 done, 1 the operation failed, 2 the command line is wrong, 128 plus "
    "the signal's number when a signal stopped it (130 for Ctrl-C).";

constexpr char kFooter[] =
    "\nExamples:\n"
    "  burnet-cli --port sim:chip.bin --yes write prog.hex\n"
    "  burnet-cli --port sim:chip.bin read back.hex\n"
    "  burnet-cli --port sim:chip.bin verify prog.hex\n"
    "  burnet-cli --device 16F83 --port lpt1 dump\n"
    "  burnet-cli config prog.hex --set osc=XT,wdte=off,pwrte=on,cp=off\n"
    "  burnet-cli ports\n"
    "  burnet-cli board flash /dev/ttyUSB0\n";

// The options that set a field of CliOptions, in the order the help lists
// them: one row each. command: the command they belong to, nullptr for all.
struct OptionRow {
    const char* command;
    const char* names;
    const char* help;
    bool CliOptions::*flag;
    std::string CliOptions::*text;
};

const OptionRow kOptionRows[] = {
    {nullptr, "--port",
     "lpt1, lpt2 (default), lpt3, 0x378, /dev/parportN, com3, /dev/ttyUSB0 or "
     "sim[:FILE][,CHIP]",
     nullptr, &CliOptions::port},
    {nullptr, "--no-code", "leave program memory out", &CliOptions::noCode, nullptr},
    {nullptr, "--no-data",
     "leave the data EEPROM out (for binary files: the "
     "configuration part)",
     &CliOptions::noData, nullptr},
    {nullptr, "--no-erase", "write without erasing the chip first", &CliOptions::noErase, nullptr},
    {nullptr, "--wiring", "a 5-byte brn.set to use instead of the default wiring", nullptr,
     &CliOptions::wiringFile},
    {nullptr, "--yes,-y", "write and erase without asking", &CliOptions::yes, nullptr},
    {nullptr, "--force", "write or erase a chip even when its device ID names another chip",
     &CliOptions::force, nullptr},
    {nullptr, "--overwrite-calibration",
     "write a file's OSCCAL word and BG bits over the chip's factory calibration",
     &CliOptions::overwriteCalibration, nullptr},
    {nullptr, "--osccal",
     "0x34NN: the OSCCAL value for a chip whose own was lost (see the calibration command)",
     nullptr, &CliOptions::osccalText},
    {nullptr, "--adapter-vpp",
     "13 (default) or 9: the VPP the printer-port adapter's wiring makes; a chip that needs the "
     "other is refused",
     nullptr, &CliOptions::adapterVppText},
    {nullptr, "--quiet,-q", "print only errors and results", &CliOptions::quiet, nullptr},
    {nullptr, "--trace",
     "with the emulated adapter: every clock, data and MCLR change as a VCD file", nullptr,
     &CliOptions::traceFile},
    {nullptr, "--real-time", "with sim: the emulated chip's waits take real time",
     &CliOptions::realTime, nullptr},
    {nullptr, "--plain-frames",
     "with a programmer board that says who it is: one frame per step at 19200 baud, no blocks",
     &CliOptions::plainFrames, nullptr},
    {nullptr, "--lvp",
     "low-voltage programming on the programmer board: PGM high, then MCLR to VDD, no 13 V (the "
     "chip's LVP bit must be set)",
     &CliOptions::lowVoltage, nullptr},
    {"config", "--set", "osc=LP|XT|HS|RC,wdte=on|off,pwrte=on|off,cp=on|off", nullptr,
     &CliOptions::fuseSettings},
    {"config", "--to-chip", "program the configuration words into the chip", &CliOptions::toChip,
     nullptr},
    {"write", "--fast", "program only what differs from FILE, at the chip's own pace, verified",
     &CliOptions::fast, nullptr},
    {"chips", "--check",
     "check FILE, or every file of the user's chip folder, as the program would read it: each "
     "fault with its file and line; nothing is changed",
     &CliOptions::checkChips, nullptr},
};

void addOptions(CLI::App& app, const char* command, CliOptions& o) {
    for (const OptionRow& row : kOptionRows) {
        const bool belongs = command == nullptr
                                 ? row.command == nullptr
                                 : row.command != nullptr && std::string(row.command) == command;
        if (!belongs) {
            continue;
        }
        if (row.flag != nullptr) {
            app.add_flag(row.names, o.*row.flag, row.help);
        } else {
            app.add_option(row.names, o.*row.text, row.help);
        }
    }
}

// A command's help lists, after the command's own options, the options that
// every command takes (they may stand before or after the command).
class CommandHelpFormatter : public CLI::Formatter {
public:
    std::string make_footer(const CLI::App* app) const override {
        const CLI::App* top = app->get_parent();
        if (top == nullptr) {
            return CLI::Formatter::make_footer(app);
        }
        const std::vector<const CLI::Option*> shared =
            top->get_options([top](const CLI::Option* o) { return o != top->get_help_ptr(); });
        std::string group = make_group("Options of every command", false, shared);
        if (!group.empty() && group.front() == '\n') {
            group.erase(0, 1);
        }
        return group + "\n" + CLI::Formatter::make_footer(app);
    }
};

}  // namespace

int deviceIndexFromName(const std::string& name) {
    std::string text = upper(name);
    if (text.rfind("PIC", 0) == 0) {
        text = text.substr(3);
    }
    return deviceIndexOfShortName(devices(), text);
}

ParseOutcome parseCommandLine(int argc, const char* const* argv, CliOptions& options,
                              std::string& message) {
    CliOptions o;
    std::string device = "16F84";
    std::string format;
    std::string in, out, file;

    CLI::App app("Burnet 84: programs, reads and verifies " +
                     chipList(devices(), ChipNameForm::Part, " and ") + " chips.",
                 "burnet-cli");
    app.formatter(std::make_shared<CommandHelpFormatter>());
    app.footer(std::string(kFooter) + kExitStatus);
    app.set_version_flag("--version", std::string("burnet-cli ") + kBurnetVersion,
                         "print the version and exit");
    app.fallthrough();
    app.require_subcommand(1, 1);
    app.add_option("--device", device,
                   chipList(devices(), ChipNameForm::Short, " or ") + " (default 16F84)");
    addOptions(app, nullptr, o);
    app.add_option("--format", format,
                   "read, convert: raw-image saves every byte of the chip's image (4096 on "
                   "the first four chips)")
        ->check(CLI::IsMember({"raw-image"}));

    for (const CliCommand& command : cliCommands()) {
        CLI::App* sub = app.add_subcommand(command.name, command.help);
        switch (command.files) {
            case FileArgs::None: break;
            case FileArgs::One: sub->add_option("FILE", file, command.fileHelp)->required(); break;
            case FileArgs::Optional: sub->add_option("FILE", file, command.fileHelp); break;
            case FileArgs::InOut:
                sub->add_option("IN", in, command.fileHelp)->required();
                sub->add_option("OUT", out, command.outHelp)->required();
                break;
            case FileArgs::Action:
                sub->add_option("ACTION", in, command.fileHelp)
                    ->required()
                    ->check(CLI::IsMember({"flash", "info"}));
                sub->add_option("DEVICE", out, command.outHelp);
                break;
        }
        addOptions(*sub, command.name, o);
        // A row without examples of its own shows none rather than the tool's.
        sub->footer(command.examples != nullptr
                        ? std::string("\nExamples:\n") + command.examples + kExitStatus
                        : std::string(kExitStatus));
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        message = app.help();
        return ParseOutcome::Help;
    } catch (const CLI::CallForAllHelp&) {
        message = app.help("", CLI::AppFormatMode::All);
        return ParseOutcome::Help;
    } catch (const CLI::CallForVersion& e) {
        message = std::string(e.what()) + "\n";
        return ParseOutcome::Help;
    } catch (const CLI::ParseError& e) {
        message = e.what();
        const std::vector<std::string> left = app.remaining();
        if (app.get_subcommands().empty()) {
            message = (left.empty() ? std::string("a command is needed")
                                    : "unknown command \"" + left.front() + "\"") +
                      " (" + cliCommandNames() + ")";
        }
        if (message.empty()) {
            message = "the command line cannot be read";
        }
        return ParseOutcome::Usage;
    }

    o.command = app.get_subcommands().front()->get_name();
    const CliCommand* command = findCliCommand(o.command);
    o.device = deviceIndexFromName(device);
    // The enhanced mid-range's operations go by its own algorithm.
    if (o.device >= 0 && deviceRow(devices(), o.device).enhanced != nullptr) {
        o.enhancedChip = deviceRow(devices(), o.device).enhanced->name;
    }
    if (o.device < 0) {
        message = "unknown device \"" + device + "\" (" +
                  chipList(devices(), ChipNameForm::Short, " or ") + ")";
        return ParseOutcome::Usage;
    }
    if (!o.adapterVppText.empty()) {
        if (o.adapterVppText != "13" && o.adapterVppText != "9") {
            message = "--adapter-vpp takes 13 or 9 (volts), not \"" + o.adapterVppText + "\"";
            return ParseOutcome::Usage;
        }
        o.adapterVppMv = o.adapterVppText == "9" ? 9000 : 13000;
    }
    if (!o.osccalText.empty()) {
        char* end = nullptr;
        const long value = std::strtol(o.osccalText.c_str(), &end, 16);
        if (end == o.osccalText.c_str() || *end != '\0' || (value & ~0xFF) != 0x3400) {
            message = "--osccal takes a RETLW, 0x3400 to 0x34FF, not \"" + o.osccalText + "\"";
            return ParseOutcome::Usage;
        }
        o.osccal = static_cast<int>(value);
    }
    o.rawImage = format == "raw-image";
    if (o.rawImage && o.command != "read" && o.command != "convert") {
        message = "--format is for read and convert";
        return ParseOutcome::Usage;
    }
    if (command->files == FileArgs::Action) {
        o.files = {in};
        if (app.get_subcommands().front()->count("DEVICE") > 0) {
            o.files.push_back(out);
        }
    } else if (command->files == FileArgs::InOut) {
        o.files = {in, out};
    } else if (command->files != FileArgs::None &&
               app.get_subcommands().front()->count("FILE") > 0) {
        o.files = {file};  // also when empty: the runner says so, rather than use the chip
    }
    if (o.toChip && o.command == "config" && o.files.empty() && o.fuseSettings.empty()) {
        message = "config --to-chip needs --set or a FILE to take the word from";
        return ParseOutcome::Usage;
    }
    options = o;
    return ParseOutcome::Run;
}

}  // namespace burnet::cli
