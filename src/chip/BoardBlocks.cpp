// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/BoardBlocks.h"

#include <optional>
#include <string>
#include <vector>

#include "link/BoardLines.h"
#include "link/LinkState.h"
#include "link/SerialLink.h"
#include "link/SerialLinkState.h"
#include "platform/HexDigit.h"
#include "platform/UserInterface.h"

namespace burnet {

namespace {

// Items per block: the board's limit.
constexpr uint32_t kBlockItems = 64;
constexpr uint8_t kBeginProgramming = 8;

// The words of a block's reply line "#G04403FFF0123...": false when the
// line does not echo the frame's leading bytes or does not hold exactly count
// words (its box shown, both flags set).
bool wordsOfLine(LinkState& s, const std::string& line, const std::vector<uint8_t>& header,
                 uint32_t count, std::vector<uint16_t>& words) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string echo;
    for (const uint8_t byte : header) {
        echo += kDigits[byte >> 4];
        echo += kDigits[byte & 0xF];
    }
    const size_t first = 2 + echo.size();
    words.clear();
    if (line.size() == first + 4 * static_cast<size_t>(count) &&
        line.compare(2, echo.size(), echo) == 0) {
        for (uint32_t i = 0; i < count; ++i) {
            int word = 0;
            for (size_t k = 0; k < 4 && word >= 0; ++k) {
                const int digit = hexDigitValue(line[first + 4 * i + k]);
                word = digit < 0 ? -1 : word * 16 + digit;
            }
            if (word < 0 || word > 0x3FFF) {
                break;
            }
            words.push_back(static_cast<uint16_t>(word));
        }
    }
    if (words.size() == count) {
        return true;
    }
    s.ui->messageBox("Fatal error:\n\nInvalid reply from programmer !!!\n\n", "Burnet Error",
                     BoxStyle::Error, false);
    s.linkTimeout = 1;
    s.sessionFailed = 1;
    return false;
}

// The row frame's payload before its words.
std::vector<uint8_t> rowHeader(const RowFrameCycle& cycle, uint32_t words) {
    const auto high = [](uint32_t v) { return static_cast<uint8_t>(v >> 8); };
    const auto low = [](uint32_t v) { return static_cast<uint8_t>(v & 0xFF); };
    return {cycle.loadCommand,          static_cast<uint8_t>(cycle.rowWords),
            cycle.beginCommand,         cycle.endCommand,
            high(cycle.beginWaitUs),    low(cycle.beginWaitUs),
            high(cycle.endWaitUs),      low(cycle.endWaitUs),
            static_cast<uint8_t>(words)};
}

}  // namespace

bool rowBlocksOffered(LinkState& s, const RowFrameCycle& cycle) {
    if (!blocksOffered(s) || cycle.rowWords == 0 || cycle.rowWords > kBlockItems ||
        cycle.beginWaitUs > 0xFFFF || cycle.endWaitUs > 0xFFFF) {
        return false;
    }
    SerialLinkState& l = *s.serial;
    if (l.board->protocolVersion >= kRowsProtocol) {
        return true;
    }
    if (!l.olderRowsSaid && l.note) {
        l.olderRowsSaid = true;
        l.note("the programmer board's firmware " + l.board->firmwareVersion +
               " has no row frames: the link programs rows by its plain frames; flash the board "
               "again (burnet-cli board flash) for the faster ones");
    }
    return false;
}

bool programRowsInBlocks(LinkState& s, const RowFrameCycle& cycle, uint32_t rows,
                         const std::function<uint16_t(uint32_t)>& wordAt,
                         const std::function<bool(uint32_t, uint16_t)>& readBack) {
    std::vector<uint16_t> words;
    const uint32_t rowsPerFrame = kBlockItems / cycle.rowWords;
    // The board's work for one row: its cycle and its line work, rounded up.
    const uint32_t rowMs = (cycle.beginWaitUs + cycle.endWaitUs) / 1000 + 2;
    for (uint32_t done = 0; done < rows;) {
        const uint32_t n = rows - done < rowsPerFrame ? rows - done : rowsPerFrame;
        std::vector<uint8_t> payload = rowHeader(cycle, n * cycle.rowWords);
        const std::vector<uint8_t> header = payload;
        for (uint32_t i = 0; i < n * cycle.rowWords; ++i) {
            const uint16_t word = wordAt(done * cycle.rowWords + i);
            payload.push_back(static_cast<uint8_t>(word >> 8));
            payload.push_back(static_cast<uint8_t>(word & 0xFF));
        }
        const std::optional<std::string> line = exchangeBoardFrame(s, 'R', payload, n * rowMs);
        if (!line || !wordsOfLine(s, *line, header, n, words)) {
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            if (!readBack(done + i, words[i])) {
                return false;
            }
        }
        done += n;
    }
    return true;
}

bool blocksOffered(const LinkState& s) {
    return !usesPrinterPort(s) && s.serial && s.serial->isOpen() && s.serial->board &&
           s.serial->board->protocolVersion >= kCheckedProtocol && s.serial->boardFramesAllowed;
}

bool readInBlocks(LinkState& s, uint8_t readCommand, uint32_t count,
                  const std::function<void(uint32_t, uint16_t)>& take) {
    std::vector<uint16_t> words;
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < kBlockItems ? count - done : kBlockItems;
        const std::vector<uint8_t> header = {readCommand, static_cast<uint8_t>(n)};
        const std::optional<std::string> line = exchangeBoardFrame(s, 'G', header, n);
        if (!line || !wordsOfLine(s, *line, header, n, words)) {
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            take(done + i, words[i]);
        }
        done += n;
    }
    return true;
}

bool programInBlocks(LinkState& s, char letter, uint32_t waitMs, uint32_t count,
                     const std::function<uint16_t(uint32_t)>& wordAt,
                     const std::function<bool(uint32_t, uint16_t)>& readBack) {
    std::vector<uint16_t> words;
    const uint8_t wait = static_cast<uint8_t>(waitMs > 255 ? 255 : waitMs);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = count - done < kBlockItems ? count - done : kBlockItems;
        std::vector<uint8_t> payload = {kBeginProgramming, wait, static_cast<uint8_t>(n)};
        for (uint32_t i = 0; i < n; ++i) {
            const uint16_t word = wordAt(done + i);
            payload.push_back(static_cast<uint8_t>(word >> 8));
            payload.push_back(static_cast<uint8_t>(word & 0xFF));
        }
        const std::optional<std::string> line =
            exchangeBoardFrame(s, letter, payload, n * (wait + 2u));
        const std::vector<uint8_t> header(payload.begin(), payload.begin() + 3);
        if (!line || !wordsOfLine(s, *line, header, n, words)) {
            return false;
        }
        for (uint32_t i = 0; i < n; ++i) {
            if (!readBack(done + i, words[i])) {
                return false;
            }
        }
        done += n;
    }
    return true;
}

}  // namespace burnet
