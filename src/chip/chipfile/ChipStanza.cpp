// SPDX-License-Identifier: GPL-3.0-or-later
#include "chip/chipfile/ChipStanza.h"

#include <cstdio>
#include <set>

#include "chip/families/ChipFamily.h"

namespace burnet {

namespace {

using Kind = DataValue::Kind;

constexpr uint16_t kWordBits = 0x3FFF;
constexpr uint32_t kConfigMemory = 0x2000;
constexpr size_t kLongestPartName = sizeof(DeviceEntry::name) - 2;  // "PIC 16F84A" in the row

// The keys a stanza may have; anything else is a typing mistake.
const std::set<std::string>& knownKeys() {
    static const std::set<std::string> keys = {
        "name",
        "like",
        "family",
        "aliases",
        "flash",
        "program_words",
        "data_cells",
        "image",
        "config_stage",
        "entry",
        "config_word",
        "config_words",
        "config_memory",
        "fields",
        "controls",
        "sync",
        "protection",
        "low_voltage_pin",
        "low_voltage",
        "package",
        "vpp_level",
        "write_waits",
        "erases_first",
        "device_id",
        "word_cycle",
        "cell_cycle",
        "program_only",
        "erase_cycle",
        "typical_cycle",
        "chip_erase",
        "program_erase",
        "data_erase",
        "data_erase_blocked_when_protected",
        "vpp",
        "vdd",
        "vdd_erase",
        "calibration",
        "emulated_calibration",
        "rows",
        "row_write",
        "row_cell",
        "row_erase",
        "row_rewrite",
        "enhanced",
    };
    return keys;
}

std::string hex(int64_t value) {
    if (value < 0) {
        return std::to_string(value);
    }
    char text[24];
    std::snprintf(text, sizeof text, "0x%04llX", static_cast<unsigned long long>(value));
    return text;
}

class Reader {
public:
    Reader(ChipStanza& stanza, std::vector<StanzaFault>& faults)
        : stanza_(stanza), faults_(faults) {}

    void fault(const DataValue& at, const std::string& what) { faults_.push_back({at.line, what}); }

    const DataValue* member(const DataValue& table, const std::string& key, Kind kind,
                            bool required = true) {
        const DataValue* value = table.find(key);
        if (value == nullptr) {
            if (required) {
                fault(table, "\"" + key + "\" is missing");
            }
            return nullptr;
        }
        if (value->kind != kind) {
            fault(*value, "\"" + key + "\" is not " + kindName(kind));
            return nullptr;
        }
        return value;
    }

    static std::string kindName(Kind kind) {
        switch (kind) {
            case Kind::Table: return "a table";
            case Kind::Array: return "an array";
            case Kind::Text: return "a text";
            case Kind::Integer: return "a whole number";
            case Kind::Boolean: return "true or false";
            case Kind::Other: break;
        }
        return "a value";
    }

    bool integer(const DataValue& table, const std::string& key, int64_t low, int64_t high,
                 int64_t& out, bool required = true) {
        const DataValue* value = member(table, key, Kind::Integer, required);
        if (value == nullptr) {
            return false;
        }
        if (value->integer < low || value->integer > high) {
            fault(*value, "\"" + key + "\" is " + std::to_string(value->integer) + ", outside " +
                              std::to_string(low) + " to " + std::to_string(high));
            return false;
        }
        out = value->integer;
        return true;
    }

    // A bit mask of the 14-bit word.
    bool bits(const DataValue& table, const std::string& key, uint16_t& out, bool required = true) {
        const DataValue* value = member(table, key, Kind::Integer, required);
        if (value == nullptr) {
            return false;
        }
        if (value->integer < 0 || value->integer > kWordBits) {
            fault(*value, "\"" + key + "\" " + hex(value->integer) + " is outside the word (" +
                              hex(kWordBits) + ")");
            return false;
        }
        out = static_cast<uint16_t>(value->integer);
        return true;
    }

    const char* text(const DataValue& table, const std::string& key, bool required = true) {
        const DataValue* value = member(table, key, Kind::Text, required);
        if (value == nullptr) {
            return nullptr;
        }
        if (value->text.empty()) {
            fault(*value, "\"" + key + "\" is empty");
            return nullptr;
        }
        return keep(value->text);
    }

    const char* keep(const std::string& text) { return stanza_.texts.emplace_back(text).c_str(); }

    const char* source(const DataValue& figure, const std::string& key) {
        const DataValue* value = figure.find("source");
        if (value == nullptr || value->kind != Kind::Text || value->text.empty()) {
            fault(figure, "\"" + key + "\" has no source");
            return keep("");
        }
        return keep(value->text);
    }

    // A wait; least: 1 for a cycle every chip has, 0 for one it may not.
    SourcedMs sourcedMs(const DataValue& table, const std::string& key, int64_t least,
                        bool required = true) {
        SourcedMs figure{0, keep("")};
        if (const DataValue* value = member(table, key, Kind::Table, required)) {
            int64_t ms = 0;
            integer(*value, "ms", least, 1000, ms);
            figure = SourcedMs{static_cast<uint16_t>(ms), source(*value, key)};
        }
        return figure;
    }

