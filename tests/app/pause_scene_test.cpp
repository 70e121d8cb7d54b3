// Pause on the real game scene, driven by scripts as a tester would: Escape
// opens the pause panel, gameplay input of every kind does nothing while it
// is up, the panel's sensitivity slider still follows a finger, and Escape
// closes it again. The run is the app's own session, in-process, so the test
// can read the baby, the camera and the input each frame.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/core/component.h"
#include "engine/core/console.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/slider.h"
#include "game/player/AnimalController.h"
#include "game/player/PickAndThrow.h"
#include "game/player/TouchOrbitCamera.h"

using namespace game;  // the game's components, by their design names

namespace app {
namespace {
namespace fs = std::filesystem;
using engine::GameObject;
using engine::Input;

// Frames of the shared plan. The baby stands by the football with the camera
// on it, so a Pick in play would pick it up.
constexpr int kPauseFrame = 20;
constexpr int kResumeFrame = 100;
constexpr int kLastFrame = 130;
constexpr const char* kPlan =
    "0    do teleport Player 5 0.1 0\n"
    "10   do aim football\n"
    "20   key Escape\n"
    "# the pause panel's sensitivity slider (0.5..8 across 760..1320 px of 1920): down, drag, let go\n"
    "40   do touch down 1 0.45 0.4167\n"
    "45   do touch move 1 0.6 0.4167\n"
    "50   do touch up 1 0.6 0.4167\n"
    "100  key Escape\n";

// What the game's components could read each frame.
struct Seen {
  int frame = 0;
  bool paused = false;
  std::string input;  // every gameplay axis off 0 and button held or down, "" when none
};

class InputProbe : public engine::Behaviour {
 public:
  std::vector<Seen>* log = nullptr;
  void Update() override {
    Seen s{engine::Time::frameCount, engine::Time::timeScale == 0, ""};
    for (const char* a : {"Horizontal", "Vertical", "Mouse X", "Mouse Y"})
      if (Input::GetAxisRaw(a) != 0 || Input::GetAxis(a) != 0) s.input += std::string(a) + " ";
    for (const char* b : {"Jump", "Pick", "Scratch", "WaterFire"}) {
      if (Input::GetButton(b)) s.input += std::string(b) + " ";
      if (Input::GetButtonDown(b)) s.input += std::string(b) + "Down ";
    }
    log->push_back(s);
  }
};

// One field of every captured trace event of a type, in order.
std::vector<std::string> events(const std::string& type, const std::string& field) {
  std::vector<std::string> out;
  for (const engine::TraceEvent& e : engine::Trace::captured())
    if (e.type == type) out.push_back(e.str(field));
  return out;
}

// The game scene at one frame, as the cases judge it.
struct State {
  engine::Vec3 baby;
  engine::Vec3 moveDir;
  float yaw = 0;
  bool jumping = false;
  bool holding = false;
};

struct PauseCase {
  const char* name;
  const char* input;  // script lines of the gameplay input tried during the pause
  // Judges the game between the pause and the resume; `during` is frame kResumeFrame - 1.
  std::function<void(const State& paused, const State& during)> check;
};
void PrintTo(const PauseCase& c, std::ostream* os) { *os << c.name; }

class PauseScene : public ::testing::TestWithParam<PauseCase> {
 protected:
  void SetUp() override {
    engine::Log::setQuiet(true);
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::console().clear();
    engine::PlayerPrefs::resetForTests();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised names have one
    dir_ = fs::temp_directory_path() / ("nh_pause_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::Trace::setCapture(true);
    engine::Trace::clearCaptured();
  }
  void TearDown() override {
    engine::Trace::setCapture(false);
    engine::Trace::clearCaptured();
    engine::console().clear();
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::PlayerPrefs::resetForTests();
    engine::Time::timeScale = 1;
    engine::Log::setQuiet(false);
    fs::remove_all(dir_);
  }
  State state() const {
    State s;
    if (GameObject* p = GameObject::Find("Player")) {
      s.baby = p->transform()->position();
      if (auto* c = p->GetComponent<AnimalController>()) {
        s.jumping = c->isJumping;
        s.moveDir = c->moveDir;
      }
      if (auto* k = p->GetComponent<PickAndThrow>()) s.holding = k->isHolding;
    }
    if (GameObject* cam = GameObject::Find("MainCamera"))
      if (auto* o = cam->GetComponent<TouchOrbitCamera>()) s.yaw = o->yaw;
    return s;
  }

  // Plays the plan with `extra` script lines; per frame, what the probe saw.
  void play(const std::string& extra) {
    fs::path script = dir_ / "script.txt";
    std::ofstream(script) << kPlan << extra;
    Options o;
    o.headless = true;
    o.scene = "Game";
    o.frames = kLastFrame;
    o.scriptFile = script.string();
    o.dataDir = (dir_ / "data").string();
    std::string error;
    ASSERT_EQ(session_.start(o, &error), kExitOk) << error;
    auto* probe = GameObject::Create("InputProbe")->AddComponent<InputProbe>();
    probe->log = &seen;
    while (!session_.finished()) {
      session_.frame(o.frameTime);
      int f = engine::Time::frameCount;
      if (f == kPauseFrame + 1) atPause = state();
      if (f == kResumeFrame - 1) beforeResume = state();
      if (f == kResumeFrame + 1) afterResume = engine::Time::timeScale;
    }
    session_.finish();
  }

  fs::path dir_;
  Session session_;
  std::vector<Seen> seen;
  State atPause, beforeResume;
  float afterResume = -1;
};

const PauseCase kCases[] = {
    {"Move", "30-99 axis Vertical 1\n30-99 key W\n",
     [](const State& a, const State& b) {
       EXPECT_EQ(b.moveDir.magnitude(), 0) << "a crawl was wanted while paused";
       EXPECT_LT(distance(a.baby, b.baby), 0.01f);
     }},
    {"Look", "30-99 axis Mouse X 4\n30-99 axis Mouse Y 2\n",
     [](const State& a, const State& b) { EXPECT_EQ(a.yaw, b.yaw) << "the camera turned while paused"; }},
    {"Jump", "40 press Jump\n60 key Space\n",
     [](const State& a, const State& b) {
       EXPECT_FALSE(b.jumping);
       EXPECT_LT(distance(a.baby, b.baby), 0.01f);
     }},
    {"Pick", "40 press Pick\n60 key E\n",
     [](const State&, const State& b) {
       EXPECT_FALSE(b.holding) << "the aimed football was picked up while paused";
       EXPECT_TRUE(events("pick", "object").empty());
     }},
    {"Scratch", "40 press Scratch\n60 key Q\n", [](const State&, const State&) {}},
    {"Fire", "30-60 hold WaterFire\n70 key F\n", [](const State&, const State&) {}},
};

TEST_P(PauseScene, GameplayInputDoesNothingWhileTheSliderStillMoves) {
  const PauseCase& c = GetParam();
  play(c.input);
  if (HasFatalFailure()) return;
  for (const std::string& cmd : events("command", "result"))
    EXPECT_EQ(cmd.find("error"), std::string::npos) << cmd;

  // Escape paused in its frame and resumed in its frame, through the panel.
  std::vector<std::string> shown = events("shown", "path");
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Canvas/PausePanel"), shown.end());
  EXPECT_EQ(afterResume, 1.0f) << "the second Escape resumed";

  for (const Seen& s : seen)
    if (s.frame > kPauseFrame && s.frame <= kResumeFrame) {
      // The resume frame's input was sampled paused; the hub resumes in its Update.
      if (s.frame < kResumeFrame) {
        EXPECT_TRUE(s.paused) << "frame " << s.frame;
      }
      EXPECT_EQ(s.input, "") << "frame " << s.frame;
    }
  c.check(atPause, beforeResume);

  // The finger moved the slider: the camera and the store have its value.
  auto touched = events("command", "result");
  EXPECT_NE(std::find(touched.begin(), touched.end(), "finger 1 down on Canvas/PausePanel/SensitivitySlider"),
            touched.end());
  float value = engine::PlayerPrefs::GetFloat("Sensitivity", -1);
  // The knob's centre travels a little short of the track's ends.
  const float along = engine::sliderValueAt(engine::UiBox{760, 0, 560, 40}, 1.0f, 0.6f * 1920);
  EXPECT_NEAR(value, 0.5f + along * 7.5f, 0.1f) << "where the finger let go";
  GameObject* cam = GameObject::Find("MainCamera");
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->GetComponent<TouchOrbitCamera>()->sensitivity.x, value);
}

INSTANTIATE_TEST_SUITE_P(Inputs, PauseScene, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Buttons held across the pause: the one held when it began and the one
// pressed during it fire nothing when it ends, though both are still down.
TEST_F(PauseScene, HeldButtonsFireNoPressOnResume) {
  play("10-120 hold Jump\n40-120 hold Pick\n");
  if (HasFatalFailure()) return;
  std::vector<int> jumps, picks;
  for (const Seen& s : seen) {
    if (s.input.find("JumpDown") != std::string::npos) jumps.push_back(s.frame);
    if (s.input.find("PickDown") != std::string::npos) picks.push_back(s.frame);
  }
  EXPECT_EQ(jumps, std::vector<int>{10}) << "one press, before the pause";
  EXPECT_TRUE(picks.empty());
  EXPECT_TRUE(events("pick", "object").empty());
  EXPECT_FALSE(state().holding);
}

}  // namespace
}  // namespace app
