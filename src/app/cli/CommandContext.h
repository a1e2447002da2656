// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a command's handler works with: the options, the streams, the
// terminal interface, the chip (opened on first use) and a state for file
// work that touches no chip, with the tool's ways of saying what went wrong.

#include <memory>
#include <string>
#include <vector>

#include "app/cli/CliOptions.h"
#include "app/cli/CliRun.h"
#include "app/cli/ConfigText.h"
#include "app/cli/TerminalUi.h"
#include "app/programmer/Programmer.h"
#include "chip/Sessions.h"
#include "chip/State.h"
#include "files/ImageFile.h"

namespace burnet::cli {

class CommandContext {
public:
    CommandContext(const CliOptions& options, const CliIo& io);
    virtual ~CommandContext() = default;
    CommandContext(const CommandContext&) = delete;
    CommandContext& operator=(const CommandContext&) = delete;

    // The programmer's state, the erased chip's image in it, opened on first use.
    virtual State& chip() = 0;
    // A scratch state for file work that touches no chip, its image erased.
    State& fileState();

    int usage(const std::string& text);
    int failed(const std::string& text);

    // Asks the question in a request box; true on OK.
    bool confirm(const char* question);
    // The answer to a write or erase that was not confirmed.
    int notConfirmed(const std::string& what);

    // Loads path over s's image as the Load command does, after making sure
    // a ".hex" file is HEX text; the configuration word is normalised for
    // the device. Says why when the file did not load whole.
    ImageLoad loadFile(State& s, const std::string& path);

    // Saves s's image to path as Read does: a ".hex" path as the complete
    // INHX8M file, any other as Save writes it; --format raw-image: every
    // byte of the chip's image layout (4096 on the first chips).
    ImageSave saveFile(State& s, const std::string& path);

    // The image of the command's FILE, loaded over an erased chip, or of the
    // chip as read in stages; nullptr after saying why neither could be had.
    State* fileOrChip(void (*readChip)(State&));

    // Loads the command's FILE over the erased image of fileState(), with a
    // note when it names program words the device does not have; false
    // after saying why it did not load whole.
    bool loadCommandFile(ImageLoad& loaded);

    // The parts of the image a file of this command takes, by the boxes.
    BufferParts parts(State& s);

    const CliOptions& o;
    const CliIo& io;
    TerminalUi ui;
    std::vector<FuseSetting> fuses;
    std::string problem;

private:
    std::unique_ptr<Programmer> files_;  // no port: every open fails
};

// "0x%04X".
std::string hex4(uint32_t value);

// The device's name as the device table gives it.
const char* deviceName(const State& s, int device);

}  // namespace burnet::cli
