#include "app/session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <unistd.h>

#include "app/build_table.h"
#include "app/console.h"
#include "app/console_line.h"
#include "app/event_pipeline.h"
#include "app/event_text.h"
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
#include "engine/render/components.h"
#include "engine/render/render_system.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"
#include "game/bot/AutoPlayer.h"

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
  ScriptSystem(ScriptPlayer* player, game::bot::AutoPlayer* bot) : player_(player), bot_(bot) {}
  int order() const override { return engine::InputSystem::instance().order() - 1; }
  void beginFrame() override {
    player_->applyFrame(engine::Time::frameCount);
    // The bot's input takes the script's way in, at the same point of the frame.
    if (bot_) bot_->frame(engine::Time::frameCount);
  }

 private:
  ScriptPlayer* player_;
  game::bot::AutoPlayer* bot_;
};

// A replay draws nothing, yet the window's run it replays said when no
// camera drew: the same line at the same point of the frame keeps the two
// traces alike. (Other headless runs stay quiet, as they always were.)
class Session::CameraWatch : public engine::System {
 public:
  int order() const override { return 1000; }  // where the drawing would be
  void render(float) override {
    const bool none = engine::Camera::allDrawing().empty();
    if (none && !warned_) engine::Log::warning(engine::RenderSystem::kNoCameraWarning);
    warned_ = none;
  }

 private:
  bool warned_ = false;
};

Session::Session() = default;

void Session::removeReplayStore() {
  if (replayDir_.empty()) return;
  // The replay's own folder goes; a --data-dir it was given stays.
  engine::PlayerPrefs::close();
  std::error_code ec;
  fs::remove_all(replayDir_, ec);
  replayDir_.clear();
}

Session::~Session() {
  if (recorder_) recorder_->close();
  removeReplayStore();
  if (scriptSystem_) engine::World::get().removeSystem(scriptSystem_.get());
  if (cameraWatch_) engine::World::get().removeSystem(cameraWatch_.get());
  if (sceneListener_) engine::SceneManager::removeLoadedListener(sceneListener_);
  if (textObserver_) engine::Text::removeChangeObserver(textObserver_);
  if (clickObserver_) engine::Button::removeClickObserver(clickObserver_);
  engine::Trace::close();
  removeBotStore();  // a run that failed to start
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
  const bool replaying = !options.replayFile.empty();
  const std::string& file = replaying ? options.replayFile : options.scriptFile;
  if (file.empty()) return kExitOk;
  if (!loadScriptFile(file, &script_, error) || !checkScriptNames(script_, file, error)) return kExitUsage;
  if (replaying) {
    Recording recording;
    if (!readRecording(script_, file, &recording, error)) return kExitUsage;
    replay_ = std::move(recording);
  } else if (!refuseRecordingSteps(script_, file, error)) {
    return kExitUsage;
  }
  return takeRunSteps(file, error) ? kExitOk : kExitUsage;
}

bool Session::takeRunSteps(const std::string& file, std::string* error) {
  for (const ScriptStep& s : script_.steps) {
    if (s.kind == ScriptStep::Kind::FrameTime) {
      frameTimes_.emplace_back(s.first, s.value);
    } else if (s.kind == ScriptStep::Kind::Event) {
      engine::WindowEvent e;
      std::string why;
      if (!parseWindowEvent(s.command, &e, &why)) {
        *error = file + ":" + std::to_string(s.line) + ": " + why;
        return false;
      }
      events_.emplace_back(s.first, std::move(e));
    }
  }
  auto byFrame = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(events_.begin(), events_.end(), byFrame);
  std::stable_sort(frameTimes_.begin(), frameTimes_.end(), byFrame);
  return true;
}

