/*
 * Starts a program with a pipe on its standard output and lets a test wait for lines or for the
 * exit code. The constructor spawns the child, waitForLine pulls bytes from the pipe into a buffer
 * and cuts them into lines, and waitForExit polls for the end and keeps the code. That saved code
 * also tells the destructor whether there is still a process to kill and reap.
 */
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

/// A child program whose standard output is read line by line; killed at the end if it still runs.
class ChildProgram {
  public:
    /// With `withErrors`, standard error is read along with standard output.
    ChildProgram(const std::vector<std::string>& arguments,
                 const std::map<std::string, std::string>& environment, bool withErrors = false) {
        std::map<std::string, std::string> merged;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string text = *entry;
            auto equals = text.find('=');
            if (equals != std::string::npos) merged[text.substr(0, equals)] = text.substr(equals + 1);
        }
        // Entries of the caller win over inherited ones. An empty value leaves the variable set
        // but empty, it does not remove it.
        for (const auto& [key, value] : environment) merged[key] = value;
        std::vector<std::string> envText;
        for (const auto& [key, value] : merged) envText.push_back(key + "=" + value);
        // These pointers refer into envText and args, so both must stay unchanged until
        // posix_spawn has returned.
        std::vector<char*> envp, argv;
        for (auto& text : envText) envp.push_back(text.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = arguments;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);

        int out[2];
        // O_CLOEXEC keeps the pipe's own descriptors out of the child; the copies made by dup2
        // lose the flag and stay open there.
        if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (withErrors) posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
            throw std::runtime_error("cannot start " + arguments[0]);
        }
        posix_spawn_file_actions_destroy(&actions);
        // While the parent held the write end, read would not report the end of output after the
        // child has gone.
        close(out[1]);
        fd_ = out[0];
    }
    ~ChildProgram() {
        // A known exit code means waitpid has already reaped the child, and its pid may belong to
        // another process by now.
        if (!exitCode_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(fd_);
    }

    /// The next output line that starts with `prefix` (without it), or nothing after `timeout`.
    std::optional<std::string> waitForLine(const std::string& prefix,
                                           std::chrono::seconds timeout = std::chrono::seconds(40)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (true) {
            for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                // Lines that do not match are used up as well, so a later call cannot find them
                // again; they remain in output_.
                output_ += line + "\n";
                if (line.starts_with(prefix)) return line.substr(prefix.size());
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::nullopt;
            pollfd poller{fd_, POLLIN, 0};
            if (poll(&poller, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            ssize_t n = read(fd_, chunk, sizeof chunk);
            // At the end of output this returns at once, without waiting for the deadline; a last
            // line without a newline stays in buffer_.
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    /// The exit code once the program has ended, or nothing after `timeout`.
    std::optional<int> waitForExit(std::chrono::seconds timeout = std::chrono::seconds(30)) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!exitCode_ && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                // Death by a signal is mapped as shells do it: SIGKILL, signal 9, gives 137.
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                usleep(50000);
            }
        }
        return exitCode_;
    }

    pid_t pid() const { return pid_; }
    /// Everything read so far, for failure messages.
    const std::string& output() const { return output_; }

  private:
    pid_t pid_ = 0;
    int fd_ = -1;
    std::string buffer_;
    std::string output_;
    std::optional<int> exitCode_;
};
