#pragma once
// Every text the game shows or compares, written once.
//
// Objective sentences are how the reporters recognise "their" objective: a
// thrown flower completes the current objective only when it reads exactly
// kBreakFlower. So every sentence a level may hold is listed here from the
// start, whether or not its reporter exists yet, and a scene or level file
// that names any other sentence is refused (it could never be completed).
//
// The scene generator (scripts/scenes) reads this file: keep one
// `inline constexpr std::string_view kName = "text";` a line, without
// escapes, so that it can.

#include <array>
#include <string>
#include <string_view>

namespace game::texts {

// ---- objective sentences ------------------------------------------------------
inline constexpr std::string_view kFindChest = "Find the chest in the house and open it.";
inline constexpr std::string_view kFindSecondChest = "Go to the 1st floor and find another chest.";
inline constexpr std::string_view kFootballInNet = "Pick up the football and throw it in the net.";
inline constexpr std::string_view kReleaseRats = "Release Rats 1 time.";
inline constexpr std::string_view kThrowAtGrandPa =
    "Throw any object at GrandPa 1 time and do not get caught.";
inline constexpr std::string_view kScratchObject = "Scratch any one Object.";
inline constexpr std::string_view kUseRocketLauncher = "Use Rocket Launcher 1 time.";
inline constexpr std::string_view kUseElectricGun = "Use Electric Gun 1 time.";
inline constexpr std::string_view kUseWaterGun = "Use Water Gun 1 time.";
inline constexpr std::string_view kBreakFlower = "Break any one Flower.";

inline constexpr std::array<std::string_view, 10> kObjectiveSentences = {
    kFindChest,     kFindSecondChest,   kFootballInNet,  kReleaseRats, kThrowAtGrandPa,
    kScratchObject, kUseRocketLauncher, kUseElectricGun, kUseWaterGun, kBreakFlower,
};

// True when `sentence` is one of the game's objective sentences, exactly.
constexpr bool isObjectiveSentence(std::string_view sentence) {
  for (std::string_view s : kObjectiveSentences)
    if (s == sentence) return true;
  return false;
}

// ---- the opening tips, in the order they are shown ----------------------------
inline constexpr std::string_view kTipThrow = "Pick up objects and throw them at GrandPa!";
inline constexpr std::string_view kTipAvoid = "Avoid GrandPa! If he catches you, the game is over!";
inline constexpr std::string_view kTipAnnoy = "Annoy GrandPa for as long as possible!";

inline constexpr std::array<std::string_view, 3> kTips = {kTipThrow, kTipAvoid, kTipAnnoy};

// ---- after them, as each chase begins: what made GrandPa angry -----------------
inline constexpr std::string_view kCauseThrow = "Bonk! Your throw made GrandPa angry. Run!";
inline constexpr std::string_view kCauseWater = "Splash! The water made GrandPa angry. Run!";
inline constexpr std::string_view kCauseShock = "Zap! The shock made GrandPa angry. Run!";
inline constexpr std::string_view kCauseScratchHim = "You scratched GrandPa! Now he is angry. Run!";
inline constexpr std::string_view kCauseScratches = "GrandPa saw you scratch his things! Run!";

// ---- messages and labels ------------------------------------------------------
inline constexpr std::string_view kNotEnoughKeysChest = "not enough keys!";    // the hub, at a chest
inline constexpr std::string_view kNotEnoughKeysMachine = "Not enough keys!";  // the rat machine
inline constexpr std::string_view kSelectToolFirst = "Please unlock and select a tool first!";
inline constexpr std::string_view kLevelPrefix = "Level ";
inline constexpr std::string_view kAllLevelsCompleted = "Completed!";  // after the last level
inline constexpr std::string_view kNoLevelToPlay = "Completed";        // at start, nothing left to play
inline constexpr std::string_view kRewardPrefix = "Congratulations! You got ";
inline constexpr std::string_view kRewardKeys = " keys!";
inline constexpr std::string_view kRewardKey = " key!";
inline constexpr std::string_view kLoading = "Loading...";
inline constexpr std::string_view kRewardFound = "You found ";  // + the reward's name, on the chest's panel

// ---- menus ----------------------------------------------------------------------
inline constexpr std::string_view kGameTitle = "Nappy Havoc";
inline constexpr std::string_view kPageNotInBuild = "not available in this build";  // a page with no address
inline constexpr std::string_view kPageNotOpened = "could not be opened";
inline constexpr std::string_view kLogSettingClicked = "Setting button clicked";
inline constexpr std::string_view kLogPlayClicked = "Play button clicked";
inline constexpr std::string_view kLogExitClicked = "Exit button clicked";
inline constexpr std::string_view kLogSelectedMode = "Selected Mode: ";  // + the mode's number
inline constexpr std::string_view kPrankMode = "Prank GrandPa";          // the one mode's button
inline constexpr std::string_view kOneModeNote =
    "The one mode of this game: levels of pranks in GrandPa's house.";

// ---- chest rewards that do something when collected ---------------------------
inline constexpr std::string_view kRewardRocketLauncher = "Rocket Launcher";
inline constexpr std::string_view kRewardWaterGun = "Water Gun";
inline constexpr std::string_view kRewardShockGun = "Shock Gun";
inline constexpr std::string_view kRewardHeadPhone = "HeadPhone";
inline constexpr std::string_view kRewardTab = "Tab";

inline constexpr std::array<std::string_view, 5> kEffectiveRewards = {
    kRewardRocketLauncher, kRewardWaterGun, kRewardShockGun, kRewardHeadPhone, kRewardTab,
};

// ---- start-up services' log lines ---------------------------------------------
inline constexpr std::string_view kLogAttributionStart = "Starting the attribution service.";
inline constexpr std::string_view kLogAnalyticsEnabling =
    "Analytics dependencies resolved: enabling analytics data collection.";
inline constexpr std::string_view kLogAnalyticsUnresolved = "Could not resolve all analytics dependencies: ";
inline constexpr std::string_view kLogInitSuccessCallback = "initSuccessCallback code: ";
inline constexpr std::string_view kLogAttributionReady = "Attribution start-up finished.";
inline constexpr std::string_view kLogServicesDiscarded =
    "A second services object was discarded; the first one stays: ";

// ---- the weapon pickups' questions ------------------------------------------
inline constexpr std::string_view kTryFruitLauncher = "Do You want to try Fruit Launcher?";
inline constexpr std::string_view kTryWaterGun = "Do You want to try Water Gun?";
inline constexpr std::string_view kTryShockGun = "Do You want to try Electric Shock Gun?";
inline constexpr std::string_view kTryArchery = "Do You want to try Archery?";
inline constexpr std::string_view kTryCrossBow = "Do You want to try CrossBow?";

// ---- captions: what a sound says, for a player who cannot hear it ------------
inline constexpr std::string_view kCaptionAngry = "GrandPa grumbles";
inline constexpr std::string_view kCaptionGrunt = "GrandPa groans";
inline constexpr std::string_view kCaptionChase = "GrandPa gives chase!";
inline constexpr std::string_view kCaptionGiggle = "The baby giggles";
inline constexpr std::string_view kCaptionKeys = "Keys jingle";
inline constexpr std::string_view kCaptionSqueak = "A toy squeaks";
inline constexpr std::string_view kCaptionWhoosh = "Whoosh";
inline constexpr std::string_view kCaptionPick = "Picked up";
inline constexpr std::string_view kCaptionThud = "Thud";
inline constexpr std::string_view kCaptionCrash = "Something breaks";
inline constexpr std::string_view kCaptionBoing = "Boing";
inline constexpr std::string_view kCaptionPop = "Pop";
inline constexpr std::string_view kCaptionChest = "The chest creaks open";
inline constexpr std::string_view kCaptionRats = "Rats scurry";
inline constexpr std::string_view kCaptionScratch = "Scratch";
inline constexpr std::string_view kCaptionSplash = "Splash";
inline constexpr std::string_view kCaptionBuzz = "Zap";
inline constexpr std::string_view kCaptionClick = "Click";

// ---- the accessibility page ------------------------------------------------------
inline constexpr std::string_view kBindPrompt = "Press a key for ";
inline constexpr std::string_view kBindPadPrompt = "Press a pad button for ";
inline constexpr std::string_view kBindCancelled = "Kept as it was.";
inline constexpr std::string_view kBindReset = "Every control is back to its default.";

// ---- log lines the game's design names ----------------------------------------
inline constexpr std::string_view kLogNoObjectives = "No objectives found in levels. Check the level setup.";
inline constexpr std::string_view kLogInvalidLevel = "Invalid level index.";
inline constexpr std::string_view kLogLevelsDone = "All levels completed or waiting for player action.";
inline constexpr std::string_view kLogRatsDisabled = "////Disabled/////";
inline constexpr std::string_view kLogResettingRats = "Resetting Rats...";
inline constexpr std::string_view kLogThrownByPlayer = "ThrownByPlayer";  // a fruit shot, with the flag

}  // namespace game::texts
