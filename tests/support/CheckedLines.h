// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The board's checked frames and lines as text, for tests that script or
// read them: "#E01" and its number become "#E01" "07" and the check.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "firmware/core/FrameCheck.h"

namespace burnet::test {

// The line a board sends for body ("#G0402" and the words) answering the
// frame numbered number, without its LF CR.
inline std::string checkedText(const std::string& body, uint8_t number = 0) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02X", number);
    std::string text = body + digits;
    const uint16_t check = firmware::frameCheck(reinterpret_cast<const uint8_t*>(text.data()),
                                                static_cast<uint16_t>(text.size()));
    std::snprintf(digits, sizeof digits, "%04X", check);
    return text + digits;
}

// The same with the board's line end.
inline std::string checkedLineOf(const std::string& body, uint8_t number = 0) {
    return checkedText(body, number) + "\n\r";
}

// A frame of the host's ("#G0402" with its number and check, CR).
inline std::string checkedFrameOf(const std::string& body, uint8_t number) {
    return checkedText(body, number) + "\r";
}

// A host's checked frame without its number and check ("#E01\r"), so that
// a test can name the frames sent whatever their numbers; any other text
// as it is.
inline std::string withoutCheck(const std::string& frame) {
    if (frame.size() < 2 + 6 + 1 || frame[0] != '#' || frame.back() != '\r') {
        return frame;
    }
    const std::string body = frame.substr(0, frame.size() - 7);
    for (unsigned number = 0; number < 256; ++number) {
        if (checkedFrameOf(body, static_cast<uint8_t>(number)) == frame) {
            return body + "\r";
        }
    }
    return frame;
}

// Every frame "#...\r" in bytes given its number (counted up in number) and
// check; the bytes between them as they are.
inline std::string withChecks(const std::string& bytes, uint8_t& number) {
    std::string out;
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\r', at);
        if (bytes[at] != '#' || end == std::string::npos) {
            out += bytes[at++];
            continue;
        }
        out += checkedFrameOf(bytes.substr(at, end - at), ++number);
        at = end + 1;
    }
    return out;
}

// A board's line (without LF CR) without its number and check when its
// check holds; "unchecked: " and the line when it does not.
inline std::string bodyOf(const std::string& line) {
    if (line.size() >= 8 && line[0] == '#') {
        const std::string body = line.substr(0, line.size() - 6);
        for (unsigned number = 0; number < 256; ++number) {
            if (checkedText(body, static_cast<uint8_t>(number)) == line) {
                return body;
            }
        }
    }
    return line[0] == '#' ? "unchecked: " + line : line;
}

}  // namespace burnet::test
