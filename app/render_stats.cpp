/*
 * Registers a console command that averages frame costs over a stretch of time. 'renderstats
 * start' clears the counters, frameDone adds the renderer's figures for a frame, and a plain
 * 'renderstats' divides the sums by the frame count. Reporting neither stops nor clears the count,
 * so a later report still covers the time from the same start.
 */
#include "app/render_stats.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/console.h"
#include "engine/render/renderer.h"

namespace app {

RenderStats::RenderStats(const engine::Renderer& renderer) : renderer_(renderer) {
  // The handler captures this, so the command must not outlive the object; the destructor
  // unregisters it.
  engine::console().registerCommand(
      "renderstats", "renderstats [start]", [this](const engine::Console::Args& a) -> engine::CommandResult {
        if (a.size() == 1 && a[0] == "start") {
          counting_ = true;
          since_ = Clock::now();
          frames_ = drawCalls_ = triangles_ = 0;
          minDrawCalls_ = maxDrawCalls_ = 0;
          return "render stats from this frame on";
        }
        if (!a.empty()) return engine::CommandResult::fail("expected nothing or 'start'");
        if (!counting_ || frames_ == 0)
          return engine::CommandResult::fail("no frames counted: run 'renderstats start' first");
        // Wall time runs up to the command itself, so 120 frames in 2 seconds give 60 fps.
        const double seconds = std::chrono::duration<double>(Clock::now() - since_).count();
        const double n = static_cast<double>(frames_);
        char line[256];
        std::snprintf(line, sizeof line,
                      "RENDER_STATS frames=%lld seconds=%.3f fps=%.2f draw_calls=%.1f draw_calls_min=%d "
                      "draw_calls_max=%d triangles=%.0f",
                      static_cast<long long>(frames_), seconds, seconds > 0 ? n / seconds : 0.0,
                      static_cast<double>(drawCalls_) / n, minDrawCalls_, maxDrawCalls_,
                      static_cast<double>(triangles_) / n);
        std::printf("%s\n", line);
        std::fflush(stdout);
        return std::string(line);
      });
}

RenderStats::~RenderStats() { engine::console().unregisterCommand("renderstats"); }

void RenderStats::frameDone() {
  if (!counting_) return;
  const int calls = renderer_.drawCallsLastFrame();
  // The first frame sets the minimum outright, since the zero left by the reset would otherwise
  // stay the lowest.
  minDrawCalls_ = frames_ == 0 ? calls : std::min(minDrawCalls_, calls);
  maxDrawCalls_ = std::max(maxDrawCalls_, calls);
  drawCalls_ += calls;
  triangles_ += renderer_.trianglesLastFrame();
  ++frames_;
}

}  // namespace app
