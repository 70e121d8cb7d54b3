#pragma once
// What a run did, in a few lines for a person, counted from the events the
// game already traces (no trace file needed). Printed to stdout when a run
// started with --summary ends:
//
//   Run summary: 3600 frames, 60.0 s of game time (seed 1)
//     GrandPa walked to: kitchen, TV lawn (2 walks)
//     picks:             1
//     throws:            1
//     hits on GrandPa:   0
//     caught:            no
//     objectives done:   none
//
//   RunSummary summary;
//   summary.start();           // counts every traced event from here on
//   ... the run ...
//   std::string text = summary.text({frames, gameTime, seed});

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace engine {
struct TraceEvent;
}

namespace app {

class RunSummary {
 public:
  RunSummary() = default;
  ~RunSummary() { stop(); }
  RunSummary(const RunSummary&) = delete;
  RunSummary& operator=(const RunSummary&) = delete;

  void start();
  void stop();
  // One traced event; the ones a summary does not tell are skipped.
  void count(const engine::TraceEvent& e);

  struct Run {
    int64_t frames = 0;
    double gameTime = 0;  // scaled seconds
    uint64_t seed = 0;
  };
  std::string text(const Run& run) const;

  int picks() const { return picks_; }
  int throws() const { return throws_; }
  int hits() const { return hits_; }
  bool caught() const { return caughtAt_ >= 0; }

 private:
  int observer_ = 0;
  std::vector<int64_t> rooms_;  // GrandPa's walks, by room index, in order
  int picks_ = 0, throws_ = 0, hits_ = 0;
  double caughtAt_ = -1;  // game time of the first catch
  std::vector<std::string> objectives_;
};

// GrandPa's room for a walk's index (the order of his location lists).
std::string grandpaRoomName(int64_t index);

// How to see the end of a headless run: the same run in a window under the
// virtual display, with a screenshot of its last frame.
std::string screenshotHint(const Options& options, int64_t frames, uint64_t seed);

}  // namespace app
