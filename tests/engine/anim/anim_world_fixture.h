#pragma once
// A world with the animation components registered, a temporary asset
// folder for controller and clip files, the trace captured, and a small rig
// built in code: "Baby" with "Body" and "Body/ArmL".

#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/anim_assets.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "tests/engine/anim/log_capture.h"

namespace engine::test {

class AnimWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    data::registerCoreCodecs();
    registerAnimComponents();
    clearAnimAssetCache();
    Time::fixedDeltaTime = 0.02f;
    Time::maximumDeltaTime = 1.0f / 3.0f;
    Trace::setCapture(true);
    Trace::clearCaptured();
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("nh_anim_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    World::get().reset();
    clearAnimAssetCache();
    Trace::setCapture(false);
    Trace::clearCaptured();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    Log::setQuiet(false);
  }

  // Writes a file into the temporary folder; returns its absolute path.
  std::string write(const std::string& name, const std::string& text) {
    std::filesystem::path p = dir_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p.string();
  }

  static void frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) World::get().tick(dt);
  }

  struct Rig {
    GameObject* root = nullptr;
    Transform* body = nullptr;
    Transform* arm = nullptr;
  };
  static Rig makeRig(const std::string& name = "Baby") {
    Rig r;
    r.root = GameObject::Create(name);
    r.body = GameObject::Create("Body", r.root->transform())->transform();
    r.arm = GameObject::Create("ArmL", r.body)->transform();
    r.body->localPosition = {0, 0.5f, 0};
    r.arm->localPosition = {0.2f, 0, 0};
    return r;
  }

  // Degrees about Z of a rotation that turns about Z only.
  static float zAngle(Quat q) { return 2.0f * std::atan2(q.z, q.w) * kRad2Deg; }

  static size_t traced(const std::string& type, const std::string& function = "") {
    size_t n = 0;
    for (const TraceEvent& e : Trace::captured())
      if (e.type == type && (function.empty() || e.str("function") == function)) ++n;
    return n;
  }

  std::filesystem::path dir_;
};

}  // namespace engine::test
