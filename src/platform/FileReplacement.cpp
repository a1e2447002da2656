// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>
#include <set>

#include "platform/ErrnoText.h"
#include "platform/ResolvedPath.h"

namespace burnet {

namespace {

constexpr mode_t kNewFileMode = 0666;
constexpr int kNameTries = 100;

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

constexpr char kTempPrefix[] = ".burnet-";
constexpr char kTempSuffix[] = ".tmp";
constexpr size_t kTempLetters = 8;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// A short name in folder that nobody has yet: its length does not depend on
// the name of the file replaced, so any name the folder takes can be replaced.
std::string freshName(const std::string& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::string name = folder + "/" + kTempPrefix;
    for (size_t k = 0; k < kTempLetters; ++k) {
        name += kLetters[random() % (sizeof kLetters - 1)];
    }
    return name + kTempSuffix;
}

bool isTempName(const char* name) {
    const size_t prefix = sizeof kTempPrefix - 1;
    const size_t suffix = sizeof kTempSuffix - 1;
    if (std::strlen(name) != prefix + kTempLetters + suffix ||
        std::strncmp(name, kTempPrefix, prefix) != 0 ||
        std::strcmp(name + prefix + kTempLetters, kTempSuffix) != 0) {
        return false;
    }
    for (size_t k = prefix; k < prefix + kTempLetters; ++k) {
        if (std::strchr(kLetters, name[k]) == nullptr) {
            return false;
        }
    }
    return true;
}

// The new contents' file. Without a name while it is written (O_TMPFILE),
// so that a process killed meanwhile leaves nothing behind; named at once
// (in name) where the file system cannot do that.
int createUnnamed(const std::string& folder, std::string& name) {
    name.clear();
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kNewFileMode);
    if (fd != -1 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    for (int i = 0; i < kNameTries; ++i) {
        name = freshName(folder);
        const int named = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                                 kNewFileMode);
        if (named != -1 || errno != EEXIST) {
            if (named == -1) {
                name.clear();
            }
            return named;
        }
    }
    name.clear();
    errno = EEXIST;
    return -1;
}

// Gives the unnamed file a fresh name in folder, for the rename over the target.
bool nameIt(int fd, const std::string& folder, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int i = 0; i < kNameTries; ++i) {
        name = freshName(folder);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
            (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
            return true;
        }
        if (errno != EEXIST) {
            name.clear();
            return false;
        }
    }
    name.clear();
    errno = EEXIST;
    return false;
}

bool writeAllBytes(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool readOnly(const struct stat& info, const std::string& path) {
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

void syncFolder(const std::string& target) {
    // A folder that cannot be synced keeps the new file all the same.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder != -1) {
        [[maybe_unused]] const int synced = ::fsync(folder);
        ::close(folder);
    }
}

// A file with more than one name: every name must see the new bytes, so it
// is written where it is, as editors do, and synced.
bool writeInPlace(const std::string& path, const std::string& target, const std::string& bytes,
                  std::string& error) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd == -1) {
        error = "cannot write " + path + ": " + errnoText(errno);
        return false;
    }
    const bool written = writeAllBytes(fd, bytes) &&
                         ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + errnoText(written ? errno : writeErrno);
        return false;
    }
    return true;
}

// Each folder once per process: a folder's names are read only once.
void removeStaleReplacementsOnce(const std::string& folder) {
    static std::mutex mutex;
    static std::set<std::string> done;
    {
        std::lock_guard lock(mutex);
        if (!done.insert(folder).second) {
            return;
        }
    }
    removeStaleReplacements(folder);
}

}  // namespace

void removeStaleReplacements(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTempName(entry->d_name)) {
            continue;
        }
        const std::string name = folder + "/" + entry->d_name;
        const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd == -1) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        // Free: its writer has gone. Still under that name (not renamed
        // meanwhile), a regular file of one name: removed.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(name.c_str(), &named) == 0 && S_ISREG(opened.st_mode) && opened.st_nlink == 1 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            ::unlink(name.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

bool isReadOnlyFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && readOnly(info, path);
}

bool replaceFileContents(const std::string& named, const std::string& bytes, std::string& error,
                         const std::string& shown) {
    const std::string target = resolvedPath(named);
    const std::string& path = shown.empty() ? named : shown;
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        error = path + " is not a regular file";
        return false;
    }
    if (exists && readOnly(old, target)) {
        error = path + " is read-only; it was not replaced";
        return false;
    }
    if (exists && old.st_nlink > 1) {
        return writeInPlace(path, target, bytes, error);
    }
    const std::string folder = folderOf(target);
    removeStaleReplacementsOnce(folder);
    std::string temp;
    const int fd = createUnnamed(folder, temp);
    // Held until the file has its final name: a name of ours whose lock is
    // free belongs to a program that died between naming and renaming.
    [[maybe_unused]] const int held = fd == -1 ? 0 : ::flock(fd, LOCK_EX | LOCK_NB);
    if (fd == -1) {
        error = "cannot write " + path + ": cannot create a file in " + folder + ": " +
                errnoText(errno);
        return false;
    }
    // The owner and group first (run by root on a user's file, the file stays
    // the user's), then the mode, which a change of owner may clear bits of.
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
    }
    bool written = writeAllBytes(fd, bytes) &&
                   (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && ::fsync(fd) == 0;
    if (written && temp.empty()) {
        written = nameIt(fd, folder, temp);
    }
    if (!written) {
        error = "cannot write " + path + ": " + errnoText(errno);
        if (!temp.empty()) {
            ::unlink(temp.c_str());
        }
        ::close(fd);
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot replace " + path + ": " + errnoText(errno);
        ::unlink(temp.c_str());
        ::close(fd);
        return false;
    }
    ::close(fd);  // the file was synced: a close can no longer lose its bytes
    syncFolder(target);
    return true;
}

}  // namespace burnet
