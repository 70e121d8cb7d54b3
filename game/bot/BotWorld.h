#pragma once
// What the bot may read of the game: where the baby, the camera, GrandPa
// and things are, the camera's angles, what the hands hold and aim at, the
// objective, and which panels are up. Read only: the bot acts through its
// hands (BotHands), never here.

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "game/bot/BotMaths.h"

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace game::bot {

class BotWorld {
 public:
  // Looks the scene's pieces up again (a scene loaded, a level restarted).
  void refresh();

  std::string sceneName() const;
  bool inGame() const { return baby_ != nullptr; }

  engine::GameObject* baby() const { return baby_; }
  engine::Vec3 babyPosition() const;
  // The orbit camera's angles and sensitivity; the camera's position.
  bool hasCamera() const { return orbit_ != nullptr; }
  Angles cameraAngles() const;
  engine::Vec2 cameraSensitivity() const;
  engine::Vec2 pitchLimits() const;
  engine::Vec3 cameraPosition() const;

  // GrandPa: the one on show; nothing without him.
  engine::GameObject* grandPa() const;
  engine::Vec3 grandPaPosition() const;
  bool grandPaChasing() const;  // angry and after the baby
  bool grandPaCatching() const;

  // The pick controller: what the hands hold and what the centre dot outlines.
  bool holding() const;
  engine::GameObject* held() const;
  engine::GameObject* highlighted() const;
  bool chestTargeted() const;
  bool ratMachineTargeted() const;
  // Whether either controller shows the weapon its field names ("waterGun",
  // "shockGun", "RocketLauncher", "bowModel", "crossbow_2"): the baby holds it.
  bool weaponShown(const char* field) const;
  // The field of the weapon the baby holds, or null when it holds none.
  const char* weaponHeld() const;
  // Spray guns fire while WaterFire is held; the others with a Pick press.
  static bool isSprayWeapon(const char* field);

  // The objective: its sentence, the level's index and count, and whether
  // the level is done (the panel is coming or up).
  std::string objective() const;
  int level() const;
  int levelCount() const;
  bool levelCompleted() const;

  // An object shown at this path, or null.
  static engine::GameObject* shown(const std::string& path);
  // The middle of what an object's colliders take up (its position without any).
  static engine::Vec3 centreOf(const engine::GameObject& go);
  // Active objects with a tag, nearest to `from` first.
  static std::vector<engine::GameObject*> byTag(const char* tag, engine::Vec3 from);
  // True when nothing solid is between the two points (the end's own object and the baby aside).
  static bool clearLine(engine::Vec3 from, engine::Vec3 to, const engine::GameObject* target);

 private:
  engine::GameObject* baby_ = nullptr;
  engine::Component* orbit_ = nullptr;
  engine::Component* grandPa_ = nullptr;
  engine::Component* picker_ = nullptr;
  engine::Component* second_ = nullptr;  // the scratch controller, which the chests' weapons equip
};

// True when `go` is `target` or one of its children.
bool isPartOf(const engine::GameObject* go, const engine::GameObject* target);

}  // namespace game::bot