int Session::start(const Options& given, std::string* error) {
  // Command-line faults first (exit 2), before anything is written.
  if (!inputsRead_ && readInputs(given, error) != kExitOk) return kExitUsage;
  options_ = given;
  if (replay_) {
    // The recording says how the run went; the command line said what to watch.
    const RecordingHeader& h = replay_->header;
    options_.seed = h.seed;
    options_.scene = h.scene;
    options_.frameTime = h.frameTime;
    if (replay_->endFrame)
      options_.frames =
          options_.frames ? std::min<int64_t>(*options_.frames, *replay_->endFrame) : *replay_->endFrame;
    else
      engine::Log::warning(
          "The recording has no end line (its run did not finish): replaying up to its last step.");
    if (!options_.frames && !options_.seconds) options_.frames = script_.lastFrame();
    std::string dir;
    if (!prepareReplayStore(h, given.dataDir, &dir, &replayDir_, error)) return kExitUsage;
    options_.dataDir = dir;
  }
  const Options& options = options_;
  // A replay keeps to what its run did on a focus change: a recording holds
  // the steps of the run's script, if it had one, besides the window's events.
  scripted_ = !options.scriptFile.empty() && !replay_;
  if (replay_)
    for (const ScriptStep& s : script_.steps)
      if (s.kind == ScriptStep::Kind::Axis || s.kind == ScriptStep::Kind::Press ||
          s.kind == ScriptStep::Kind::Hold || s.kind == ScriptStep::Kind::Key ||
          s.kind == ScriptStep::Kind::Do)
        scripted_ = true;
  engine::Application::setHeadless(options.headless);
  uint64_t seed = options.seed       ? *options.seed
                  : options.headless ? kDefaultHeadlessSeed
                                     : std::random_device{}();
  seed_ = seed;
  engine::Random::initState(seed);
  std::string assets = chooseAssetRoot(options);

  if (options.autoplay && !prepareBotStore(error)) return kExitUsage;
  // As it is before the store reads (and may clean) it.
  if (!options.recordFile.empty()) startPrefs_ = readSettingsFile(options.dataDir);
  // The store opens before the trace: its log names the folder, which differs
  // between machines, and a trace must not.
  if (!engine::PlayerPrefs::open(options_.dataDir)) {
    if (!options_.dataDir.empty()) {
      *error = "cannot use --data-dir '" + options_.dataDir + "' for the settings store";
      return kExitUsage;
    }
    engine::Log::warning("The settings store could not be opened; settings last until the game quits.");
  }
  // Before the trace too: its log line names the machine's sound driver.
  // Headless runs record sounds on the null device. Every run times them by
  // the frame clock, so that one-shots end at the same frame whether a sound
  // card plays them or not: a windowed recording replays headless.
  engine::AudioSystem& audio = engine::Audio::init(options.headless);
  audio.setClock([] { return static_cast<double>(engine::Time::unscaledTime); });
  // Indicators and pops find the screen by the main camera, drawn or not.
  engine::UiSystem::instance().useMainCameraProjector();

  if (!options.traceFile.empty() && !engine::Trace::open(options.traceFile, error)) return kExitUsage;
  if (!options.recordFile.empty()) {
    recorder_ = std::make_unique<Recorder>();
    if (!recorder_->open(options.recordFile, error)) return kExitUsage;
  }
  // Counting observes the trace and writes nothing to it: the file is the same with or without.
  if (options.summary) summary_.start();
  const engine::PrefsLoadReport& prefs = engine::PlayerPrefs::store().lastLoad();
  engine::Trace::record("run", {{"version", std::string(versionString())},
                                {"seed", std::to_string(seed)},
                                {"frameTime", double{options.frameTime}},
                                // A replay's trace is its recording's, this line too.
                                {"headless", replay_ ? replay_->header.headless : options.headless},
                                {"prefsFound", prefs.fileFound},
                                {"prefsUnreadable", prefs.unreadable},
                                {"prefsDropped", int64_t{prefs.droppedEntries}}});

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
  if (options.autoplay) {
    game::bot::AutoPlayOptions botOptions;
    botOptions.levels = options.autoplayLevels.value_or(0);
    bot_ = std::make_unique<game::bot::AutoPlayer>(botOptions);
  }
  scriptSystem_ = std::make_unique<ScriptSystem>(player_.get(), bot_.get());
  engine::World::get().addSystem(scriptSystem_.get());
  if (replay_ && !replay_->header.headless) {
    cameraWatch_ = std::make_unique<CameraWatch>();
    engine::World::get().addSystem(cameraWatch_.get());
  }
  if (!eventSink) {
    consoleLine_ = std::make_unique<ConsoleLine>(replay_ && replay_->header.console);
    eventSink = [line = consoleLine_.get()](const engine::WindowEvent& e) { dispatchWindowEvent(e, line); };
  }
  if (recorder_) {
    RecordingHeader h;
    h.version = versionString();
    h.seed = seed;
    h.scene = options.scene.empty() ? "0" : options.scene;
    const engine::Vec2 screen = engine::InputSystem::instance().screenSize();
    h.width = windowSize ? windowSize->first : static_cast<int>(screen.x);
    h.height = windowSize ? windowSize->second : static_cast<int>(screen.y);
    h.uiScale = currentUiScale();
    h.frameTime = options.frameTime;
    h.headless = options.headless;
    h.console = options.console;
    h.prefs = startPrefs_;
    recorder_->header(h);
    // The player kept the run's own steps; frame times and events are written as they happen.
    for (const ScriptStep& s : player_->script().steps) recorder_->step(s);
  }
  started_ = true;
  player_->applyFrame(0);
  takeScreenshots(0);
  if (replay_) {
    // Where the window mode sets its window's size: just after the start.
    const RecordingHeader& h = replay_->header;
    // The recording's starting store gave the first scene its UI scale; a
    // header that says otherwise was not made from that store.
    if (h.uiScale != currentUiScale()) {
      *error = "the recording was made at a UI scale of " + floatText(h.uiScale) +
               ", and its starting settings give " + floatText(currentUiScale());
      return kExitUsage;
    }
    engine::InputSystem::instance().setScreenSize(h.width, h.height);
    engine::UiSystem::instance().setScreenSize({static_cast<float>(h.width), static_cast<float>(h.height)});
  }
  return kExitOk;
}