    SourcedRange sourcedRange(const DataValue& table, const std::string& key) {
        SourcedRange range{0, 0, keep("")};
        if (const DataValue* value = member(table, key, Kind::Table)) {
            int64_t low = 0;
            int64_t high = 0;
            integer(*value, "min_mv", 0, 20000, low);
            integer(*value, "max_mv", 0, 20000, high);
            if (high < low) {
                fault(*value, "\"" + key + "\" ends below its start");
            }
            range = SourcedRange{static_cast<uint16_t>(low), static_cast<uint16_t>(high),
                                 source(*value, key)};
        }
        return range;
    }

    // An erase: { source = "...", steps = [[command], [command, data], [command, "wait"]] }.
    EraseSequence erase(const DataValue& table, const std::string& key,
                        std::vector<EraseStep>& steps) {
        EraseSequence sequence{nullptr, 0, keep("")};
        const DataValue* value = member(table, key, Kind::Table);
        if (value == nullptr) {
            return sequence;
        }
        sequence.source = source(*value, key);
        const DataValue* list = member(*value, "steps", Kind::Array);
        if (list == nullptr) {
            return sequence;
        }
        if (list->items.empty() || list->items.size() > 255) {
            fault(*list, "\"" + key + "\" needs 1 to 255 steps");
        }
        for (const DataValue& item : list->items) {
            EraseStep step{0, kNoData, false};
            bool good = item.kind == Kind::Array && !item.items.empty() && item.items.size() <= 3 &&
                        item.items[0].kind == Kind::Integer && item.items[0].integer >= 0 &&
                        item.items[0].integer < 64;
            if (good) {
                step.command = static_cast<uint8_t>(item.items[0].integer);
                for (size_t i = 1; i < item.items.size(); ++i) {
                    const DataValue& part = item.items[i];
                    if (part.kind == Kind::Integer && part.integer >= 0 &&
                        part.integer <= kWordBits && step.data == kNoData && i == 1) {
                        step.data = static_cast<uint16_t>(part.integer);
                    } else if (part.kind == Kind::Text && part.text == "wait" && !step.waitAfter) {
                        step.waitAfter = true;
                    } else {
                        good = false;
                    }
                }
            }
            if (!good) {
                fault(item, "a step of \"" + key +
                                "\" is not [command 0-63], [command, data word] or [command, "
                                "\"wait\"]");
            }
            steps.push_back(step);
        }
        sequence.steps = steps.data();
        sequence.count = static_cast<uint8_t>(steps.size());
        return sequence;
    }

    template <typename E>
    bool choice(const DataValue& table, const std::string& key,
                std::initializer_list<std::pair<const char*, E>> options, E& out) {
        const DataValue* value = member(table, key, Kind::Text);
        if (value == nullptr) {
            return false;
        }
        std::string names;
        for (const auto& [name, option] : options) {
            if (value->text == name) {
                out = option;
                return true;
            }
            names += std::string(names.empty() ? "" : " or ") + "\"" + name + "\"";
        }
        fault(*value, "\"" + key + "\" is \"" + value->text + "\", not " + names);
        return false;
    }

    // The fields of one configuration word into store; false without good ones.
    bool fields(const DataValue& table, ConfigWordStore& store, uint16_t& held) {
        const DataValue* list = member(table, "fields", Kind::Array);
        if (list == nullptr) {
            return false;
        }
        store.values.reserve(list->items.size());
        held = 0;
        for (const DataValue& item : list->items) {
            if (item.kind != Kind::Table) {
                fault(item, "a field is not a table");
                continue;
            }
            ConfigField field{};
            field.name = text(item, "name");
            field.key = text(item, "key");
            field.meaning = text(item, "meaning");
            if (!bits(item, "mask", field.mask)) {
                continue;
            }
            if (field.mask == 0) {
                fault(item, "the field's mask is empty");
            }
            if ((held & field.mask) != 0) {
                fault(item,
                      "the field's bits " + hex(held & field.mask) + " overlap another field's");
            }
            held = static_cast<uint16_t>(held | field.mask);
            field.clickMask = field.mask;
            bits(item, "click", field.clickMask, false);
            if ((field.clickMask & ~field.mask) != 0 || field.clickMask == 0) {
                fault(item, "the field's click bits are not within its mask");
            }
            // Keys are the chip's, over all its words: config --set names one field.
            if (field.key != nullptr && !fieldKeys_.insert(field.key).second) {
                fault(item, std::string("a second field has the key \"") + field.key + "\"");
            }
            std::vector<FieldValue>& values = store.values.emplace_back();
            if (const DataValue* options = item.find("values")) {
                readValues(*options, field, values);
            } else if (bits(item, "on", field.onBits) && (field.onBits & ~field.mask) != 0) {
                fault(item, "the field's \"on\" bits are not within its mask");
            }
            field.values = values;
            store.fields.push_back(field);
        }
        if (store.fields.empty() || store.fields.size() > 255) {
            fault(*list, "the configuration word needs 1 to 255 fields");
            return false;
        }
        return true;
    }

