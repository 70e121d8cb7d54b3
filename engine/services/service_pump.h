#pragma once
// Where the stand-in services do their "later": a call that a real service
// would answer from its own thread or from the network is answered here on
// the main thread, in a later frame, after a delay of real (unscaled) time,
// so pausing the game does not hold a service's answer back, as with the
// real thing. The pump joins the World's frame by itself on first use and
// keeps its own clock of real time, so pending answers survive scene changes;
// a new run (installServices) drops them.

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/trace.h"

namespace engine::services_detail {

// Runs `answer` in the first frame at least `delaySeconds` of real time from
// now, never in this one. Answers run in the order they come due.
void answerLater(float delaySeconds, std::function<void()> answer);
// Drops every pending answer and makes sure the pump is in the World's
// frame (a run's start: joining later, from inside another system's pass,
// would change the system list while it is walked).
void dropPendingAnswers();
size_t pendingAnswers();

// One "service" event in the trace: what the stand-in would have sent or
// what it answered. `phase` is "call" or "done".
void traceService(std::string_view service, std::string_view call, std::string_view phase,
                  std::vector<TraceField> fields = {});

}  // namespace engine::services_detail
