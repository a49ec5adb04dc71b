// Test helper: stands in for the writer of a named pipe while it lives, so
// that a reader blocked opening the pipe is let go and a fault shows as a
// wrong answer instead of a test that never ends.
#pragma once
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

class PipeWriterStandIn {
public:
    explicit PipeWriterStandIn(std::filesystem::path pipe)
        : thread_([this, pipe = std::move(pipe)] {
              while (!done_) {
                  const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0) {
                      ::close(fd);
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~PipeWriterStandIn()
    {
        done_ = true;
        thread_.join();
    }
    PipeWriterStandIn(const PipeWriterStandIn&) = delete;
    PipeWriterStandIn& operator=(const PipeWriterStandIn&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};
