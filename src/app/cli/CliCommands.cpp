#include "app/cli/CliCommands.h"

#include "app/cli/ChipCommands.h"
#include "app/cli/FileCommands.h"

namespace burnet::cli {

namespace {

constexpr char kImageFileHelp[] = "a .hex file or a binary image";

constexpr CliCommand kCommands[] = {
    {"read", "read the chip and save it to FILE", FileArgs::One,
     "a .hex file (INHX8M) or a binary image", nullptr, ChipUse::Always, false, false,
     runReadCommand},
    {"write", "erase the chip and write FILE into it, verified", FileArgs::One, kImageFileHelp,
     nullptr, ChipUse::Always, false, false, runWriteCommand},
    {"verify", "compare the chip with what FILE holds", FileArgs::One, kImageFileHelp, nullptr,
     ChipUse::Always, false, false, runVerifyCommand},
    {"erase", "erase the whole chip, code-protected or not", FileArgs::None, nullptr, nullptr,
     ChipUse::Always, false, false, runEraseCommand},
    {"dump", "show the chip, or FILE, as hex view rows", FileArgs::Optional,
     "a file to show instead of the chip", nullptr, ChipUse::WithoutFile, false, false,
     runDumpCommand},
    {"config", "decode or edit the configuration word", FileArgs::Optional,
     "a file to decode or edit instead of the chip", nullptr, ChipUse::WithoutFile, false, false,
     runConfigCommand},
    {"convert", "load IN as the Load command does, save OUT", FileArgs::InOut, "the file to load",
     "the file to save", ChipUse::Never, false, false, runConvertCommand},
    {"hwtest", "step the adapter's lines, or our board's levels, for measuring (needs a terminal)",
     FileArgs::None, nullptr, nullptr, ChipUse::Always, true, true, runHardwareTestCommand},
    {"wiring", "find the adapter's wiring by questions, save brn.set", FileArgs::None, nullptr,
     nullptr, ChipUse::Always, true, true, runWiringCommand},
    {"ports", "list the printer ports, serial devices and port mappings", FileArgs::None, nullptr,
     nullptr, ChipUse::Never, false, false, runPortsCommand},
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
