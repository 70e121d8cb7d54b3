#pragma once
// Local stand-ins for the outside services the game starts: install
// attribution, usage analytics and the store's in-app review. Nothing leaves
// the machine and nothing about the player is collected; each stand-in
// answers later, on the main thread, as the real one would, and writes what
// it would have sent to the trace as "service" events:
//
//   {"type":"service","service":"review","call":"requestReviewFlow","phase":"call",...}
//   {"type":"service","service":"review","call":"requestReviewFlow","phase":"done","error":"None",...}

#include "engine/services/analytics_service.h"
#include "engine/services/attribution_service.h"
#include "engine/services/review_service.h"

namespace engine {

// A run's start: every service not started, no answer pending, no failure
// forced, and the console commands a tester forces answers with:
//   review fail request|launch|none
//   analytics status Available|UnavailableMissing|...
void installServices();
// The same without the commands (tests of the module).
void resetServicesForTests();

}  // namespace engine
