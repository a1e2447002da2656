// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/OptionsFile.h"

#include <array>
#include <cstdio>

#include "files/FileAccess.h"

namespace burnet {

namespace {

std::string pathIn(const std::string& directory, const char* name) {
    if (directory.empty()) {
        return name;
    }
    return directory + "/" + name;
}

std::array<uint8_t, sizeof(Options)> bytesOf(const Options& o) {
    return {o.autoChipErase, o.reservedFlag, o.confirmWriting, o.portIndex,
            o.codeSelected,  o.dataSelected, o.deviceIndex};
}

Options fromBytes(const std::array<uint8_t, sizeof(Options)>& b) {
    return Options{b[0], b[1], b[2], b[3], b[4], b[5], b[6]};
}

// Creates or truncates the file and writes the bytes; false when any step
// fails.
template <size_t N>
bool writeFile(const std::string& path, const std::array<uint8_t, N>& bytes) {
    std::FILE* file = createForWriting(path, kSettingsFileMode);
    if (file == nullptr) {
        return false;
    }
    const bool written = writeAll(file, bytes.data(), bytes.size());
    return closeAfterWriting(file) && written;
}

}  // namespace

void loadOptions(Options& options, const std::string& directory) {
    auto bytes = bytesOf(Options{});
    if (std::FILE* file = openForReading(pathIn(directory, kOptionsFileName))) {
        // A short read keeps the defaults of the bytes it did not reach.
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
        (void)got;
        std::fclose(file);
    }
    options = fromBytes(bytes);
}

void saveOptions(State& s, uint8_t codeSelected, uint8_t dataSelected, uint8_t deviceIndex,
                 const std::string& directory) {
    s.options.codeSelected = codeSelected;
    s.options.dataSelected = dataSelected;
    s.options.deviceIndex = deviceIndex;
    const bool saved = writeFile(pathIn(directory, kOptionsFileName), bytesOf(s.options));
    setStatus(s, "%s", saved ? kOptionsSaved : kOptionsNotSaved);
    showStatus(s);
}

bool saveWiringSetup(LinkState& s, const std::string& directory) {
    const WiringSetup& w = s.wiring;
    const std::array<uint8_t, 5> bytes{w.mclrVcc, w.mclrGnd, w.mclrVpp, w.dataInMask,
                                       w.dataInInvert};
    const bool saved = writeFile(pathIn(directory, kWiringFileName), bytes);
    setStatus(s, "%s", saved ? kSetupSaved : kSetupNotSaved);
    showStatus(s);
    return saved;
}

}  // namespace burnet
