#pragma once
// Scenes by build index or by name. A load replaces the current scene at the
// end of the frame; objects marked to survive scene changes move along.
// A background load prepares the scene (parses and validates its file),
// reports progress, and holds activation while allowSceneActivation is
// false; it reports done only once the new scene has replaced the old one.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct BuildEntry {
  int index = 0;
  std::string name;
  std::string path;               // scene file, when there is one
  std::function<void()> builder;  // a scene made in code, when there is no file
};

struct Scene {
  int buildIndex = -1;
  std::string name;
  std::string path;
  bool isValid() const { return buildIndex >= 0; }
};

struct AsyncOperation {
  float progress = 0;  // 0..1; 0.9 while activation is held
  bool isDone = false;
  bool failed = false;
  bool allowSceneActivation = true;
};

class SceneManager {
 public:
  // A scene ready to replace the current one: its objects are built (as
  // templates of `bundle`, which the unload keeps) and `build` brings them in.
  struct Prepared {
    std::function<void()> build;
    uint64_t bundle = 0;
    explicit operator bool() const { return static_cast<bool>(build); }
  };
  // Turns a build entry into a prepared scene, or fails with a message
  // naming the file and the fault. Set by the data module.
  using Preparer = std::function<Prepared(const BuildEntry&, std::string* error)>;

  static void setBuildTable(std::vector<BuildEntry> entries);
  static const std::vector<BuildEntry>& buildTable();
  static const BuildEntry* entry(int index);
  static const BuildEntry* entry(const std::string& name);
  static void setPreparer(Preparer p);

  static void LoadScene(int buildIndex);
  static void LoadScene(const std::string& name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  static Scene GetActiveScene();

  // Loads at once, outside any frame (start-up and tests). False with a message on failure.
  static bool loadNow(int buildIndex, std::string* error = nullptr);
  static bool loadNow(const std::string& name, std::string* error = nullptr);

  // Applies a requested scene change; the World's frame calls it at the end.
  static void endOfFrame();
  static void reset();

  // Called after a scene replaced the old one (trace, console).
  static int addLoadedListener(std::function<void(const Scene&)> fn);
  static void removeLoadedListener(int id);
};

}  // namespace engine