    void readValues(const DataValue& options, const ConfigField& field,
                    std::vector<FieldValue>& values) {
        if (options.kind != Kind::Array || options.items.empty() || options.items.size() > 255) {
            fault(options, "a field's \"values\" is not a list of 1 to 255 [name, bits]");
            return;
        }
        for (const DataValue& option : options.items) {
            if (option.kind != Kind::Array || option.items.size() != 2 ||
                option.items[0].kind != Kind::Text || option.items[1].kind != Kind::Integer) {
                fault(option, "a field's value is not [name, bits]");
                continue;
            }
            const int64_t valueBits = option.items[1].integer;
            if (valueBits < 0 || (valueBits & ~int64_t{field.mask}) != 0) {
                fault(option, "the value " + option.items[0].text + " " + hex(valueBits) +
                                  " is outside its field's mask " + hex(field.mask));
                continue;
            }
            values.push_back({static_cast<uint16_t>(valueBits), keep(option.items[0].text)});
        }
    }

    // A control by its name: "cp" for a flag, "osc=XT" for a value of a choice.
    bool control(const DataValue& item, const ConfigWordStore& store, FieldControl& out) {
        if (item.kind != Kind::Text) {
            fault(item, "a control is not a text");
            return false;
        }
        const size_t equals = item.text.find('=');
        const std::string key = item.text.substr(0, equals);
        for (size_t f = 0; f < store.fields.size(); ++f) {
            const ConfigField& field = store.fields[f];
            if (field.key == nullptr || key != field.key) {
                continue;
            }
            if (!field.isChoice() && equals == std::string::npos) {
                out = {static_cast<uint8_t>(f), 0};
                return true;
            }
            for (size_t v = 0; equals != std::string::npos && v < field.values.size(); ++v) {
                if (item.text.substr(equals + 1) == field.values[v].name) {
                    out = {static_cast<uint8_t>(f), static_cast<uint8_t>(v)};
                    return true;
                }
            }
        }
        fault(item, "the control \"" + item.text + "\" names no field or value");
        return false;
    }

    void controls(const DataValue& table, ConfigWordStore& store, bool fieldsGood) {
        const DataValue* list = member(table, "controls", Kind::Array);
        const DataValue* sync = member(table, "sync", Kind::Array);
        // Without good fields the controls name nothing: the fields' fault says it.
        if (list == nullptr || sync == nullptr || !fieldsGood) {
            return;
        }
        if (list->items.empty() || list->items.size() > 255) {
            fault(*list, "\"controls\" needs 1 to 255 controls");
            return;
        }
        std::set<std::string> names;
        for (const DataValue& item : list->items) {
            FieldControl c{};
            if (control(item, store, c)) {
                if (!names.insert(item.text).second) {
                    fault(item, "the control \"" + item.text + "\" stands twice");
                }
                store.controls.push_back(c);
            }
        }
        std::set<std::string> synced;
        for (const DataValue& item : sync->items) {
            size_t place = 0;
            while (place < list->items.size() && list->items[place].text != item.text) {
                ++place;
            }
            if (item.kind != Kind::Text || place == list->items.size() ||
                !synced.insert(item.text).second) {
                fault(item, "\"sync\" names a control that is not in \"controls\", or twice");
                continue;
            }
            store.syncOrder.push_back(static_cast<uint8_t>(place));
        }
        if (synced.size() != names.size()) {
            fault(*sync, "\"sync\" does not set every control once");
        }
    }

    void memories(const DataValue& table) {
        int64_t words = 0;
        int64_t cells = 0;
        integer(table, "program_words", 1, kConfigMemory, words);
        integer(table, "data_cells", 1, 256, cells);
        DeviceEntry& row = stanza_.row;
        row.codeWords = static_cast<uint32_t>(words);
        row.dataBytes = static_cast<uint32_t>(cells);
        enum class Image { Classic, Packed } image = Image::Packed;
        if (!choice(table, "image", {{"classic", Image::Classic}, {"packed", Image::Packed}},
                    image)) {
            return;
        }
        const DataValue& at = *table.find(table.find("program_words") ? "program_words" : "image");
        if (image == Image::Classic) {
            row.layout = kClassicLayout;
            if (words > kClassicLayout.codeSlots || cells != kClassicLayout.dataCells) {
                fault(at, "the classic image holds up to 1024 program words and 64 data cells");
            }
        } else {
            row.layout = packedLayout(row.codeWords, row.dataBytes);
            if (row.layout.imageBytes > MemoryImage::size()) {
                fault(at, "the memories do not fit the image (" +
                              std::to_string(row.layout.imageBytes) + " bytes, " +
                              std::to_string(MemoryImage::size()) + " at most)");
            }
        }
        configMemory(table, image == Image::Classic);
    }

