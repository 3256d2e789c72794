// Child processes of the window tests: the program itself, or this test binary running
// one test, with a folder of their own; waiting for them, killing them, and reading the
// log they leave.
#pragma once

#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h" // WaitFor

#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fscv::test {

// The text of every log file in a folder (the program's home), one after another.
inline std::string LogOf(const std::string& folder)
{
    std::string text;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0)
                text += ReadFileBytes(folder + "/" + name);
        }
        closedir(dir);
    }
    return text;
}

// Runs `program` with the arguments after its name and this process's environment, where
// `variable` is set to `value`. Everything is made before the fork: the child only execs.
// The child's id, or -1.
inline pid_t StartChild(const char* program, std::vector<std::string> arguments,
                        const std::string& variable, const std::string& value)
{
    const std::string prefix = variable + "=";
    std::vector<std::string> variables = {prefix + value};
    // A child runs whatever its filter names, not the part of the suite this shard runs.
    const auto dropped = [&prefix](const char* entry) {
        return std::strncmp(entry, prefix.c_str(), prefix.size()) == 0
            || std::strncmp(entry, "GTEST_SHARD_INDEX=", 18) == 0
            || std::strncmp(entry, "GTEST_TOTAL_SHARDS=", 19) == 0
            || std::strncmp(entry, "GTEST_SHARD_STATUS_FILE=", 24) == 0;
    };
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!dropped(*entry))
            variables.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : variables)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string name = program;
    std::vector<char*> argv = {name.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execve(program, argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

// This test binary again, running only the test the filter names.
inline pid_t StartThisTestAsChild(const std::string& gtestFilter, const std::string& variable,
                                  const std::string& value)
{
    return StartChild("/proc/self/exe", {"--gtest_filter=" + gtestFilter}, variable, value);
}

// Waits until the child ends by itself or the time is up, and kills it then. The child's
// wait status when it ended by itself; none when it had to be killed.
inline std::optional<int> EndedWithin(pid_t child, std::chrono::milliseconds timeout)
{
    int status = 0;
    if (WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, timeout))
        return status;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return std::nullopt;
}

// Waits until `enough` holds or the child ends or the time is up, then kills the child
// if it still runs. The child's wait status; none when it could not be reaped.
template <typename Condition>
std::optional<int> KillChildWhen(pid_t child, Condition enough, std::chrono::milliseconds timeout)
{
    int status = 0;
    pid_t ended = 0;
    WaitFor([&] { return enough() || (ended = waitpid(child, &status, WNOHANG)) != 0; }, timeout);
    if (ended == 0) {
        kill(child, SIGKILL);
        ended = waitpid(child, &status, 0);
    }
    if (ended != child)
        return std::nullopt;
    return status;
}

} // namespace fscv::test
