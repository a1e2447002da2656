// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/CliCommands.h"

#include "app/cli/BoardCommands.h"
#include "app/cli/ChipCommands.h"
#include "app/cli/DoctorCommand.h"
#include "app/cli/FileCommands.h"

namespace burnet::cli {

namespace {

// Files read are known by their content, files written by their name.
constexpr char kImageFileHelp[] = "an Intel HEX file (known by its text) or a binary image";
constexpr char kSavedFileHelp[] = "a name with .hex gets INHX8M, any other a binary image";

constexpr CliCommand kCommands[] = {
    {"read", "read the chip and save it to FILE", FileArgs::One, kSavedFileHelp, nullptr,
     ChipUse::Always, false, false, runReadCommand,
     "  burnet-cli --port sim:chip.bin read back.hex\n"
     "  burnet-cli --device 16F84A --port com3 read chip.hex\n"
     "  burnet-cli --no-data read code.bin\n"},
    {"write", "erase the chip and write FILE into it, verified", FileArgs::One, kImageFileHelp,
     nullptr, ChipUse::Always, false, false, runWriteCommand,
     "  burnet-cli --port sim:chip.bin --yes write prog.hex\n"
     "  burnet-cli --port sim:chip.bin --yes write --fast prog.hex\n"
     "  burnet-cli --device 16F84A --port com3 --yes write prog.hex\n"},
    {"verify", "compare the chip with what FILE holds", FileArgs::One, kImageFileHelp, nullptr,
     ChipUse::Always, false, false, runVerifyCommand,
     "  burnet-cli --port sim:chip.bin verify prog.hex\n"
     "  burnet-cli --no-data verify prog.hex\n"},
    {"erase", "erase the whole chip, code-protected or not", FileArgs::None, nullptr, nullptr,
     ChipUse::Always, false, false, runEraseCommand,
     "  burnet-cli --port sim:chip.bin --yes erase\n"
     "  burnet-cli --device 16F84A --port lpt1 erase\n"},
    {"dump", "show the chip, or FILE, as hex view rows", FileArgs::Optional,
     "a file to show instead of the chip", nullptr, ChipUse::WithoutFile, false, false,
     runDumpCommand,
     "  burnet-cli --device 16F83 --port lpt1 dump\n"
     "  burnet-cli dump prog.hex\n"},
    {"config", "decode or edit the configuration word", FileArgs::Optional,
     "a file to decode or edit instead of the chip", nullptr, ChipUse::WithoutFile, false, false,
     runConfigCommand,
     "  burnet-cli config prog.hex\n"
     "  burnet-cli config prog.hex --set osc=XT,wdte=off,pwrte=on,cp=off\n"
     "  burnet-cli --port sim:chip.bin --yes config --set osc=HS --to-chip\n"},
    {"convert", "load IN as the Load command does, save OUT", FileArgs::InOut, kImageFileHelp,
     kSavedFileHelp, ChipUse::Never, false, false, runConvertCommand,
     "  burnet-cli convert prog.hex prog.bin\n"
     "  burnet-cli --format raw-image convert prog.hex image.img\n"},
    {"hwtest", "step the adapter's lines, or our board's levels, for measuring (needs a terminal)",
     FileArgs::None, nullptr, nullptr, ChipUse::Always, false, true, runHardwareTestCommand,
     "  burnet-cli --port lpt1 hwtest\n"
     "  burnet-cli --port com3 hwtest\n"},
    {"wiring", "find the adapter's wiring by questions, save brn.set", FileArgs::None, nullptr,
     nullptr, ChipUse::Always, true, true, runWiringCommand,
     "  burnet-cli --port lpt1 wiring\n"
     "  burnet-cli --port 0x278 wiring\n"},
    {"ports", "list the printer ports, serial devices and port mappings", FileArgs::None, nullptr,
     nullptr, ChipUse::Never, false, false, runPortsCommand,
     "  burnet-cli ports\n"
     "  BURNET_COM3=/dev/ttyUSB0 burnet-cli ports\n"},
    {"board", "flash the programmer board's firmware (avrdude), or ask the board its version",
     FileArgs::Action, "flash or info",
     "the board's serial device (default: the one com3 maps to, BURNET_COM3)", ChipUse::Never,
     false, false, runBoardCommand,
     "  burnet-cli board flash /dev/ttyUSB0\n"
     "  burnet-cli board info\n"},
    {"doctor", "find the programmer board and check the path to the chip, with fixes",
     FileArgs::None, nullptr, nullptr, ChipUse::Never, false, false, runDoctorCommand,
     "  burnet-cli doctor\n"},
};

}  // namespace

std::span<const CliCommand> cliCommands() {
    return kCommands;
}

const CliCommand* findCliCommand(const std::string& name) {
    for (const CliCommand& command : kCommands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

std::string cliCommandNames() {
    std::string names;
    for (const CliCommand& command : kCommands) {
        names += (names.empty() ? "" : ", ") + std::string(command.name);
    }
    return names;
}

bool touchesChip(const CliCommand& command, const CliOptions& options) {
    switch (command.chip) {
        case ChipUse::Never: return false;
        case ChipUse::Always: return true;
        case ChipUse::WithoutFile: return options.files.empty() || options.toChip;
    }
    return false;
}

}  // namespace burnet::cli
