// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a program's --help and its man page say about it, taken apart so that
// the two can be compared: the option names, the commands with their
// arguments, and the exit codes with their meanings.

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace burnet::install::test {

struct DocFacts {
    std::set<std::string> options;                 // "--port", "-y", ...
    std::map<std::string, std::string> commands;   // "dump" -> "dump [FILE]"
    std::map<std::string, std::string> exitCodes;  // "1" -> "the operation failed"
};

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        result.push_back(line);
    }
    return result;
}

inline std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

// The option names in a heading such as "-h,--help" or "--port PORT".
inline void addOptionNames(const std::string& heading, std::set<std::string>& options) {
    static const std::regex name(R"((^|[\s,])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
    for (std::sregex_iterator it(heading.begin(), heading.end(), name), end; it != end; ++it) {
        options.insert((*it)[2]);
    }
}

// "Exit status: 0 done, 1 the operation failed, 2 the command line is wrong."
inline void addExitCodes(const std::string& text, std::map<std::string, std::string>& codes) {
    const size_t at = text.find("Exit status: ");
    if (at == std::string::npos) {
        return;
    }
    std::string list = text.substr(at + 13);
    list = list.substr(0, list.find('\n'));
    if (!list.empty() && list.back() == '.') {
        list.pop_back();
    }
    static const std::regex entry(R"((\d+) ([^,]+))");
    for (std::sregex_iterator it(list.begin(), list.end(), entry), end; it != end; ++it) {
        codes[(*it)[1]] = trim((*it)[2]);
    }
}

// A help text: option lines begin with two spaces and a dash; commands are
// listed under "Subcommands:"; a command's own help begins its usage line
// with "Usage: PROGRAM COMMAND".
inline void addHelpText(const std::string& text, DocFacts& facts) {
    bool inCommands = false;
    for (const std::string& line : lines(text)) {
        static const std::regex option(R"(^ {2}(-\S+(?: [^\s]+)?))");
        std::smatch m;
        if (line.rfind("Subcommands:", 0) == 0) {
            inCommands = true;
            continue;
        }
        if (trim(line).empty()) {
            inCommands = false;
            continue;
        }
        if (inCommands && line.rfind("  ", 0) == 0) {
            std::istringstream words(line);
            std::string command;
            words >> command;
            facts.commands.emplace(command, command);
        } else if (std::regex_search(line, m, option)) {
            addOptionNames(m[1], facts.options);
        }
    }
    addExitCodes(text, facts.exitCodes);
}

// "Usage: burnet-cli dump [OPTIONS] [FILE]" gives "dump [FILE]".
inline std::string commandUsage(const std::string& help) {
    static const std::regex usage(R"(Usage: \S+ (.*))");
    std::smatch m;
    const std::string first = help.substr(help.find("Usage: "));
    if (!std::regex_search(first, m, usage)) {
        return {};
    }
    std::string text = m[1];
    text = text.substr(0, text.find('\n'));
    for (size_t at; (at = text.find("[OPTIONS] ")) != std::string::npos;) {
        text.erase(at, 10);
    }
    for (size_t at; (at = text.find(" [OPTIONS]")) != std::string::npos;) {
        text.erase(at, 10);
    }
    return trim(text);
}

// Roff text as it reads: font changes dropped, "\-" a dash.
inline std::string plainRoff(std::string text) {
    static const std::regex font(R"(\\f[BIRP])");
    text = std::regex_replace(text, font, "");
    for (size_t at; (at = text.find("\\-")) != std::string::npos;) {
        text.replace(at, 2, "-");
    }
    if (text.rfind(".B ", 0) == 0 || text.rfind(".I ", 0) == 0) {
        text = text.substr(3);
    }
    return trim(text);
}

// A man page source: the headings of the tagged paragraphs (.TP) under
// OPTIONS, COMMANDS and EXIT STATUS, and for an exit code the text after it.
inline DocFacts manPageFacts(const std::string& roff) {
    DocFacts facts;
    std::string section;
    const std::vector<std::string> all = lines(roff);
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string& line = all[i];
        if (line.rfind(".SH ", 0) == 0) {
            section = line.substr(4);
            section.erase(std::remove(section.begin(), section.end(), '"'), section.end());
            continue;
        }
        if (line != ".TP" || i + 1 >= all.size()) {
            continue;
        }
        const std::string heading = plainRoff(all[i + 1]);
        if (section == "OPTIONS") {
            addOptionNames(heading, facts.options);
        } else if (section == "COMMANDS") {
            facts.commands.emplace(heading.substr(0, heading.find(' ')), heading);
        } else if (section == "EXIT STATUS" && i + 2 < all.size()) {
            facts.exitCodes[heading] = plainRoff(all[i + 2]);
        }
    }
    return facts;
}

}  // namespace burnet::install::test
