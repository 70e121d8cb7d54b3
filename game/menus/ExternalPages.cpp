/*
 * Maps each page to its configured address and its title, and hands the address to the platform.
 * open() reports failure as text for the player, while the title goes to the log.
 */
#include "game/menus/ExternalPages.h"

#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "game/core/GameTexts.h"

#ifndef NH_RATE_URL
// The guard lets a definition from the build settings take precedence over this one.
#define NH_RATE_URL ""
#endif
#ifndef NH_PRIVACY_URL
#define NH_PRIVACY_URL ""
#endif
#ifndef NH_MORE_GAMES_URL
#define NH_MORE_GAMES_URL ""
#endif
#ifndef NH_OTHER_GAME_URL
#define NH_OTHER_GAME_URL ""
#endif

namespace game::pages {

std::string_view address(Page page) {
  switch (page) {
    case Page::Rate:
      return NH_RATE_URL;
    case Page::Privacy:
      return NH_PRIVACY_URL;
    case Page::MoreGames:
      return NH_MORE_GAMES_URL;
    case Page::OtherGame:
      return NH_OTHER_GAME_URL;
  }
  // Reached only by a value outside the enumerators. With no default case, compilers can warn when
  // a new page is left out.
  return "";
}

std::string_view title(Page page) {
  switch (page) {
    case Page::Rate:
      return "the rating page";
    case Page::Privacy:
      return "the privacy policy";
    case Page::MoreGames:
      return "the more-games page";
    case Page::OtherGame:
      return "the other game's page";
  }
  return "the page";
}

std::string open(Page page) {
  std::string_view url = address(page);
  // Tested first, so a page without an address never reaches the opener and gets its own message.
  if (url.empty()) {
    engine::Log::info(std::string(title(page)) + " has no address in this build");
    return std::string(texts::kPageNotInBuild);
  }
  // The opener refuses anything but https, with its own log line.
  if (!engine::Application::OpenURL(url)) return std::string(texts::kPageNotOpened);
  return "";
}

}  // namespace game::pages
