#include "platform/FileReplacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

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

// A short name in folder that nobody has yet: its length does not depend on
// the name of the file replaced, so any name the folder takes can be replaced.
std::string freshName(const std::string& folder) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = folder + "/.burnet-";
    for (int k = 0; k < 8; ++k) {
        name += kLetters[random() % (sizeof kLetters - 1)];
    }
    return name + ".tmp";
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

}  // namespace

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
    std::string temp;
    const int fd = createUnnamed(folder, temp);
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
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        error = "cannot write " + path + ": " + errnoText(written ? errno : writeErrno);
        if (!temp.empty()) {
            ::unlink(temp.c_str());
        }
        return false;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        error = "cannot replace " + path + ": " + errnoText(errno);
        ::unlink(temp.c_str());
        return false;
    }
    syncFolder(target);
    return true;
}

}  // namespace burnet
