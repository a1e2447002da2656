#include "sim/SimPort.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include <sys/stat.h>

namespace burnet::sim {

namespace {

constexpr char kMagic[8] = {'B', '8', '4', 'C', 'H', 'I', 'P', '\x01'};
constexpr size_t kProgramSlots = 1024;
constexpr size_t kConfigSlots = 8;
constexpr size_t kProgramOffset = sizeof kMagic;
constexpr size_t kConfigOffset = kProgramOffset + 2 * kProgramSlots;
constexpr size_t kDataOffset = kConfigOffset + 2 * kConfigSlots;
static_assert(kDataOffset + kDataCells == kSimFileSize);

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
    for (ChipKind k :
         {ChipKind::PIC16C84, ChipKind::PIC16F84, ChipKind::PIC16F83, ChipKind::PIC16F84A}) {
        if (name == chipName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

uint16_t wordAt(const std::vector<char>& bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

void putWord(std::vector<char>& bytes, size_t offset, uint16_t word) {
    bytes[offset] = static_cast<char>(word & 0xFF);
    bytes[offset + 1] = static_cast<char>(word >> 8);
}

}  // namespace

bool parseSimMapping(const std::string& value, SimSpec& simSpec, std::string& error) {
    static const std::string kWord = "sim";
    if (value.compare(0, kWord.size(), kWord) != 0) {
        error = "\"" + value + "\" is not a simulator mapping (sim[:FILE][,CHIP])";
        return false;
    }
    SimSpec result;
    std::string rest = value.substr(kWord.size());
    const size_t comma = rest.rfind(',');
    if (comma != std::string::npos) {
        const std::string chip = rest.substr(comma + 1);
        if (!parseChip(chip, result.kind)) {
            error = "unknown chip \"" + chip + "\" in \"" + value +
                    "\" (16C84, 16F84, 16F83 or 16F84A)";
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

bool loadChipFile(const std::string& path, EmulatedChip& chip, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than the layout, to tell a long file from a right one.
    std::vector<char> bytes(kSimFileSize + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    const auto got = static_cast<size_t>(in.gcount());
    if (got < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        error = path + " is not an emulated chip file (bad magic)";
        return false;
    }
    if (got != kSimFileSize) {
        error = path + " has the wrong size for an emulated chip file (" +
                std::to_string(kSimFileSize) + " bytes expected)";
        return false;
    }
    for (uint32_t i = 0; i < chip.programWords(); ++i) {
        chip.setProgramWord(i, wordAt(bytes, kProgramOffset + 2 * i));
    }
    for (uint32_t i = 0; i < kConfigSlots; ++i) {
        chip.setConfigWord(kConfigBase + i, wordAt(bytes, kConfigOffset + 2 * i));
    }
    for (uint32_t i = 0; i < kDataCells; ++i) {
        chip.setDataCell(i, static_cast<uint8_t>(bytes[kDataOffset + i]));
    }
    return true;
}

bool saveChipFile(const std::string& path, const EmulatedChip& chip, std::string& error) {
    std::vector<char> bytes(kSimFileSize);
    std::memcpy(bytes.data(), kMagic, sizeof kMagic);
    for (uint32_t i = 0; i < kProgramSlots; ++i) {
        putWord(bytes, kProgramOffset + 2 * i,
                i < chip.programWords() ? chip.programWord(i) : kErasedWord);
    }
    for (uint32_t i = 0; i < kConfigSlots; ++i) {
        putWord(bytes, kConfigOffset + 2 * i, chip.configWord(kConfigBase + i));
    }
    for (uint32_t i = 0; i < kDataCells; ++i) {
        bytes[kDataOffset + i] = static_cast<char>(chip.dataCell(i));
    }
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write " + temp + ": " + std::strerror(errno);
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            error = "cannot write " + temp;
            std::remove(temp.c_str());
            return false;
        }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::unique_ptr<burnet::PortIo> openSimPort(const SimSpec& simSpec, burnet::Clock& clock,
                                            burnet::PortOpenFailure& failure) {
    auto port = std::make_unique<SimPort>(simSpec.kind, clock);
    if (simSpec.file.empty()) {
        return port;
    }
    failure.device = simSpec.file;
    struct stat info {};
    if (stat(simSpec.file.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            failure.reason = simSpec.file + " is not a regular file";
            return nullptr;
        }
        std::string error;
        if (!loadChipFile(simSpec.file, port->chip(), error)) {
            failure.reason = error;
            return nullptr;
        }
    } else if (errno != ENOENT) {
        failure.reason = "cannot read " + simSpec.file + ": " + std::strerror(errno);
        return nullptr;
    }
    port->file_ = simSpec.file;
    SimPort* raw = port.get();
    port->chip().setOnLeaveProgrammingMode([raw] {
        raw->saveError_.clear();
        if (!saveChipFile(raw->file_, raw->chip_, raw->saveError_)) {
            std::fprintf(stderr, "burnet: emulated chip not saved: %s\n", raw->saveError_.c_str());
        }
    });
    return port;
}

}  // namespace burnet::sim