    // config_memory = { base = 0x8000, cells = 0xF000, device_id = 0x8006 }:
    // where the chip's configuration memory starts, where listings and HEX
    // files put data cell 0 and where its device ID is (0x2000, 0x2100 and
    // 0x2006 when not given).
    void configMemory(const DataValue& table, bool classic) {
        const DataValue* given = member(table, "config_memory", Kind::Table, false);
        if (given == nullptr) {
            return;
        }
        if (classic) {
            fault(*given, "the classic image has its configuration memory at 0x2000");
            return;
        }
        ImageLayout& layout = stanza_.row.layout;
        int64_t base = kConfigMemory;
        if (integer(*given, "base", kConfigMemory, 0xFF00, base, false) &&
            (base % kConfigWords != 0 || base < stanza_.row.codeWords)) {
            fault(*given,
                  "\"base\" " + hex(base) + " is not a multiple of 0x80 above the program words");
            base = kConfigMemory;
        }
        layout.configBase = static_cast<uint32_t>(base);
        int64_t cells = base + 0x100;
        if (integer(*given, "cells", 0, 0xFFFF, cells, false) &&
            (cells < base + kConfigWords || cells + stanza_.row.dataBytes > 0x10000)) {
            fault(*given, "\"cells\" " + hex(cells) +
                              " is not past the configuration memory, within 0xFFFF");
        }
        layout.cellBase = static_cast<uint32_t>(cells);
        int64_t id = base + 6;
        if (integer(*given, "device_id", 0, 0xFFFF, id, false) && !layout.holdsConfig(id)) {
            fault(*given, "\"device_id\" " + hex(id) + " is outside the configuration memory");
        }
        layout.deviceIdAddress = static_cast<uint32_t>(id);
    }

    // One configuration word: { address, implemented } and its fields,
    // controls and sync, from table (the stanza itself for the first word
    // in the one-word form).
    void configWord(const DataValue& at, const DataValue& word, const DataValue& table,
                    const ChipFamily* family) {
        const ImageLayout& layout = stanza_.row.layout;
        ChipConfigWord entry{};
        int64_t address = 0;
        if (integer(word, "address", 0, 0xFFFF, address)) {
            const bool first = stanza_.configWords.empty();
            if (!layout.holdsConfig(static_cast<uint32_t>(address))) {
                fault(word, "the configuration word " + hex(address) +
                                " is outside the configuration memory " + hex(layout.configBase) +
                                "-" + hex(layout.configEnd() - 1));
            } else if (first && family != nullptr &&
                       address - layout.configBase !=
                           (family->configWordAddress & (kConfigWords - 1))) {
                // A family's first word lies at the same place from any base
                // (0x2007, 0x8007).
                fault(
                    word,
                    std::string("the family ") + family->name + " has its configuration word at " +
                        hex(layout.configBase + (family->configWordAddress & (kConfigWords - 1))));
            } else if (!first && address <= stanza_.configWords.back().address) {
                fault(word, "the configuration words are not in rising address order");
            }
        }
        entry.address = static_cast<uint32_t>(address);
        bits(word, "implemented", entry.implemented);
        ConfigWordStore& store = stanza_.wordStores.emplace_back();
        uint16_t held = 0;
        const bool good = fields(table, store, held);
        controls(table, store, good);
        if (good && (held & ~entry.implemented) != 0) {
            fault(at, "the configuration fields hold bits " + hex(held & ~entry.implemented) +
                          " that \"implemented\" leaves out");
        }
        entry.fields = ConfigWordFields{store.fields, store.controls, store.syncOrder};
        wordFieldBits_.push_back(held);
        if (stanza_.configWords.empty()) {
            stanza_.row.caps.configImplemented = entry.implemented;
            fieldBits_ = held;
            fieldsRead_ = good;
        }
        stanza_.configWords.push_back(entry);
    }

    // The configuration words: config_word with fields, controls and sync
    // for a chip of one word, or config_words, a list of every word with
    // its own.
    void configWords(const DataValue& table, const ChipFamily* family) {
        const DataValue* list = table.find("config_words");
        if (list == nullptr) {
            if (const DataValue* word = member(table, "config_word", Kind::Table)) {
                configWord(*word, *word, table, family);
            } else {
                uint16_t held = 0;
                ConfigWordStore unused;
                fields(table, unused, held);
            }
            return;
        }
        for (const char* key : {"config_word", "fields", "controls", "sync"}) {
            if (const DataValue* other = table.find(key)) {
                fault(*other, std::string("\"") + key +
                                  "\" stands beside \"config_words\", which gives every word");
            }
        }
        if (list->kind != Kind::Array || list->items.empty() ||
            list->items.size() > kMostConfigWords) {
            fault(*list, "\"config_words\" is not a list of 1 to " +
                             std::to_string(kMostConfigWords) + " tables");
            return;
        }
        for (const DataValue& word : list->items) {
            if (word.kind != Kind::Table) {
                fault(word, "a configuration word is not a table");
                continue;
            }
            for (const auto& [key, value] : word.members) {
                if (key != "address" && key != "implemented" && key != "fields" &&
                    key != "controls" && key != "sync") {
                    fault(value, "unknown key \"" + key + "\" in a configuration word");
                }
            }
            configWord(word, word, word, family);
        }
    }

