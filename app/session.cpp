#include "app/session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "app/build_table.h"
#include "app/console.h"
#include "app/input_glue.h"
#include "app/registration.h"
#include "engine/audio/audio.h"
#include "engine/core/console.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/data/scene_loader.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/install_paths.h"
#include "engine/platform/quit_signals.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"

#ifndef NH_DEFAULT_ASSETS
#define NH_DEFAULT_ASSETS "assets"
#endif
// Where an installed copy keeps its assets, from the folder of its binary.
#ifndef NH_INSTALLED_ASSETS
#define NH_INSTALLED_ASSETS "../share/nappy-havoc/assets"
#endif

namespace app {
namespace fs = std::filesystem;

// Applies the script's steps at the start of each frame, just before the
// input system samples them.
class Session::ScriptSystem : public engine::System {
 public:
  explicit ScriptSystem(ScriptPlayer* player) : player_(player) {}
  int order() const override { return engine::InputSystem::instance().order() - 1; }
  void beginFrame() override { player_->applyFrame(engine::Time::frameCount); }

 private:
  ScriptPlayer* player_;
};

Session::Session() = default;

Session::~Session() {
  if (scriptSystem_) engine::World::get().removeSystem(scriptSystem_.get());
  if (sceneListener_) engine::SceneManager::removeLoadedListener(sceneListener_);
  if (textObserver_) engine::Text::removeChangeObserver(textObserver_);
  if (clickObserver_) engine::Button::removeClickObserver(clickObserver_);
  engine::Trace::close();
}

// The assets of an installed copy, beside its binary; empty for a copy
// run from its build tree, which reads the source tree's.
namespace {
fs::path installedAssetRoot() {
  fs::path bin = engine::platform::executableDirectory();
  if (bin.empty()) return {};
  std::error_code ec;
  fs::path root = (bin / NH_INSTALLED_ASSETS).lexically_normal();
  return fs::is_regular_file(root / kBuildTableFile, ec) ? root : fs::path();
}
}  // namespace

std::string chooseAssetRoot(const Options& options) {
  std::string root;
  std::error_code ec;
  if (!options.assetsDir.empty())
    root = options.assetsDir;
  else if (const char* src = std::getenv("NH_SOURCE_DIR");
           src && fs::is_directory(fs::path(src) / "assets", ec))
    root = (fs::path(src) / "assets").string();
  else if (fs::path installed = installedAssetRoot(); !installed.empty())
    root = installed.string();
  else if (fs::is_regular_file(fs::path("assets") / kBuildTableFile, ec))
    root = "assets";
  else
    root = NH_DEFAULT_ASSETS;
  engine::data::setAssetRoot(root);
  engine::Log::info("assets: using " + root);
  return root;
}

int Session::readInputs(const Options& options, std::string* error) {
  inputsRead_ = true;
  if (std::string fault = checkFileOptions(options); !fault.empty()) {
    *error = fault;
    return kExitUsage;
  }
  if (!options.scriptFile.empty() && (!loadScriptFile(options.scriptFile, &script_, error) ||
                                      !checkScriptNames(script_, options.scriptFile, error)))
    return kExitUsage;
  return kExitOk;
}

int Session::start(const Options& options, std::string* error) {
  options_ = options;
  engine::Application::setHeadless(options.headless);
  uint64_t seed = options.seed       ? *options.seed
                  : options.headless ? kDefaultHeadlessSeed
                                     : std::random_device{}();
  seed_ = seed;
  engine::Random::initState(seed);
  std::string assets = chooseAssetRoot(options);

  // Command-line faults first (exit 2), before anything is written.
  if (!inputsRead_ && readInputs(options, error) != kExitOk) return kExitUsage;
  // The store opens before the trace: its log names the folder, which differs
  // between machines, and a trace must not.
  if (!engine::PlayerPrefs::open(options.dataDir)) {
    if (!options.dataDir.empty()) {
      *error = "cannot use --data-dir '" + options.dataDir + "' for the settings store";
      return kExitUsage;
    }
    engine::Log::warning("The settings store could not be opened; settings last until the game quits.");
  }
  if (!options.traceFile.empty() && !engine::Trace::open(options.traceFile, error)) return kExitUsage;
  // Counting observes the trace and writes nothing to it: the file is the same with or without.
  if (options.summary) summary_.start();
  const engine::PrefsLoadReport& prefs = engine::PlayerPrefs::store().lastLoad();
  engine::Trace::record("run", {{"version", std::string(versionString())},
                                {"seed", std::to_string(seed)},
                                {"frameTime", double{options.frameTime}},
                                {"headless", options.headless},
                                {"prefsFound", prefs.fileFound},
                                {"prefsUnreadable", prefs.unreadable},
                                {"prefsDropped", int64_t{prefs.droppedEntries}}});

  // Headless runs record sounds on the null device, timed by game time so
  // that one-shots end at the same frame in every run.
  engine::AudioSystem& audio = engine::Audio::init(options.headless);
  if (options.headless) audio.setClock([] { return static_cast<double>(engine::Time::unscaledTime); });

  registerAllComponents();
  registerAppCommands(*this);

  std::vector<engine::data::LoadError> faults;
  std::vector<engine::BuildEntry> table;
  if (!readBuildTable(assets, &table, &faults)) {
    *error = "the build table is broken:";
    for (auto& f : faults) *error += "\n  " + f.text();
    return kExitFailure;
  }
  engine::SceneManager::setBuildTable(table);
  sceneListener_ = engine::SceneManager::addLoadedListener([](const engine::Scene& s) {
    engine::Trace::record("scene", {{"index", int64_t{s.buildIndex}}, {"name", s.name}});
  });
  // Templates are data, not on screen: their texts are not news.
  textObserver_ = engine::Text::addChangeObserver([](const engine::Text& t, const std::string&) {
    if (t.gameObject() && !t.gameObject()->isTemplate())
      engine::Trace::record("text", {{"path", t.gameObject()->path()}, {"text", t.text()}});
  });
  clickObserver_ = engine::Button::addClickObserver([](const engine::Button& b) {
    if (b.gameObject()) engine::Trace::record("clicked", {{"path", b.gameObject()->path()}});
  });

  const engine::BuildEntry* first = findScene(table, options.scene.empty() ? "0" : options.scene);
  if (!first) {
    std::string names;
    for (auto& e : table) names += (names.empty() ? "" : ", ") + std::to_string(e.index) + " " + e.name;
    *error = "option '--scene' names no scene of the build table: '" + options.scene + "' (" + names + ")";
    return kExitUsage;
  }
  std::string why;
  if (!engine::SceneManager::loadNow(first->index, &why)) {
    *error = "the start scene '" + first->name + "' was refused:\n" + why;
    return kExitFailure;
  }

  engine::InputSystem::instance().reset();
  engine::World::get().addSystem(&engine::InputSystem::instance());
  player_ =
      std::make_unique<ScriptPlayer>(std::move(script_), scriptInput ? scriptInput : &engineScriptInput(),
                                     [](const std::string& line) { engine::console().execute(line); });
  scriptSystem_ = std::make_unique<ScriptSystem>(player_.get());
  engine::World::get().addSystem(scriptSystem_.get());
  started_ = true;
  player_->applyFrame(0);
  takeScreenshots(0);
  return kExitOk;
}

void Session::frame(float realDt) {
  if (!started_) return;
  engine::World::get().tick(realDt);
  takeScreenshots(engine::Time::frameCount);
}

void Session::focusChanged(bool focused) {
  if (focused == engine::Application::focused()) return;
  engine::Application::setFocused(focused);
  engine::Trace::record(focused ? "focus_gained" : "focus_lost", {});
  if (!focused && !engine::PlayerPrefs::Save())
    engine::Log::warning("The settings could not be saved as the window lost focus.");
}

void Session::windowFocusChanged(bool focused) {
  if (options_.scriptFile.empty()) {
    focusChanged(focused);
    return;
  }
  // Nothing in the trace either: the same script gives the same trace, whatever the display did.
  if (!focused && !engine::PlayerPrefs::Save())
    engine::Log::warning("The settings could not be saved as the window lost focus.");
}

bool Session::finished() const {
  if (!started_ || quit_ || engine::Application::quitRequested() || engine::QuitSignals::requested())
    return true;
  std::optional<int64_t> limit = frameLimit(options_);
  return limit && engine::Time::frameCount >= *limit;
}

void Session::takeScreenshots(int frame) {
  for (const ScreenshotRequest& r : options_.screenshots) {
    if (r.frame != frame) continue;
    std::string why;
    if (!screenshotWriter) {
      if (!warnedScreenshot_)
        engine::Log::warning("Screenshots need the renderer: --screenshot is skipped in this run.");
      warnedScreenshot_ = true;
    } else if (!screenshotWriter(r.file, &why)) {
      engine::Log::error("Screenshot '" + r.file + "' not written: " + why);
      noteWriteFailed();
    } else {
      engine::Trace::record("screenshot", {{"file", r.file}});
    }
  }
}

int Session::finish() {
  // A signal ends the run here like a quit, settings saved; the exit code tells it apart.
  const int signal = engine::QuitSignals::received();
  if (signal != 0)
    std::fprintf(stderr, "nappy-havoc: %s received: ending the run through its normal shutdown\n",
                 engine::QuitSignals::name(signal));
  if (started_) engine::Trace::record("end", {{"frames", int64_t{engine::Time::frameCount}}});
  if (started_ && options_.summary) {
    const int64_t frames = engine::Time::frameCount;
    std::string text = summary_.text({frames, static_cast<double>(engine::Time::time), seed_});
    if (options_.headless) text += screenshotHint(options_, frames, seed_);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  summary_.stop();
  engine::PlayerPrefs::Save();
  engine::Audio::shutdown();
  // A short trace or a missing screenshot is a failed run: whoever reads them next must not be fooled.
  const bool traceWritten = engine::Trace::close();
  started_ = false;
  if (!traceWritten || writeFailed_) return kExitFailure;
  return signal != 0 ? kExitSignalBase + signal : kExitOk;
}

}  // namespace app
