// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process-wide records and flags of one programmer: the link's state, the
// image, the device table and the options. The desktop program, the
// command-line tool and each test own one.

#include <cstdint>
#include <string>
#include <vector>

#include "chip/DeviceTable.h"
#include "chip/MemoryImage.h"
#include "chip/Options.h"
#include "link/LinkState.h"

namespace burnet {

// The last verify error, for tools that report it.
struct VerifyFailure {
    bool happened = false;
    uint32_t address = 0;  // chip address: program word, or 0x2000 up
    uint32_t expected = 0;
    int32_t read = 0;
    bool wrongDevice = false;  // a served chip's device ID where another chip's word was expected
};

// What a Write or an Erase does when a chip with a device ID answers as
// another chip: the desktop program asks, the command-line tool refuses
// unless told to go on.
enum class OtherChipPolicy { Ask, Refuse, Proceed };

// What the last device ID check before a Write or an Erase found.
enum class DeviceIdCheck {
    NotRead,         // the device has no ID, or no check ran
    Matched,         // the selected chip answered
    NothingAnswers,  // 0x0000 or 0x3FFF: no chip, or a miswired adapter
    OtherChip,       // another chip's ID (the work went on only when told to)
    LinkFailed,      // the serial link failed before the ID was read
};

// How far one chip operation got: the status text it began with, how many
// of its locations it has done, of how many, and whether it ended well.
struct OperationProgress {
    std::string text;
    uint32_t done = 0;
    uint32_t total = 0;
    bool complete = false;
};

// What a switch of the device set aside of the image: the image as it was
// in the chip it came from, for a switch back to that chip.
struct SetAside {
    bool held = false;
    int device = -1;  // the chip the image came from
    std::array<uint8_t, kImageCapacity> bytes{};
    // The fewest program words and data cells that every chip since held:
    // those beyond went, and come back from bytes.
    uint32_t codeKept = 0;
    uint32_t cellsKept = 0;
    uint16_t wordLeft = 0;  // the configuration word as the last switch left it
};

struct State : LinkState {
    State(Clock& c, PortBank& p, UserInterface& u) : LinkState(c, p, u) {}

    MemoryImage image;
    ImageLayout imageLayout = kClassicLayout;  // where the image's areas lie now
    int imageDevice = -1;  // the device whose layout and word the image follows; -1: none yet
    SetAside setAside;     // until the next Load or Read
    DeviceTable devices = builtInDevices();
    Options options;
    VerifyFailure lastVerify;
    OtherChipPolicy otherChip = OtherChipPolicy::Ask;
    // A Write whose erase failed goes on with the program memory stage, as
    // the desktop program's always has; the command-line tool stops there,
    // so that a silent programmer costs one wait, and a bad chip file one
    // message, not two.
    bool writeStopsAfterFailedErase = false;
    DeviceIdCheck lastIdCheck = DeviceIdCheck::NotRead;
    int32_t lastDeviceId =
        -1;  // what the last configuration stage of a chip with an ID read at 0x2006
    // The operations since the holder last cleared the list, in order: what
    // work that was cut short had done.
    std::vector<OperationProgress> operations;
};

}  // namespace burnet
