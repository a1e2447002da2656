// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Streams over strings for the tests: a file to read a text from, and what
// was written to one.

#include <cstdio>
#include <string>

namespace burnet::test {

inline std::FILE* inputOf(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
}

inline std::string contentsOf(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    int c;
    while ((c = std::fgetc(f)) != EOF) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

}  // namespace burnet::test
