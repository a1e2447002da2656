// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ResolvedPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace burnet {

namespace {

constexpr int kLinkLimit = 40;  // as the kernel's own limit on links followed

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    std::vector<char> here(PATH_MAX);
    if (::getcwd(here.data(), here.size()) == nullptr) {
        return path;
    }
    return std::string(here.data()) + "/" + path;
}

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

}  // namespace

std::string resolvedPath(const std::string& path) {
    std::string current = absolute(path);
    for (int i = 0; i < kLinkLimit; ++i) {
        char buffer[PATH_MAX];
        if (::realpath(current.c_str(), buffer) != nullptr) {
            return buffer;
        }
        if (errno != ENOENT) {
            return current;
        }
        // The file is not there: resolve its folder, then follow the name
        // itself if it is a dangling link.
        while (current.size() > 1 && current.back() == '/') {
            current.pop_back();
        }
        const std::string name = nameOf(current);
        if (::realpath(folderOf(current).c_str(), buffer) == nullptr) {
            return current;
        }
        const std::string folder = buffer;
        if (name.empty() || name == "." || name == "..") {
            return current;
        }
        const std::string candidate = joined(folder, name);
        char target[PATH_MAX];
        const ssize_t n = ::readlink(candidate.c_str(), target, sizeof target - 1);
        if (n < 0) {
            return candidate;  // no link: a file not made yet
        }
        const std::string link(target, static_cast<size_t>(n));
        current = !link.empty() && link[0] == '/' ? link : joined(folder, link);
    }
    return current;
}

bool sameResolvedFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        return false;
    }
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    return resolvedPath(a) == resolvedPath(b);
}

}  // namespace burnet
