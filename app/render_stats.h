#pragma once
// `renderstats` in the console or a script: frames per second, draw calls and
// triangles a frame, averaged from `renderstats start` to a plain `renderstats`
// (which prints one RENDER_STATS line on stdout for benchmarks to read).

#include <chrono>
#include <cstdint>

namespace engine {
class Renderer;
}

namespace app {

class RenderStats {
 public:
  explicit RenderStats(const engine::Renderer& renderer);
  ~RenderStats();
  RenderStats(const RenderStats&) = delete;
  RenderStats& operator=(const RenderStats&) = delete;

  // After each presented frame.
  void frameDone();

 private:
  using Clock = std::chrono::steady_clock;
  const engine::Renderer& renderer_;
  bool counting_ = false;
  Clock::time_point since_;
  int64_t frames_ = 0, drawCalls_ = 0, triangles_ = 0;
  int minDrawCalls_ = 0, maxDrawCalls_ = 0;
};

}  // namespace app
