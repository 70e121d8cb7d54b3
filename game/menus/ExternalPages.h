#pragma once
// The pages the main menu opens outside the game. Their addresses are set
// when the game is configured (NH_RATE_URL, NH_PRIVACY_URL, NH_MORE_GAMES_URL,
// NH_OTHER_GAME_URL); a build without an address opens nothing for that page.

#include <optional>
#include <string>
#include <string_view>

namespace game::pages {

enum class Page { Rate, Privacy, MoreGames, OtherGame };

// The configured address, "" when the build has none.
std::string_view address(Page page);
// "the rating page": for log lines and the not-available label.
std::string_view title(Page page);

// Opens the page through the platform's opener. "" when it was handed on;
// otherwise what the player should read on the button instead (no address
// in this build, or an address the opener refused).
std::string open(Page page);

// Tests: stands in for the configured address of `page` until cleared with
// std::nullopt.
void setAddressForTests(Page page, std::optional<std::string> address);

}  // namespace game::pages
