// A test program started again as a child of itself, to run one test there.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

extern char** environ;

namespace karst::testing {

// This program's path, the arguments that run only the tests `filter`
// names, and this environment with `extra` ("NAME=value") in front. Made
// before a fork, so that the child has only execve left to call:
//     execve(run.self.c_str(), run.argv, run.envp.data());
struct ChildRun {
    std::string self;
    std::string filterArg;
    std::vector<std::string> env;
    std::vector<char*> envp;
    char* argv[3] = {};

    ChildRun(const std::string& filter, const std::string& extra)
        : self(std::filesystem::read_symlink("/proc/self/exe").string()), filterArg("--gtest_filter=" + filter)
    {
        env.push_back(extra);
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        argv[0] = self.data();
        argv[1] = filterArg.data();
    }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;
};

} // namespace karst::testing
