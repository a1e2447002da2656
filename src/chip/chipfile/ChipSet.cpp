// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/chipfile/ChipSet.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chip/chipfile/ChipStanza.h"

namespace burnet {

struct ChipSet::Stored : ChipStanza {};

namespace {

// A chip file is a few kilobytes; anything this large is not one.
constexpr std::uintmax_t kLargestChipFile = 1 << 20;

// Values taken from another chip stand, for faults, on the "like" line.
void relabel(DataValue& value, int line) {
    value.line = line;
    for (auto& member : value.members) {
        relabel(member.second, line);
    }
    for (DataValue& item : value.items) {
        relabel(item, line);
    }
}

// The keys of the two forms of the configuration words: a stanza's own form
// replaces the other form its base has.
bool oneWordKey(const std::string& key) {
    return key == "config_word" || key == "fields" || key == "controls" || key == "sync";
}

void dropOtherWordForm(DataValue& table, const DataValue& own) {
    const bool ownList = own.find("config_words") != nullptr;
    const bool ownOne = std::any_of(own.members.begin(), own.members.end(),
                                    [](const auto& member) { return oneWordKey(member.first); });
    std::erase_if(table.members, [&](const auto& member) {
        return (ownList && oneWordKey(member.first)) || (ownOne && member.first == "config_words");
    });
}

// The stanza with its "like": the base's keys, then its own in their place.
DataValue merged(const DataValue& base, const DataValue& own, int likeLine) {
    DataValue table = base;
    relabel(table, likeLine);
    table.line = own.line;
    dropOtherWordForm(table, own);
    for (const auto& [key, value] : own.members) {
        if (key == "like") {
            continue;
        }
        auto at = std::find_if(table.members.begin(), table.members.end(),
                               [&](const auto& member) { return member.first == key; });
        if (at != table.members.end()) {
            at->second = value;
        } else {
            table.members.emplace_back(key, value);
        }
    }
    return table;
}

// A fault's words as a terminal may show them: the file's own text in them
// (a name, a family) has its control characters replaced.
std::string printable(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            c = '?';
        }
    }
    return text;
}

std::string nameOf(const DataValue& table) {
    const DataValue* name = table.find("name");
    return name != nullptr && name->kind == DataValue::Kind::Text ? name->text : std::string();
}

}  // namespace

std::string ChipFileFault::text() const {
    return line > 0 ? file + ":" + std::to_string(line) + ": " + what : file + ": " + what;
}

ChipSet::ChipSet() = default;
ChipSet::~ChipSet() = default;

bool ChipSet::addFile(const std::string& path, bool user) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || !std::filesystem::is_regular_file(path, error)) {
        addFault(path, 0, "cannot be read as a file");
        return false;
    }
    if (size > kLargestChipFile) {
        addFault(path, 0, "is too large for a chip file");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) {
        addFault(path, 0, "cannot be read");
        return false;
    }
    return addText(text.str(), path, user);
}

bool ChipSet::addText(const std::string& text, const std::string& path, bool user) {
    const DataFile file = parseDataText(text, path);
    if (!file.ok) {
        addFault(path, file.errorLine, "not TOML: " + file.error);
        return false;
    }
    const size_t faultsBefore = faults_.size();
    auto fault = [&](int line, const std::string& what) { addFault(path, line, what); };
    for (const auto& [key, value] : file.root.members) {
        if (key != "chip") {
            fault(value.line, "unknown table \"" + key + "\" (a chip file holds [[chip]] tables)");
        }
    }
    const DataValue* chips = file.root.find("chip");
    if (chips == nullptr || chips->kind != DataValue::Kind::Array || chips->items.empty()) {
        fault(1, "no [[chip]] tables");
        return false;
    }
    // The file's chips, checked whole before any of them is taken.
    std::vector<std::unique_ptr<Stored>> read;
    auto known = [&](const std::string& name) -> const Stored* {
        for (auto it = read.rbegin(); it != read.rend(); ++it) {
            if ((*it)->partName == name) {
                return it->get();
            }
        }
        for (const Stored* stored : current_) {
            if (stored->partName == name) {
                return stored;
            }
        }
        return nullptr;
    };
    for (const DataValue& item : chips->items) {
        if (item.kind != DataValue::Kind::Table) {
            fault(item.line, "a chip is not a table");
            continue;
        }
        DataValue table = item;
        if (const DataValue* like = item.find("like")) {
            const Stored* base = like->kind == DataValue::Kind::Text ? known(like->text) : nullptr;
            if (base == nullptr) {
                fault(like->line, "\"like\" names no chip read before this one");
                continue;
            }
            table = merged(base->table, item, like->line);
        }
        const std::string name = nameOf(table);
        for (const auto& other : read) {
            if (!name.empty() && other->partName == name) {
                fault(item.line, "a duplicate name: " + name + " stands twice in this file");
            }
        }
        auto stored = std::make_unique<Stored>();
        std::vector<StanzaFault> stanzaFaults;
        if (!readChipStanza(table, *stored, stanzaFaults)) {
            for (const StanzaFault& f : stanzaFaults) {
                fault(f.line, (name.empty() ? "" : name + ": ") + f.what);
            }
            continue;
        }
        const bool shipped = std::any_of(current_.begin(), current_.end(),
                                         [&](const Stored* s) { return s->partName == name; });
        if (!user && shipped) {
            fault(item.line, "a duplicate name: " + name + " is shipped in another file");
        }
        read.push_back(std::move(stored));
    }
    if (faults_.size() != faultsBefore) {
        return false;
    }
    for (auto& stored : read) {
        const auto place = std::find_if(current_.begin(), current_.end(), [&](const Stored* s) {
            return s->partName == stored->partName;
        });
        const ChipOrigin origin{path, user, place != current_.end()};
        if (place != current_.end()) {
            const size_t index = static_cast<size_t>(place - current_.begin());
            current_[index] = stored.get();
            rows_[index] = stored->row;
            origins_[index] = origin;
        } else {
            current_.push_back(stored.get());
            rows_.push_back(stored->row);
            origins_.push_back(origin);
        }
        stored_.push_back(std::move(stored));
    }
    return true;
}

void ChipSet::addFolder(const std::string& folder, bool user) {
    std::error_code error;
    std::vector<std::string> files;
    if (std::filesystem::is_directory(folder, error)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (entry.path().extension() == ".toml") {
                files.push_back(entry.path().string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    // The user may have no chips of their own; the program has its own.
    if (files.empty() && !user) {
        addFault(folder, 0, "holds no chip files (*.toml)");
    }
    for (const std::string& file : files) {
        addFile(file, user);
    }
}

void ChipSet::addFault(const std::string& file, int line, const std::string& what) {
    faults_.push_back({printable(file), line, printable(what)});
}

}  // namespace burnet
