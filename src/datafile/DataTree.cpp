// SPDX-License-Identifier: GPL-3.0-or-later
#include "datafile/DataTree.h"

#include <toml++/toml.h>

namespace burnet {

namespace {

DataValue convert(const toml::node& node) {
    DataValue value;
    value.line = static_cast<int>(node.source().begin.line);
    if (const toml::table* table = node.as_table()) {
        value.kind = DataValue::Kind::Table;
        for (const auto& [key, member] : *table) {
            value.members.emplace_back(std::string(key.str()), convert(member));
        }
    } else if (const toml::array* array = node.as_array()) {
        value.kind = DataValue::Kind::Array;
        for (const toml::node& item : *array) {
            value.items.push_back(convert(item));
        }
    } else if (const auto* text = node.as_string()) {
        value.kind = DataValue::Kind::Text;
        value.text = text->get();
    } else if (const auto* integer = node.as_integer()) {
        value.kind = DataValue::Kind::Integer;
        value.integer = integer->get();
    } else if (const auto* boolean = node.as_boolean()) {
        value.kind = DataValue::Kind::Boolean;
        value.boolean = boolean->get();
    } else {
        value.kind = DataValue::Kind::Other;
    }
    return value;
}

}  // namespace

const DataValue* DataValue::find(const std::string& key) const {
    for (const auto& [name, member] : members) {
        if (name == key) {
            return &member;
        }
    }
    return nullptr;
}

DataFile parseDataText(const std::string& text, const std::string& source) {
    DataFile file;
    try {
        const toml::table table = toml::parse(text, source);
        file.root = convert(table);
        file.root.line = 1;
        file.ok = true;
    } catch (const toml::parse_error& e) {
        file.errorLine = static_cast<int>(e.source().begin.line);
        file.error = std::string(e.description());
    }
    return file;
}

}  // namespace burnet
