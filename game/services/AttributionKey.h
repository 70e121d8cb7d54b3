#pragma once
// The attribution service's application key as the build was configured
// (cmake -DAttributionAppKey=...), "" when it was not. It lives in a library
// of its own, game_services_key, that the program links: a test links its
// own copy built with a made-up key instead.

#include <string>

namespace game {
std::string attributionAppKeyFromBuild();
}  // namespace game
