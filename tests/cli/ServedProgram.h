// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace burnet::cli::test {

// A program that serves a pseudo-terminal (burnet-serial-sim,
// burnet-firmware-rig), started on its own with the path it prints on its
// first line; stopped when the test ends or by stop().
class ServedProgram {
public:
    ServedProgram(const std::string& program, const std::string& dir,
                  const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            if (chdir(dir.c_str()) != 0) {
                _exit(127);
            }
            std::vector<char*> argv;
            std::string name = program;
            argv.push_back(name.data());
            std::vector<std::string> copy = args;
            for (std::string& a : copy) {
                argv.push_back(a.data());
            }
            argv.push_back(nullptr);
            execv(name.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        if (std::FILE* in = fdopen(out[0], "r")) {
            char line[256] = {};
            if (std::fgets(line, sizeof line, in)) {
                path_ = line;
                while (!path_.empty() && path_.back() == '\n') {
                    path_.pop_back();
                }
            }
            std::fclose(in);
        } else {
            close(out[0]);
        }
    }
    ~ServedProgram() { stop(); }
    ServedProgram(const ServedProgram&) = delete;
    ServedProgram& operator=(const ServedProgram&) = delete;

    // Stops the program; its exit status (-1 when it did not run or was stopped before).
    int stop() {
        if (pid_ <= 0) {
            return -1;
        }
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& slavePath() const { return path_; }

private:
    pid_t pid_ = -1;
    std::string path_;
};

}  // namespace burnet::cli::test