    void capabilities(const DataValue& table) {
        ChipCapabilities& caps = stanza_.row.caps;
        if (const DataValue* protection = member(table, "protection", Kind::Table)) {
            bits(*protection, "code", caps.codeProtection);
            bits(*protection, "data", caps.dataProtection);
            if (fieldsRead_ && ((caps.codeProtection | caps.dataProtection) & ~fieldBits_) != 0) {
                fault(*protection, "protection bits lie outside the configuration fields");
            }
        }
        caps.lowVoltagePin =
            table.find("low_voltage_pin") ? text(table, "low_voltage_pin") : nullptr;
        programmingVoltages(table);
        ChipFacts& facts = stanza_.facts;
        if (const DataValue* id = member(table, "device_id", Kind::Table)) {
            bits(*id, "id", facts.deviceId);
            bits(*id, "mask", facts.deviceIdMask);
            facts.deviceIdSource = source(*id, "device_id");
            if ((facts.deviceId & ~facts.deviceIdMask) != 0) {
                fault(*id, "the device ID has bits outside its mask");
            }
        }
        caps.deviceId = facts.deviceId;
        caps.deviceIdMask = facts.deviceIdMask;
        calibration(table);
    }

    // vpp_level = { mv = 13000, source = "..." }: what MCLR is raised to
    // (13 V when not given); package = { pins = 8, source = "..." }: the
    // DIP's pins (18 when not given); low_voltage = { socket_pin = 10, bit = 0x0080,
    // source = "..." }: the PGM pin's place in the socket and the
    // configuration bit that keeps low-voltage programming on.
    void programmingVoltages(const DataValue& table) {
        ChipCapabilities& caps = stanza_.row.caps;
        caps.vppMv = 13000;
        if (const DataValue* level = member(table, "vpp_level", Kind::Table, false)) {
            int64_t mv = 0;
            if (integer(*level, "mv", 1000, 20000, mv)) {
                caps.vppMv = static_cast<uint16_t>(mv);
            }
            source(*level, "vpp_level");
        }
        caps.packagePins = 18;
        if (const DataValue* package = member(table, "package", Kind::Table, false)) {
            int64_t pins = 0;
            if (integer(*package, "pins", 6, 64, pins)) {
                caps.packagePins = static_cast<uint8_t>(pins);
            }
            source(*package, "package");
        }
        caps.pgmSocketPin = 0;
        caps.lowVoltageBit = 0;
        const DataValue* lvp = member(table, "low_voltage", Kind::Table, false);
        if (lvp == nullptr) {
            return;
        }
        int64_t pin = 0;
        if (integer(*lvp, "socket_pin", 1, 18, pin)) {
            caps.pgmSocketPin = static_cast<uint8_t>(pin);
        }
        // The word that holds it: the first unless named (0x8008 on the
        // enhanced mid-range).
        size_t index = 0;
        int64_t address = 0;
        caps.lowVoltageWord = 0;
        if (integer(*lvp, "word", 0, 0xFFFF, address, false)) {
            while (index < stanza_.configWords.size() &&
                   stanza_.configWords[index].address != address) {
                ++index;
            }
            if (index == stanza_.configWords.size()) {
                fault(*lvp, "\"word\" " + hex(address) + " is none of the configuration words");
                index = 0;
            } else {
                caps.lowVoltageWord = static_cast<uint32_t>(address);
            }
        }
        const bool held = index < wordFieldBits_.size();
        if (bits(*lvp, "bit", caps.lowVoltageBit) && fieldsRead_ && held &&
            (caps.lowVoltageBit & ~wordFieldBits_[index]) != 0) {
            fault(*lvp, "the low-voltage bit lies outside the configuration fields");
        }
        source(*lvp, "low_voltage");
        if (caps.lowVoltagePin == nullptr) {
            fault(*lvp, "\"low_voltage\" without \"low_voltage_pin\"");
        }
    }

    // calibration = { osccal = true, config_bits = 0x3000, word = 0x2008,
    // word_erased = false, source = "..." }; emulated_calibration gives the
    // emulated chip's factory values of the same names.
    void calibration(const DataValue& table) {
        ChipCalibration& cal = stanza_.row.calibration;
        const DataValue* given = member(table, "calibration", Kind::Table, false);
        if (given == nullptr) {
            if (table.find("emulated_calibration") != nullptr) {
                fault(*table.find("emulated_calibration"),
                      "\"emulated_calibration\" without \"calibration\"");
            }
            return;
        }
        cal.source = source(*given, "calibration");
        if (const DataValue* osccal = member(*given, "osccal", Kind::Boolean, false)) {
            cal.osccalLastWord = osccal->boolean;
        }
        bits(*given, "config_bits", cal.configBits, false);
        int64_t word = 0;
        const uint32_t base = stanza_.row.layout.configBase;
        if (integer(*given, "word", base + 8, base + 0x0F, word, false)) {
            cal.wordAddress = static_cast<uint32_t>(word);
        }
        int64_t count = 1;
        if (integer(*given, "words", 1, 2, count, false) && cal.wordAddress == 0) {
            fault(*given, "\"words\" without \"word\"");
        }
        if (cal.wordAddress + count - 1 > base + 0x0F) {
            fault(*given, "the calibration words run past " + hex(base + 0x0F));
        }
        cal.wordCount = static_cast<uint8_t>(cal.wordAddress != 0 ? count : 0);
        if (const DataValue* erased = member(*given, "word_erased", Kind::Boolean, false)) {
            cal.wordErased = erased->boolean;
        }
        if (fieldsRead_ && (cal.configBits & fieldBits_) != 0) {
            fault(*given, "\"config_bits\" overlap the configuration fields");
        }
        if (!cal.any()) {
            fault(*given, "\"calibration\" names no OSCCAL, config_bits or word");
        }
        const DataValue* factory = member(table, "emulated_calibration", Kind::Table, false);
        if (factory == nullptr) {
            return;
        }
        if (cal.osccalLastWord && bits(*factory, "osccal", cal.emulatedOsccal) &&
            (cal.emulatedOsccal & kRetlwMask) != kRetlw) {
            fault(*factory, "\"osccal\" is not a RETLW (0x34NN)");
        }
        if (cal.configBits != 0 && bits(*factory, "config_bits", cal.emulatedConfigBits) &&
            (cal.emulatedConfigBits & ~cal.configBits) != 0) {
            fault(*factory, "\"config_bits\" lie outside the calibration's config_bits");
        }
        if (cal.wordAddress != 0) {
            bits(*factory, "word", cal.emulatedWord);
        }
    }

