// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/ErrnoText.h"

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

// The file a path names, through any symbolic links; the path itself when
// it names nothing yet (or a dangling link, whose name is then replaced).
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// A new file beside target, opened for writing, under a name nobody else has.
int createBeside(const std::string& target, std::string& name) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < kNameTries; ++i) {
        std::string suffix = ".";
        for (int k = 0; k < 8; ++k) {
            suffix += kLetters[random() % (sizeof kLetters - 1)];
        }
        name = target + suffix + ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                              kNewFileMode);
        if (fd != -1 || errno != EEXIST) {
            return fd;
        }
    }
    errno = EEXIST;
    return -1;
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

}  // namespace

bool isReadOnlyFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && readOnly(info, path);
}

bool replaceFileContents(const std::string& path, const std::string& bytes, std::string& error) {
    const std::string target = resolved(path);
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
    std::string temp;
    const int fd = createBeside(target, temp);
    if (fd == -1) {
        error = "cannot write " + path + ": cannot create a file in " + folderOf(target) + ": " +
                errnoText(errno);
        return false;
    }
    const bool written = writeAllBytes(fd, bytes) &&
                         (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + errnoText(written ? errno : writeErrno);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot replace " + path + ": " + errnoText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself on the disk too; a folder that cannot be synced keeps
    // the new file all the same.
    const int folder = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder != -1) {
        [[maybe_unused]] const int synced = ::fsync(folder);
        ::close(folder);
    }
    return true;
}

}  // namespace burnet
