#pragma once
// Collects the log lines written while it lives, and keeps them off stderr.

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine::test {

class LogCapture {
 public:
  LogCapture() {
    Log::setQuiet(true);
    id_ = Log::addSink([this](LogLevel level, std::string_view msg) {
      if (level != LogLevel::Info) lines.emplace_back(msg);
    });
  }
  ~LogCapture() {
    Log::removeSink(id_);
    Log::setQuiet(false);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  size_t count(const std::string& fragment) const {
    size_t n = 0;
    for (const std::string& l : lines) n += l.find(fragment) != std::string::npos;
    return n;
  }

  std::vector<std::string> lines;  // warnings and errors

 private:
  int id_ = 0;
};

}  // namespace engine::test