    void algorithm(const DataValue& table, const ChipFamily* family) {
        ChipAlgorithm& a = stanza_.row.algorithm;
        a.erase = family != nullptr ? family->erase : EraseKind::ProtectionErase;
        choice(table, "config_stage",
               {{"sixteen-words", ConfigStage::SixteenWords},
                {"ids-and-config-word", ConfigStage::IdsAndConfigWord}},
               a.configStage);
        choice(table, "entry",
               {{"vdd-first", EntryOrder::VddFirst}, {"vpp-first", EntryOrder::VppFirst}}, a.entry);
        if (const DataValue* waits = member(table, "write_waits", Kind::Table)) {
            int64_t word = 0, cell = 0, config = 0, erase = 0;
            integer(*waits, "word", 1, 1000, word);
            integer(*waits, "cell", 1, 1000, cell);
            integer(*waits, "config", 1, 1000, config);
            integer(*waits, "erase", 1, 1000, erase);
            a.wordWaitMs = static_cast<uint32_t>(word);
            a.cellWaitMs = static_cast<uint32_t>(cell);
            a.configWaitMs = static_cast<uint32_t>(config);
            a.eraseWaitMs = static_cast<uint32_t>(erase);
        }
    }

    void programmingFacts(const DataValue& table) {
        ChipFacts& f = stanza_.facts;
        f.wordCycle = sourcedMs(table, "word_cycle", 1);
        f.cellCycle = sourcedMs(table, "cell_cycle", 1);
        f.programOnly = sourcedMs(table, "program_only", 0);
        f.eraseCycle = sourcedMs(table, "erase_cycle", 1);
        f.typicalCycle = sourcedMs(table, "typical_cycle", 0, false);
        f.chipErase = erase(table, "chip_erase", stanza_.chipErase);
        f.programErase = erase(table, "program_erase", stanza_.programErase);
        f.dataErase = erase(table, "data_erase", stanza_.dataErase);
        if (const DataValue* blocked =
                member(table, "data_erase_blocked_when_protected", Kind::Table)) {
            if (const DataValue* value = member(*blocked, "value", Kind::Boolean)) {
                f.dataEraseBlockedWhenProtected = value->boolean;
            }
            f.dataEraseSource = source(*blocked, "data_erase_blocked_when_protected");
        }
        f.vpp = sourcedRange(table, "vpp");
        f.vdd = sourcedRange(table, "vdd");
        if (const DataValue* erase = member(table, "vdd_erase", Kind::Table)) {
            int64_t mv = 0;
            integer(*erase, "min_mv", 0, 20000, mv);
            f.vddEraseMinMv = static_cast<uint16_t>(mv);
            f.vddEraseSource = source(*erase, "vdd_erase");
        }
        ProgrammingCycle& cycle = stanza_.row.cycle;
        cycle.cycleMs = f.wordCycle.ms;
        cycle.eraseMs = f.eraseCycle.ms;
        if (const DataValue* first = member(table, "erases_first", Kind::Boolean)) {
            cycle.erasesFirst = first->boolean;
        }
    }

