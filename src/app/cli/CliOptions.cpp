#include "app/cli/CliOptions.h"

#include <CLI/CLI.hpp>
#include <cctype>

namespace burnet::cli {

namespace {

constexpr const char* kDeviceNames[] = {"16C84", "16F84", "16F83"};

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

constexpr char kFooter[] =
    "\nExamples:\n"
    "  burnet-cli --port sim:chip.bin --yes write prog.hex\n"
    "  burnet-cli --port sim:chip.bin read back.hex\n"
    "  burnet-cli --port sim:chip.bin verify prog.hex\n"
    "  burnet-cli --device 16F83 --port lpt1 dump\n"
    "  burnet-cli config prog.hex --set osc=XT,wdte=off,pwrte=on,cp=off\n"
    "  burnet-cli ports\n"
    "\nExit status: 0 done, 1 the operation failed, 2 the command line is wrong.";

}  // namespace

int deviceIndexFromName(const std::string& name) {
    std::string text = upper(name);
    if (text.rfind("PIC", 0) == 0) {
        text = text.substr(3);
    }
    for (int i = 0; i < 3; ++i) {
        if (text == kDeviceNames[i]) {
            return i;
        }
    }
    return -1;
}

ParseOutcome parseCommandLine(int argc, const char* const* argv, CliOptions& options,
                              std::string& message) {
    CliOptions o;
    std::string device = "16F84";
    std::string format;
    std::string in, out, file;

    CLI::App app("Burnet 84: programs, reads and verifies PIC16C84, PIC16F84 and PIC16F83 chips.",
                 "burnet-cli");
    app.footer(kFooter);
    app.fallthrough();
    app.require_subcommand(1, 1);
    app.add_option("--device", device, "16C84, 16F84 or 16F83 (default 16F84)");
    app.add_option("--port", o.port,
                   "lpt1, lpt2 (default), lpt3, 0x378, /dev/parportN, com3, /dev/ttyUSB0 or "
                   "sim[:FILE][,CHIP]");
    app.add_flag("--no-code", o.noCode, "leave program memory out");
    app.add_flag("--no-data", o.noData,
                 "leave the data EEPROM out (for binary files: the "
                 "configuration part)");
    app.add_flag("--no-erase", o.noErase, "write without erasing the chip first");
    app.add_option("--wiring", o.wiringFile,
                   "a 5-byte brn.set to use instead of the default wiring");
    app.add_flag("--yes,-y", o.yes, "write and erase without asking");
    app.add_flag("--quiet,-q", o.quiet, "print only errors and results");
    app.add_option("--trace", o.traceFile,
                   "with the emulated adapter: every clock, data and MCLR change as a VCD file");
    app.add_flag("--real-time", o.realTime, "with sim: the emulated chip's waits take real time");
    app.add_option("--format", format, "read, convert: raw-image saves all 4096 image bytes")
        ->check(CLI::IsMember({"raw-image"}));

    auto* read = app.add_subcommand("read", "read the chip and save it to FILE");
    read->add_option("FILE", file, "a .hex file (INHX8M) or a binary image")->required();
    auto* write = app.add_subcommand("write", "erase the chip and write FILE into it, verified");
    write->add_option("FILE", file, "a .hex file or a binary image")->required();
    write->add_flag("--fast", o.fast,
                    "program only what differs from FILE, at the chip's own pace, verified");
    auto* verify = app.add_subcommand("verify", "compare the chip with what FILE holds");
    verify->add_option("FILE", file, "a .hex file or a binary image")->required();
    app.add_subcommand("erase", "erase the whole chip, code-protected or not");
    auto* dump = app.add_subcommand("dump", "show the chip, or FILE, as hex view rows");
    dump->add_option("FILE", file, "a file to show instead of the chip");
    auto* config = app.add_subcommand("config", "decode or edit the configuration word");
    config->add_option("FILE", file, "a file to decode or edit instead of the chip");
    config->add_option("--set", o.fuseSettings,
                       "osc=LP|XT|HS|RC,wdte=on|off,pwrte=on|off,cp=on|off");
    config->add_flag("--to-chip", o.toChip, "program the configuration words into the chip");
    auto* convert = app.add_subcommand("convert", "load IN as the Load command does, save OUT");
    convert->add_option("IN", in, "the file to load")->required();
    convert->add_option("OUT", out, "the file to save")->required();
    app.add_subcommand("hwtest", "step the adapter's lines for measuring (needs a terminal)");
    app.add_subcommand("wiring", "find the adapter's wiring by questions, save brn.set");
    app.add_subcommand("ports", "list the printer ports, serial devices and port mappings");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        message = app.help();
        return ParseOutcome::Help;
    } catch (const CLI::CallForAllHelp&) {
        message = app.help("", CLI::AppFormatMode::All);
        return ParseOutcome::Help;
    } catch (const CLI::ParseError& e) {
        message = e.what();
        const std::vector<std::string> left = app.remaining();
        if (app.get_subcommands().empty()) {
            message = (left.empty() ? std::string("a command is needed")
                                    : "unknown command \"" + left.front() + "\"") +
                      " (read, write, verify, erase, dump, config, convert, hwtest, wiring, ports)";
        }
        if (message.empty()) {
            message = "the command line cannot be read";
        }
        return ParseOutcome::Usage;
    }

    o.command = app.get_subcommands().front()->get_name();
    o.device = deviceIndexFromName(device);
    if (o.device < 0) {
        message = "unknown device \"" + device + "\" (16C84, 16F84 or 16F83)";
        return ParseOutcome::Usage;
    }
    o.rawImage = format == "raw-image";
    if (o.rawImage && o.command != "read" && o.command != "convert") {
        message = "--format is for read and convert";
        return ParseOutcome::Usage;
    }
    if (o.command == "convert") {
        o.files = {in, out};
    } else if (!file.empty()) {
        o.files = {file};
    }
    if (o.toChip && o.command == "config" && o.files.empty() && o.fuseSettings.empty()) {
        message = "config --to-chip needs --set or a FILE to take the word from";
        return ParseOutcome::Usage;
    }
    options = o;
    return ParseOutcome::Run;
}

}  // namespace burnet::cli
