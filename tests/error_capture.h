#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace korvada::testing {

// Standard error sent into a file of the current directory while it
// lives, for the error lines of runs made in the test's process.
class ErrorCapture {
 public:
  ErrorCapture() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int fd = open(kFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
  ~ErrorCapture() { Restore(); }
  ErrorCapture(const ErrorCapture&) = delete;
  ErrorCapture& operator=(const ErrorCapture&) = delete;

  // What was written, once standard error is given back; the file goes.
  std::string Text() {
    Restore();
    const std::string text = ReadFile(kFile);
    unlink(kFile);
    return text;
  }

 private:
  static constexpr const char* kFile = "captured-stderr.txt";
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
};

}  // namespace korvada::testing
