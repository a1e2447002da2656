// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/WholeFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/FileAccess.h"
#include "platform/FileReplacement.h"

namespace burnet {

namespace {

constexpr mode_t kNewFileMode = 0666;  // less the umask

std::string systemReason(int error) {
    return error != 0 ? std::strerror(error) : "not a regular file";
}

}  // namespace

bool readSmallFile(const std::string& path, size_t limit, std::string& bytes,
                   std::string& message) {
    errno = 0;
    std::FILE* file = openForReading(path);
    if (file == nullptr) {
        message = "cannot open " + path + ": " + systemReason(errno);
        return false;
    }
    bytes.clear();
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, got);
        if (bytes.size() > limit) {
            std::fclose(file);
            message = path + " is too large for a file of these chips";
            return false;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        message = "cannot read " + path;
        return false;
    }
    return true;
}

bool canWriteFileAt(const std::string& path, std::string& message) {
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    struct stat info {};
    int reason = 0;
    if (stat(folder.c_str(), &info) != 0) {
        reason = errno;
    } else if (!S_ISDIR(info.st_mode)) {
        reason = ENOTDIR;
    } else if (access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = errno;
    }
    if (reason != 0) {
        message = "cannot create " + path + ": " + systemReason(reason);
        return false;
    }
    if (stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            reason = EISDIR;
        } else if (access(path.c_str(), W_OK) != 0) {
            reason = errno;
        }
    }
    if (reason != 0) {
        message = "cannot write " + path + ": " + systemReason(reason);
        return false;
    }
    return true;
}

bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& message) {
    errno = 0;
    std::FILE* file = createForWriting(path, kNewFileMode);
    if (file == nullptr) {
        message = "cannot create " + path + ": " + systemReason(errno);
        return false;
    }
    bool ok = writeAll(file, bytes.data(), bytes.size());
    ok = closeAfterWriting(file) && ok;
    if (!ok) {
        message = "cannot write " + path;
    }
    return ok;
}

bool replaceWholeFile(const std::string& path, const std::string& bytes, std::string& message) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return writeWholeFile(path, bytes, message);
    }
    return replaceFileContents(path, bytes, message);
}

}  // namespace burnet
