// The windowed run of the server program (the window layer stays out of
// the program's entry).
#pragma once
#include <csignal>
#include <filesystem>
#include <string>

// Runs the windowed server: lock, start-up, window, tray, host; a stop
// signal ends it as 退出系统 does.
int RunServerWindow(int argc, char** argv, const std::filesystem::path& home, const std::string& address, int port,
                    sigset_t& stopSignals);
