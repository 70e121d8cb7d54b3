#pragma once
// Fails a scenario on every error and on every warning it did not name as
// expected. A warning is a fault the game noticed (a missing camera, a
// reference not set): the blank catch screen once shipped with one written
// on every run while the checks looked only at errors.
//
//   LogWatch watch;                        // from SetUp
//   watch.expect("no objectives");         // a warning this test provokes
//   watch.check();                         // from TearDown

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.h"

namespace test_support {

class LogWatch {
 public:
  LogWatch() {
    sink_ = engine::Log::addSink([this](engine::LogLevel level, std::string_view msg) {
      if (level == engine::LogLevel::Error) errors_.emplace_back(msg);
      if (level == engine::LogLevel::Warning) warnings_.emplace_back(msg);
    });
  }
  ~LogWatch() { engine::Log::removeSink(sink_); }
  LogWatch(const LogWatch&) = delete;
  LogWatch& operator=(const LogWatch&) = delete;

  // A warning whose text holds `part` is expected from now on.
  void expect(std::string part) { expected_.push_back(std::move(part)); }

  // Fails the test for each error and each unexpected warning, then forgets them.
  void check() {
    for (const std::string& e : errors_) ADD_FAILURE() << "error logged: " << e;
    for (const std::string& w : warnings_) {
      bool named = false;
      for (const std::string& part : expected_) named = named || w.find(part) != std::string::npos;
      if (!named) ADD_FAILURE() << "unexpected warning logged: " << w;
    }
    errors_.clear();
    warnings_.clear();
  }

  const std::vector<std::string>& errors() const { return errors_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  int sink_ = 0;
  std::vector<std::string> errors_, warnings_, expected_;
};

}  // namespace test_support
