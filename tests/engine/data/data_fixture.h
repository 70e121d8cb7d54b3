#pragma once
// A scratch asset folder, small component types that use every kind of
// field, and a clean world for each test.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"

namespace engine::test {

// Every kind of field the loader knows: values, references, arrays, templates, bindings.
struct Probe : Behaviour {
  int count = 0;
  float speed = 1;  // metres per second
  std::string label;
  std::vector<std::string> words;
  Ref<GameObject> target;
  Ref<Probe> peer;
  Ref<Transform> where;
  std::vector<Ref<GameObject>> list;
  Ref<GameObject> piece;  // a template for Instantiate
  Ref<Behaviour> helper;  // any behaviour by its base, narrowed to a Marker at registration
  std::vector<HandlerBinding> onPoke;
  int poked = 0;

  void poke() { ++poked; }
  void add(int n) { poked += n; }
};

struct Marker : Behaviour {
  std::string note;
};

inline void registerTestTypes() {
  registry()
      .add<Probe>("Probe")
      .field("count", &Probe::count)
      .field("speed", &Probe::speed)
      .field("label", &Probe::label)
      .field("words", &Probe::words)
      .checkedBy<std::vector<std::string>>([](const std::vector<std::string>& words, std::string* at) {
        for (size_t i = 0; i < words.size(); ++i)
          if (words[i] == "forbidden") {
            *at = "/" + std::to_string(i);
            return std::string("'forbidden' is not a word a probe may hold");
          }
        return std::string();
      })
      .field("target", &Probe::target)
      .field("peer", &Probe::peer)
      .field("where", &Probe::where)
      .field("list", &Probe::list)
      .field("piece", &Probe::piece)
      .field("onPoke", &Probe::onPoke)
      .field("helper", &Probe::helper)
      .expects("Marker")
      .handler("poke", &Probe::poke)
      .handler("add", &Probe::add);
  registry().add<Marker>("Marker").field("note", &Marker::note);
}

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    SceneManager::reset();
    root_ = std::filesystem::temp_directory_path() /
            // The process id too: two builds' suites (release and sanitizer, or two
            // checkouts) running at once must not share one scratch folder.
            ("nh_data_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
             std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "prefabs");
    std::filesystem::create_directories(root_ / "scenes");
    data::setAssetRoot(root_.string());
    data::installSceneLoader();
    registerTestTypes();
  }
  void TearDown() override {
    World::get().reset();
    SceneManager::reset();
    SceneManager::setBuildTable({});
    data::setAssetRoot("");
    std::filesystem::remove_all(root_);
    Log::setQuiet(false);
  }

  void write(const std::string& rel, const std::string& text) {
    std::ofstream(root_ / rel, std::ios::binary) << text;
  }

  // Loads a scene from text as the real game does: a file in the build table, loaded at once.
  bool load(const std::string& text, std::string* error = nullptr) {
    write("scenes/test.json", text);
    SceneManager::setBuildTable({BuildEntry{0, "Test", "scenes/test.json", {}}});
    return SceneManager::loadNow(0, error);
  }

  static GameObject* find(const std::string& path) { return GameObject::Find(path); }

  std::filesystem::path root_;
};

}  // namespace engine::test