    // rows = { words = 8, erase_words = 0, source = "..." }, and its cycles:
    // row_write, row_cell and (with erase_words) row_erase, each { begin = 8,
    // ms = 10, source = "..." } or, timed by the programmer, { begin = 24,
    // end = 23, ms = 2, min_ms = 1, max_ms = 0, source = "..." }.
    void rowFacts(const DataValue& table) {
        const DataValue* given = member(table, "rows", Kind::Table, false);
        if (given == nullptr) {
            for (const char* key : {"row_write", "row_cell", "row_erase", "row_rewrite"}) {
                if (const DataValue* stray = table.find(key)) {
                    fault(*stray, std::string("\"") + key + "\" without \"rows\"");
                }
            }
            return;
        }
        RowFacts& rows = stanza_.row.rows;
        int64_t words = 0;
        if (integer(*given, "words", 1, 64, words) && (words & (words - 1)) != 0) {
            fault(*given, "\"words\" is not a power of two");
        }
        rows.words = static_cast<uint16_t>(words);
        int64_t eraseWords = 0;
        if (integer(*given, "erase_words", 0, 1024, eraseWords, false) && eraseWords != 0 &&
            (eraseWords % (words == 0 ? 1 : words) != 0 || (eraseWords & (eraseWords - 1)) != 0)) {
            fault(*given, "\"erase_words\" is not a power of two of whole rows");
        }
        rows.eraseWords = static_cast<uint16_t>(eraseWords);
        int64_t bulkMin = 0;
        integer(*given, "bulk_min_ms", 0, 1000, bulkMin, false);
        rows.bulkMinMs = static_cast<uint16_t>(bulkMin);
        if (const DataValue* singly = member(*given, "config_words_singly", Kind::Boolean, false)) {
            rows.configWordsSingly = singly->boolean;
        }
        if (const DataValue* self = member(*given, "bulk_self_timed", Kind::Boolean, false)) {
            rows.bulkSelfTimed = self->boolean;
        }
        rows.source = source(*given, "rows");
        rows.write = rowCycle(table, "row_write", true);
        rows.cell = rowCycle(table, "row_cell", true);
        rows.rewrite = rowCycle(table, "row_rewrite", false);
        rows.rewrite.erases = true;
        rows.erase = rowCycle(table, "row_erase", eraseWords != 0);
        if (eraseWords == 0 && table.find("row_erase") != nullptr) {
            fault(*table.find("row_erase"), "\"row_erase\" without \"erase_words\"");
        }
        if (!rows.rewrite.any() && eraseWords == 0) {
            fault(*given, "\"rows\" needs \"row_rewrite\" or \"erase_words\" and \"row_erase\"");
        }
        if (rows.rewrite.external()) {
            fault(*table.find("row_rewrite"), "\"row_rewrite\" is a cycle the chip times");
        }
    }

    RowCycle rowCycle(const DataValue& table, const std::string& key, bool required) {
        RowCycle cycle;
        const DataValue* value = member(table, key, Kind::Table, required);
        if (value == nullptr) {
            return cycle;
        }
        int64_t begin = 0, end = 0, ms = 0, least = 0, most = 0;
        integer(*value, "begin", 1, 63, begin);
        integer(*value, "end", 1, 63, end, false);
        integer(*value, "ms", 1, 1000, ms);
        integer(*value, "min_ms", 0, 1000, least, false);
        integer(*value, "max_ms", 0, 1000, most, false);
        if (end == 0 && (least != 0 || most != 0)) {
            fault(*value, "\"" + key + "\" gives the limits of a cycle the chip times itself");
        }
        if (ms < least || (most != 0 && ms > most)) {
            fault(*value, "\"" + key + "\" waits outside its own limits");
        }
        cycle.begin = static_cast<uint8_t>(begin);
        cycle.end = static_cast<uint8_t>(end);
        cycle.waitMs = static_cast<uint16_t>(ms);
        cycle.minMs = static_cast<uint16_t>(least);
        cycle.maxMs = static_cast<uint16_t>(most);
        if (const DataValue* erases = member(*value, "erases", Kind::Boolean, false)) {
            cycle.erases = erases->boolean;
        }
        cycle.source = source(*value, key);
        return cycle;
    }

