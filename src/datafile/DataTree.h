// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A data file (TOML) as plain values, each with the line it stands on, so
// that whoever reads it can say where a value is wrong. Tables keep their
// keys in the file's order as far as the reader knows it (arrays always do).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace burnet {

struct DataValue {
    enum class Kind { Table, Array, Text, Integer, Boolean, Other };

    Kind kind = Kind::Table;
    int line = 0;
    std::string text;     // Text
    int64_t integer = 0;  // Integer
    bool boolean = false;
    std::vector<std::pair<std::string, DataValue>> members;  // Table
    std::vector<DataValue> items;                            // Array

    // The member named key of a table; nullptr when there is none.
    const DataValue* find(const std::string& key) const;
};

// What a read gives: the whole file as a table, or the line and words of the
// first fault that kept it from being read.
struct DataFile {
    bool ok = false;
    int errorLine = 0;
    std::string error;
    DataValue root;
};

// Reads text as TOML; source names the text in the reader's own messages.
DataFile parseDataText(const std::string& text, const std::string& source);

}  // namespace burnet
