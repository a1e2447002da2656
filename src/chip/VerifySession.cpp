// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/VerifySession.h"

#include <algorithm>

#include "chip/Sessions.h"
#include "chip/families/EnhancedSessions.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

constexpr size_t kListedDifferences = 16;  // as many lines as a box shows well
constexpr uint32_t kIdWords = 4;

void copyInto(MemoryImage& image, const std::array<uint8_t, kImageCapacity>& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        image.put(i, bytes[i]);
    }
}

void nameWord(ImageMask& named, size_t offset) {
    named.set(offset);
    named.set(offset + 1);
}

// An enhanced mid-range chip is read by its family's algorithm, whole; the
// compare keeps to the memories the boxes select.
void readChip(State& s, const DeviceEntry& row, ReadStages stages) {
    if (row.enhanced != nullptr) {
        enhancedReadSession(s, row);
        return;
    }
    runReadStages(s, stages);
}

}  // namespace

ImageMask verifiedLocations(const ImageLayout& layout, uint32_t codeWords, bool code, bool data,
                            std::span<const ChipConfigWord> configWords) {
    ImageMask named;
    for (uint32_t w = 0; code && w < std::min(codeWords, layout.codeSlots); ++w) {
        nameWord(named, layout.codeOffset(w));
    }
    for (uint32_t a = layout.configBase; a < layout.configBase + kIdWords; ++a) {
        nameWord(named, layout.configOffset(a));
    }
    if (configWords.empty()) {
        nameWord(named, layout.configOffset(kConfigWordAddress));
    }
    for (const ChipConfigWord& word : configWords) {
        nameWord(named, layout.configOffset(word.address));
    }
    for (uint32_t c = 0; data && c < layout.dataCells; ++c) {
        named.set(layout.dataOffset(c));
    }
    return named;
}

std::vector<ImageDifference> VerifySession(State& s) {
    const DeviceEntry& row = deviceRow(s.devices, s.ui->selectedDevice());
    const ReadStages stages{s.ui->codeMemChecked(), s.ui->dataMemChecked()};
    CompareParts parts;
    parts.code = stages.code;
    parts.data = stages.data;
    parts.codeWords = row.codeWords;
    parts.layout = row.layout;
    parts.configWordBits = row.caps.configImplemented;
    parts.configWords = row.configWords;
    const ImageMask named =
        verifiedLocations(row.layout, row.codeWords, parts.code, parts.data, row.configWords);

    // The read fills the image (an open hex view shows the chip meanwhile);
    // the buffer comes back whatever the read found.
    const auto bytes = s.image.snapshot();
    readChip(s, row, stages);
    MemoryImage buffer;
    MemoryImage chip;
    copyInto(buffer, bytes);
    copyInto(chip, s.image.snapshot());
    copyInto(s.image, bytes);
    if (s.sessionFailed) {
        return {};
    }
    std::vector<ImageDifference> differences = compareImages(buffer, chip, named, parts);
    if (differences.empty()) {
        setStatus(s, "%s", kVerifyMatched);
        showStatus(s);
        return differences;
    }
    setStatus(s, "%s", kVerifyDiffered);
    showStatus(s);
    const size_t count = differences.size();
    s.ui->messageBox(
        std::to_string(count) + (count == 1 ? " location differs" : " locations differ") +
            " between the buffer and the chip:\n\n" +
            differenceLines(differences, kListedDifferences, "buffer", row.layout.cellBase),
        kVerifyTitle, BoxStyle::Error, false);
    return differences;
}

}  // namespace burnet
