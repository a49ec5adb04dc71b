// Shared bits of the shell tests: number formats restored after each test,
// a temporary program home, and a recorder of system message boxes.
#pragma once

#include "KarstOther.h"
#include "SystemMessage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Puts the number formats back to two decimals after each test.
class NumberFormatTest : public ::testing::Test {
protected:
    void TearDown() override { SetNumberDigits(2, 2, 2, 2, 2); }
};

// Points the client's home (its "program folder") at a fresh folder.
class TempHome {
public:
    TempHome()
    {
        char pattern[] = "/tmp/shell_tests_XXXXXX";
        dir_ = ::mkdtemp(pattern);
        const char* old = std::getenv("TILLANE_HOME");
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        ::setenv("TILLANE_HOME", dir_.c_str(), 1);
    }
    ~TempHome()
    {
        if (hadOld_)
            ::setenv("TILLANE_HOME", old_.c_str(), 1);
        else
            ::unsetenv("TILLANE_HOME");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
    std::string old_;
    bool hadOld_ = false;
};

// Records the system message boxes shown while it lives.
class MessageRecorder {
public:
    MessageRecorder()
    {
        previous_ = karst::shell::SetSystemMessageHandler(
            [this](const karst::shell::SystemMessage& m) { messages.push_back(m); });
    }
    ~MessageRecorder() { karst::shell::SetSystemMessageHandler(previous_); }
    std::vector<karst::shell::SystemMessage> messages;

private:
    karst::shell::SystemMessageHandler previous_;
};
