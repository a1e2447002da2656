// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/AccessCheck.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace burnet::cli {

namespace {

namespace fs = std::filesystem;

GroupMembership membershipOf(const char* name) {
    const group* g = getgrnam(name);
    if (g == nullptr) {
        return GroupMembership::NoSuchGroup;
    }
    const gid_t gid = g->gr_gid;
    std::vector<std::string> members;
    for (char** m = g->gr_mem; m && *m; ++m) {
        members.emplace_back(*m);
    }
    std::vector<gid_t> groups(static_cast<size_t>(std::max(getgroups(0, nullptr), 0)));
    const int count = getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<size_t>(std::max(count, 0)));
    if (getegid() == gid || std::find(groups.begin(), groups.end(), gid) != groups.end()) {
        return GroupMembership::Member;
    }
    const passwd* pw = getpwuid(getuid());
    if (pw != nullptr && (pw->pw_gid == gid || std::find(members.begin(), members.end(),
                                                         pw->pw_name) != members.end())) {
        return GroupMembership::AfterNextLogin;
    }
    return GroupMembership::NotMember;
}

std::string groupLine(const AccessFacts& f, const char* group, const char* what,
                      GroupMembership membership) {
    std::string line = std::string("  group ") + group + " (" + what + "): ";
    if (f.root) {
        return line + "not needed as root\n";
    }
    switch (membership) {
        case GroupMembership::Member: return line + "a member\n";
        case GroupMembership::AfterNextLogin:
            return line + "a member from the next login on: log out and in again\n";
        case GroupMembership::NotMember:
            return line + "not a member: sudo adduser " + f.user + " " + group +
                   ", then log out and in again\n";
        case GroupMembership::NoSuchGroup: return line + "this system has no such group\n";
    }
    return line + "\n";
}

}  // namespace

bool ppdevLoaded(const PortEnvironment& env) {
    std::ifstream modules(fs::path(env.procRoot) / "modules");
    std::string line;
    while (std::getline(modules, line)) {
        if (line.rfind("ppdev ", 0) == 0) {
            return true;
        }
    }
    std::error_code error;
    for (fs::directory_iterator it(env.devRoot, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.size() > 7 && name.rfind("parport", 0) == 0 &&
            std::all_of(name.begin() + 7, name.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            return true;
        }
    }
    return false;
}

AccessFacts accessFactsOfThisProcess(const PortEnvironment& env) {
    AccessFacts f;
    const passwd* pw = getpwuid(getuid());
    f.user = pw != nullptr ? pw->pw_name : std::to_string(getuid());
    f.root = geteuid() == 0;
    f.ppdevLoaded = ppdevLoaded(env);
    f.lp = membershipOf("lp");
    f.dialout = membershipOf("dialout");
    return f;
}

std::string accessReport(const AccessFacts& f) {
    std::string out = "Access for " + f.user + ":\n";
    out += "  ppdev (the printer-port driver): ";
    out += f.ppdevLoaded ? "loaded\n"
                         : "not loaded: sudo modprobe ppdev (and, for every boot, echo ppdev | "
                           "sudo tee /etc/modules-load.d/ppdev.conf)\n";
    out += groupLine(f, "lp", "printer ports", f.lp);
    out += groupLine(f, "dialout", "serial adapters", f.dialout);
    return out;
}

}  // namespace burnet::cli