    // enhanced = { row_words, latch_words, row_documented, row_source,
    // program_us, config_us, cell_us, bulk_erase_us, row_erase_us,
    // cycles_source, program_words_source, data_cells_source, fields_source,
    // emulated_calibration = [word, word], emulated_revision }: the figures
    // of the enhanced family's algorithm that the other keys do not hold.
    void enhancedFacts(const DataValue& table, const ChipFamily* family) {
        const bool wanted = family != nullptr && family->enhanced;
        const DataValue* given = member(table, "enhanced", Kind::Table, wanted);
        if (given == nullptr) {
            return;
        }
        if (!wanted) {
            fault(*given, "\"enhanced\" belongs to the family Enhanced");
            return;
        }
        EnhancedChip& e = stanza_.enhanced;
        const DeviceEntry& row = stanza_.row;
        const ChipFacts& facts = stanza_.facts;
        e.name = stanza_.facts.chip;
        e.programWords = {row.codeWords, text(*given, "program_words_source")};
        e.dataCells = {row.dataBytes, text(*given, "data_cells_source")};
        e.deviceId = {facts.deviceId, facts.deviceIdSource};
        int64_t rowWords = 0, latches = 0;
        const char* rowSource = text(*given, "row_source");
        if (integer(*given, "row_words", 1, 64, rowWords) &&
            integer(*given, "latch_words", 1, 64, latches) &&
            (rowWords % latches != 0 || (rowWords & (rowWords - 1)) != 0 ||
             (latches & (latches - 1)) != 0)) {
            fault(*given, "\"row_words\" is not a power of two of whole \"latch_words\"");
        }
        e.rowWords = {static_cast<uint32_t>(rowWords), rowSource};
        e.latchWords = {static_cast<uint32_t>(latches), rowSource};
        if (const DataValue* documented = member(*given, "row_documented", Kind::Boolean)) {
            e.rowSizeDocumented = documented->boolean;
        }
        if (stanza_.configWords.size() != 2) {
            fault(*given, "the family Enhanced has two configuration words");
        }
        const char* fieldsSource = text(*given, "fields_source");
        e.config1Mask = {stanza_.configWords.empty() ? 0u : stanza_.configWords[0].implemented,
                         fieldsSource};
        e.config2Mask = {stanza_.configWords.size() < 2 ? 0u : stanza_.configWords[1].implemented,
                         fieldsSource};
        e.fields = {0, fieldsSource};
        const char* cycles = text(*given, "cycles_source");
        const auto us = [&](const char* key) {
            int64_t value = 0;
            integer(*given, key, 1, 1000000, value);
            return SourcedUs{static_cast<uint32_t>(value), cycles};
        };
        e.programCycle = us("program_us");
        e.configCycle = us("config_us");
        e.cellCycle = us("cell_us");
        e.bulkErase = us("bulk_erase_us");
        e.rowErase = us("row_erase_us");
        e.vdd = facts.vdd;
        e.vddBulk = {facts.vddEraseMinMv, facts.vdd.maxMv, facts.vddEraseSource};
        e.vihh = facts.vpp;
        e.errata = nullptr;
        if (const DataValue* calibration = member(*given, "emulated_calibration", Kind::Array)) {
            const bool good =
                calibration->items.size() == 2 && calibration->items[0].kind == Kind::Integer &&
                calibration->items[1].kind == Kind::Integer && calibration->items[0].integer >= 0 &&
                calibration->items[0].integer <= kWordBits && calibration->items[1].integer >= 0 &&
                calibration->items[1].integer <= kWordBits;
            if (!good) {
                fault(*calibration, "\"emulated_calibration\" is not two words");
            } else {
                e.emulatedCalibration1 = static_cast<uint16_t>(calibration->items[0].integer);
                e.emulatedCalibration2 = static_cast<uint16_t>(calibration->items[1].integer);
            }
        }
        int64_t revision = 0;
        integer(*given, "emulated_revision", 0, 0x1F, revision);
        e.emulatedRevision = static_cast<uint8_t>(revision);
        stanza_.row.enhanced = &stanza_.enhanced;
    }

    void names(const DataValue& table) {
        const char* name = text(table, "name");
        if (name == nullptr) {
            return;
        }
        const std::string part = name;
        bool good = part.size() > 3 && part.size() <= kLongestPartName &&
                    part.rfind("PIC", 0) == 0 && part[3] != '-';
        for (const char c : part) {
            good = good && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '-');
        }
        if (!good) {
            fault(*table.find("name"), "the name \"" + part + "\" is not PIC and up to " +
                                           std::to_string(kLongestPartName - 3) +
                                           " capitals, digits or dashes");
            return;
        }
        stanza_.partName = part;
        std::snprintf(stanza_.row.name, sizeof stanza_.row.name, "PIC %s", part.c_str() + 3);
        stanza_.row.shortName = keep(part.substr(3));
        stanza_.facts.chip = keep(part);
        if (const DataValue* aliases = member(table, "aliases", Kind::Array, false)) {
            for (const DataValue& alias : aliases->items) {
                if (alias.kind != Kind::Text || alias.text.empty()) {
                    fault(alias, "an alias is not a name");
                    continue;
                }
                stanza_.aliases.push_back(keep(alias.text));
            }
            stanza_.row.aliases = stanza_.aliases;
        }
    }

    void read(const DataValue& table) {
        for (const auto& [key, value] : table.members) {
            if (knownKeys().count(key) == 0) {
                fault(value, "unknown key \"" + key + "\"");
            }
        }
        names(table);
        const ChipFamily* family = nullptr;
        if (const char* name = text(table, "family")) {
            family = findChipFamily(name);
            if (family == nullptr) {
                fault(*table.find("family"),
                      std::string("unknown family \"") + name + "\" (" + chipFamilyNames() + ")");
            }
        }
        if (const DataValue* flash = member(table, "flash", Kind::Boolean)) {
            stanza_.row.flash = flash->boolean ? 1 : 0;
        }
        memories(table);
        configWords(table, family);
        capabilities(table);
        algorithm(table, family);
        programmingFacts(table);
        rowFacts(table);
        enhancedFacts(table, family);
        if (!stanza_.configWords.empty()) {
            stanza_.row.config = stanza_.configWords.front().fields;
        }
        stanza_.row.configWords = stanza_.configWords;
        stanza_.row.family = family;
        stanza_.row.facts = &stanza_.facts;
    }

private:
    ChipStanza& stanza_;
    std::vector<StanzaFault>& faults_;
    uint16_t fieldBits_ = 0;  // the first configuration word's fields' bits
    bool fieldsRead_ = false;
    std::set<std::string> fieldKeys_;
    std::vector<uint16_t> wordFieldBits_;  // each configuration word's fields' bits
};

}  // namespace

bool readChipStanza(const DataValue& table, ChipStanza& stanza, std::vector<StanzaFault>& faults) {
    const size_t before = faults.size();
    stanza.table = table;
    Reader(stanza, faults).read(table);
    return faults.size() == before;
}

}  // namespace burnet
