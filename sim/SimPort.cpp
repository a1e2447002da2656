// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/SimPort.h"

#include <utility>

namespace burnet::sim {

namespace {

std::string upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

bool parseChip(const std::string& text, ChipKind& kind) {
    std::string name = upper(text);
    if (name.rfind("PIC", 0) == 0) {
        name = name.substr(3);
    }
    // A chip's short name or one of its chip file's aliases.
    const int index = deviceIndexByShortName(name.c_str());
    if (index < 0) {
        return false;
    }
    kind = static_cast<ChipKind>(index);
    return true;
}

}  // namespace

std::string simChipList(const std::string& last, const std::string& between) {
    std::string text;
    const std::vector<ChipKind> kinds = chipKinds();
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (i > 0) {
            text += i + 1 == kinds.size() ? last : between;
        }
        text += chipName(kinds[i]);
    }
    return text;
}

bool parseSimMapping(const std::string& value, SimMapping& simSpec, std::string& error) {
    static const std::string kWord = "sim";
    if (value.compare(0, kWord.size(), kWord) != 0) {
        error = "\"" + value + "\" is not a simulator mapping (sim[:FILE][,CHIP])";
        return false;
    }
    SimMapping result;
    std::string rest = value.substr(kWord.size());
    const size_t optionComma = rest.rfind(',');
    if (optionComma != std::string::npos && rest.substr(optionComma + 1) == kConfigGapsZeroOption) {
        rest.resize(optionComma);
        const size_t chipComma = rest.rfind(',');
        ChipKind kind{};
        if (chipComma == std::string::npos || !parseChip(rest.substr(chipComma + 1), kind)) {
            error = "\"" + std::string(kConfigGapsZeroOption) +
                    "\" needs the chip before it in \"" + value + "\" (sim[:FILE][,CHIP[," +
                    kConfigGapsZeroOption + "]])";
            return false;
        }
        result.switches.configWordGapsReadZero = true;
    }
    const size_t comma = rest.rfind(',');
    if (comma != std::string::npos) {
        const std::string chip = rest.substr(comma + 1);
        if (!parseChip(chip, result.kind)) {
            error =
                "unknown chip \"" + chip + "\" in \"" + value + "\" (" + simChipList(" or ") + ")";
            return false;
        }
        rest.resize(comma);
    }
    if (!rest.empty()) {
        if (rest[0] != ':') {
            error = "\"" + value + "\" is not a simulator mapping (sim[:FILE][,CHIP])";
            return false;
        }
        result.file = rest.substr(1);
        if (result.file.empty()) {
            error = "no file name after \"sim:\" in \"" + value + "\"";
            return false;
        }
    }
    simSpec = result;
    return true;
}

const std::string& SimPort::lastSaveError() const {
    static const std::string kNone;
    return file_ ? file_->lastSaveError() : kNone;
}

std::string SimPort::takeFault() {
    return std::exchange(fault_, std::string());
}

std::unique_ptr<burnet::PortIo> openSimPort(const SimMapping& simSpec, burnet::Clock& clock,
                                            burnet::PortOpenFailure& failure) {
    auto port = std::make_unique<SimPort>(simSpec.kind, clock, simSpec.switches);
    if (simSpec.file.empty()) {
        return port;
    }
    failure.device = simSpec.file;
    port->file_ = ChipFile::open(simSpec.file, port->chip_, failure.reason);
    if (!port->file_) {
        return nullptr;
    }
    SimPort* raw = port.get();
    keepChipInFile(raw->chip_, *raw->file_, [raw](const std::string& fault) {
        // The first fault until it is taken: later ones follow from it.
        if (raw->fault_.empty()) {
            raw->fault_ = fault;
        }
    });
    return port;
}

}  // namespace burnet::sim
