/*
 * Turns a preprocessor macro into a run-time string, so changing the key takes a recompile.
 */
#include "game/services/AttributionKey.h"

#ifndef NH_ATTRIBUTION_APP_KEY
#define NH_ATTRIBUTION_APP_KEY ""
#endif

namespace game {
std::string attributionAppKeyFromBuild() { return NH_ATTRIBUTION_APP_KEY; }
}  // namespace game
