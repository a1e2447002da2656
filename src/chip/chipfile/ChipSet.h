// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chips read from chip files (TOML, one [[chip]] table each; the
// shipped midrange.toml tells the form): their device-list rows, built over
// storage the set owns, and the faults of the files that could not be used.
// A file with a fault gives no chips at all; the others are kept.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "chip/DeviceTable.h"
#include "datafile/DataTree.h"

namespace burnet {

struct ChipFileFault {
    std::string file;
    int line;  // 0: the file as a whole
    std::string what;

    std::string text() const;  // "FILE:LINE: what"
};

// Where a chip of the set comes from.
struct ChipOrigin {
    std::string file;
    bool user;       // from the user's own folder
    bool overrides;  // replaces a chip of the same name read before it
};

class ChipSet {
public:
    ChipSet();
    ~ChipSet();
    ChipSet(const ChipSet&) = delete;
    ChipSet& operator=(const ChipSet&) = delete;

    // Reads a file's chips (user: from the user's folder, whose chips may
    // replace the shipped ones by name). False when the file has a fault:
    // its faults are added and none of its chips.
    bool addFile(const std::string& path, bool user);
    // The same for text already read; path names it in the faults.
    bool addText(const std::string& text, const std::string& path, bool user);
    // Every *.toml file of a folder, by name; a missing folder has none.
    void addFolder(const std::string& folder, bool user);

    // The rows in device-list order: the first file's chips in their order,
    // then each new name after them; a replaced chip keeps its place.
    const DeviceTable& rows() const { return rows_; }
    const std::vector<ChipOrigin>& origins() const { return origins_; }
    const std::vector<ChipFileFault>& faults() const { return faults_; }

    struct Stored;

private:
    void addFault(const std::string& file, int line, const std::string& what);

    std::deque<std::unique_ptr<Stored>> stored_;
    std::vector<const Stored*> current_;  // by row
    DeviceTable rows_;
    std::vector<ChipOrigin> origins_;
    std::vector<ChipFileFault> faults_;
};

}  // namespace burnet
