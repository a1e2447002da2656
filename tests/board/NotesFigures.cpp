// SPDX-License-Identifier: GPL-3.0-or-later
#include "board/NotesFigures.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace burnet::board {

namespace {

const std::string kNotes = std::string(BURNET_BOARD_DIR) + "/../programmer-board.md";

}  // namespace

std::string notesBlockDiffers(const std::string& name, const std::string& text) {
    std::string notes;
    {
        std::ifstream in(kNotes);
        std::stringstream s;
        s << in.rdbuf();
        notes = s.str();
    }
    const std::string open = "<!-- measured: " + name + " -->\n";
    const size_t start = notes.find(open);
    const size_t end = start == std::string::npos ? start : notes.find("<!-- end -->", start);
    if (end == std::string::npos) {
        return "the notes have no block \"" + open + "\"";
    }
    const size_t from = start + open.size();
    const std::string block = notes.substr(from, end - from);
    if (block == text) {
        return "";
    }
    const char* update = std::getenv("BURNET_UPDATE_NOTES");
    if (update && std::string(update) == "1") {
        std::ofstream(kNotes) << notes.substr(0, from) + text + notes.substr(end);
        return "";
    }
    return "the notes say\n" + block + "the circuit measures\n" + text;
}

}  // namespace burnet::board