void Session::dispatch(const engine::WindowEvent& e) {
  // It reaches the game before the next frame's tick: that frame's.
  if (recorder_) recorder_->event(engine::Time::frameCount + 1, e);
  // Here rather than in the window's loop, so a replay pauses where its run did.
  if (e.type == engine::WindowEvent::Type::FocusLost || e.type == engine::WindowEvent::Type::FocusGained) {
    windowFocusChanged(e.type == engine::WindowEvent::Type::FocusGained);
    // A script's held keys and fingers are the script's: another window taking
    // the display's focus must not let them go halfway through its steps.
    if (scripted_) return;
  }
  if (eventSink) eventSink(e);
}

void Session::frame(float realDt) {
  if (!started_) return;
  const int next = engine::Time::frameCount + 1;
  while (nextEvent_ < events_.size() && events_[nextEvent_].first <= next)
    dispatch(events_[nextEvent_++].second);
  while (nextFrameTime_ < frameTimes_.size() && frameTimes_[nextFrameTime_].first <= next)
    scriptDt_ = frameTimes_[nextFrameTime_++].second;
  const float dt = scriptDt_ ? *scriptDt_ : realDt;
  if (recorder_) recorder_->frameTime(next, dt);
  engine::World::get().tick(dt);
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
  if (!scripted_) {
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
  if (bot_ && bot_->done()) return true;
  std::optional<int64_t> limit = frameLimit(options_);
  return limit && engine::Time::frameCount >= *limit;
}

// The bot starts from a fresh store: a --data-dir that holds one is refused
// (the bot must not play over someone's progress), and without one it gets
// a temporary folder of its own, removed when the run ends.
bool Session::prepareBotStore(std::string* error) {
  std::error_code ec;
  if (!options_.dataDir.empty()) {
    if (fs::exists(fs::path(options_.dataDir) / engine::PrefsStore::kFileName, ec)) {
      *error = "option '--autoplay' starts from a fresh store, but '" + options_.dataDir +
               "' already holds one (" + engine::PrefsStore::kFileName + ")";
      return false;
    }
    return true;
  }
  fs::path dir = fs::temp_directory_path(ec) / ("nappy-havoc-autoplay-" + std::to_string(::getpid()));
  fs::remove_all(dir, ec);
  if (!fs::create_directories(dir, ec)) {
    *error = "option '--autoplay' cannot make a fresh store in '" + dir.string() + "': " + ec.message();
    return false;
  }
  options_.dataDir = dir.string();
  botStoreMade_ = true;
  return true;
}

void Session::removeBotStore() {
  if (!botStoreMade_) return;
  botStoreMade_ = false;
  std::error_code ec;
  fs::remove_all(options_.dataDir, ec);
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
  // The events a recorded window gave with its close, after its last frame.
  if (started_ && replay_ && replay_->endFrame && engine::Time::frameCount == *replay_->endFrame)
    while (nextEvent_ < events_.size() && events_[nextEvent_].first == engine::Time::frameCount + 1)
      dispatch(events_[nextEvent_++].second);
  if (started_) engine::Trace::record("end", {{"frames", int64_t{engine::Time::frameCount}}});
  const int botCode = bot_ && started_ ? bot_->finish(!bot_->done()) : 0;
  if (started_ && options_.summary) {
    const int64_t frames = engine::Time::frameCount;
    std::string text = summary_.text({frames, static_cast<double>(engine::Time::time), seed_});
    // A replay's input is its recording's, which a window run cannot be given.
    if (options_.headless && !replay_) text += screenshotHint(options_, frames, seed_);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  summary_.stop();
  if (recorder_) {
    if (started_) recorder_->end(engine::Time::frameCount);
    if (!recorder_->close()) {
      engine::Log::error("The recording '" + options_.recordFile + "' was not written whole (a full disk?)");
      writeFailed_ = true;
    }
  }
  engine::PlayerPrefs::Save();
  removeReplayStore();
  engine::Audio::shutdown();
  // A short trace or a missing screenshot is a failed run: whoever reads them next must not be fooled.
  const bool traceWritten = engine::Trace::close();
  started_ = false;
  removeBotStore();
  if (!traceWritten || writeFailed_) return kExitFailure;
  if (signal != 0) return kExitSignalBase + signal;
  return botCode != 0 ? kExitFailure : kExitOk;
}

}  // namespace app
