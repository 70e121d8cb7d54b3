// Routines: when each wait resumes, children, stopping, ownership, faults.

#include <gmock/gmock.h>

#include <array>
#include <stdexcept>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAre;

// Runs coroutines through the frame loop and checks the exact order and frame of what they log.
// Runner holds the routine bodies; the fixture creates one with its own lifecycle and frame lines
// switched off. A test starts routines, advances with frames() and compares what take() hands
// back, which also empties the log. A first step runs inside StartRoutine, so lines marked @0
// appear before any frame has run. The scheduler's count then shows whether ended or stopped
// routines were let go.
std::string at() { return "@" + std::to_string(Time::frameCount); }

class Runner : public Recorder {
 public:
  // Filled in by the tests once StartRoutine has returned. A body may use them only after its
  // first wait, because its first step runs before the handle has been assigned.
  RoutineHandle self, other;
  // The starting values make both conditions hold their routine back: one waits for flag to turn
  // true, the other for busy to turn false.
  bool flag = false, busy = true;
  int immediate = 0, ticks = 0;

  Routine Steps(std::string tag) {
    log(tag + ".1" + at());
    co_await NextFrame();
    log(tag + ".2" + at());
    co_await NextFrame();
    log(tag + ".3" + at());
  }
  Routine WaitScaled(float s) {
    co_await Seconds(s);
    log("scaled" + at());
  }
  Routine WaitReal(float s) {
    co_await RealSeconds(s);
    log("real" + at());
  }
  Routine WaitUntilFlag() {
    co_await Until([this] { return flag; });
    log("until" + at());
  }
  Routine WaitWhileBusy() {
    co_await While([this] { return busy; });
    log("while" + at());
  }
  Routine Child(std::string tag) {
    log(tag + ".c1" + at());
    co_await NextFrame();
    log(tag + ".c2" + at());
  }
  Routine Parent() {
    log("p1" + at());
    co_await Child("k");
    log("p2" + at());
    co_await Child("m");
    log("p3" + at());
  }
  // Ends in its very first step, so a parent awaiting it has nothing to wait for and should go on
  // in the same frame.
  Routine Immediate() {
    ++immediate;
    co_return;
  }
  Routine ParentOfImmediate() {
    log("p1");
    co_await Immediate();
    log("p2" + at());
  }
  Routine Chain(int n) {
    for (int i = 0; i < n; ++i) co_await Immediate();
    log("chainDone" + at());
  }
  // Each child waits one frame, and the next one starts in the frame where the last ended, so n
  // children take n frames.
  Routine ChainOverFrames(int n) {
    for (int i = 0; i < n; ++i) co_await Child("x");
    log("overFramesDone" + at());
  }
  // The innermost level finishes first and each outer level then adds one wait of its own. Nest(3)
  // started in frame 3 logs nest0 in frame 4, nest1 in 5, nest2 in 6 and nest3 in 7.
  Routine Nest(int depth) {
    if (depth > 0) co_await Nest(depth - 1);
    co_await NextFrame();
    log("nest" + std::to_string(depth) + at());
  }
  Routine Ticker() {
    for (;;) {
      co_await NextFrame();
      ++ticks;
    }
  }
  Routine SelfStopper() {
    log("s1");
    co_await NextFrame();
    log("s2");
    StopRoutine(self);
    log("s2b");  // the current step runs to its next wait
    co_await NextFrame();
    log("s3");
  }
  // Stops itself along with the rest, yet its step runs on to the co_await. The child must not get
  // even its first step there, or "orphan.c1" would show up in the log.
  Routine StopThenAwaitChild() {
    co_await NextFrame();
    StopAllRoutines();
    co_await Child("orphan");
    log("after");
  }
  // Two of these run side by side and only one is told to stop the other. The second log line
  // tells which of them lived past the first resume.
  Routine Stopper(std::string tag, bool stopsOther) {
    co_await NextFrame();
    log(tag + at());
    if (stopsOther) StopRoutine(other);
    co_await NextFrame();
    log(tag + ".again" + at());
  }
  // Runs as the awaited child while self names its parent, so the stop has to reach from the
  // parent down to the routine that is running right now.
  Routine ChildStopsParent() {
    co_await NextFrame();
    log("child.stops");
    StopRoutine(self);  // self is the parent here
    co_await NextFrame();
    log("child.again");
  }
  Routine ParentOfStopper() {
    co_await ChildStopsParent();
    log("parent.again");
  }
  // Keeps N bytes of its own across its waits and counts the frames in
  // which they were not what it wrote: frames of one size share free lists,
  // so two live routines given the same memory would spoil each other's.
  template <size_t N>
  Routine Keeper(unsigned char seed, int steps) {
    // Used on both sides of a wait, so it lives in the coroutine frame, and N sets how large that
    // frame is.
    std::array<unsigned char, N> mine;
    for (int step = 0; step < steps; ++step) {
      // The pattern depends on the seed and shifts by one each step. The cast wraps it at 256 in
      // the same way here and in the check below.
      for (size_t i = 0; i < N; ++i) mine[i] = static_cast<unsigned char>(seed + i + step);
      co_await NextFrame();
      for (size_t i = 0; i < N; ++i) {
        if (mine[i] != static_cast<unsigned char>(seed + i + step)) {
          ++spoiled;
          break;
        }
      }
    }
    ++kept;
  }
  int spoiled = 0, kept = 0;

  // With true the exception leaves the body during the StartRoutine call; with false it comes up
  // while the scheduler is resuming routines in a frame.
  Routine Thrower(bool inFirstStep) {
    if (inFirstStep) throw std::runtime_error("bad first step");
    co_await NextFrame();
    throw std::runtime_error("bad later step");
  }
};

class RoutineTest : public CoreTest {
 protected:
  // The label and the switches are set before the component is added, and take() drops whatever
  // was logged up to then, so a test begins with an empty log. The object owns the component; the
  // returned pointer only borrows it.
  Runner* runner(std::string label = "R") {
    auto r = std::make_unique<Runner>();
    r->label = std::move(label);
    r->logFrames = false;
    r->logLifecycle = false;
    auto* p = static_cast<Runner*>(GameObject::Create("Runner")->addComponent(std::move(r)));
    take();
    return p;
  }
};

TEST_F(RoutineTest, FirstStepRunsInsideStartRoutineAndNextFrameNeverResumesInTheSameFrame) {
  Runner* r = runner();
  r->StartRoutine(r->Steps("out"));
  EXPECT_THAT(take(), ElementsAre("R.out.1@0"));

  // Both hooks start a routine in frame 2, one before that frame's resume pass and one after it.
  // Even the early one must wait for frame 3: upd.1 comes before out.3 in frame 2, but upd.2 only
  // follows in the next frame.
  r->onUpdate = [](Recorder& me) {
    if (Time::frameCount == 2) me.StartRoutine(static_cast<Runner&>(me).Steps("upd"));
  };
  r->onLateUpdate = [](Recorder& me) {
    if (Time::frameCount == 2) me.StartRoutine(static_cast<Runner&>(me).Steps("late"));
  };
  frames(5);
  EXPECT_THAT(take(), ElementsAre("R.out.2@1", "R.upd.1@2", "R.out.3@2", "R.late.1@2", "R.upd.2@3",
                                  "R.late.2@3", "R.upd.3@4", "R.late.3@4"));
}

TEST_F(RoutineTest, SecondsWaitScaledTimeAndFreezeWhilePausedWhileRealSecondsRunOn) {
  Runner* r = runner();
  r->StartRoutine(r->WaitScaled(0.25f));
  frames(3, 0.1f);
  // After two frames 0.2 s have passed, short of 0.25; the third brings 0.3.
  EXPECT_THAT(take(), ElementsAre("R.scaled@3"));

  Time::timeScale = 0;
  r->StartRoutine(r->WaitScaled(0.5f));
  r->StartRoutine(r->WaitReal(0.5f));
  frames(10, 0.1f);
  // Started after frame 3, the real wait needs five frames of 0.1 s and ends in frame 8, though
  // scaled time stands still.
  EXPECT_THAT(take(), ElementsAre("R.real@8"));
  Time::timeScale = 1;
  frames(10, 0.1f);
  // Frames 4 to 13 were paused and add nothing to the scaled wait, so its five frames are 14 to
  // 18.
  EXPECT_THAT(take(), ElementsAre("R.scaled@18"));
}

TEST_F(RoutineTest, UntilAndWhileAreCheckedOnceAFrameAfterUpdate) {
  Runner* r = runner();
  r->StartRoutine(r->WaitUntilFlag());
  r->StartRoutine(r->WaitWhileBusy());
  r->onUpdate = [](Recorder& me) {
    auto& run = static_cast<Runner&>(me);
    // Set during Update and seen in the same frame, since the conditions are checked after it.
    if (Time::frameCount == 3) run.flag = true;
    if (Time::frameCount == 4) run.busy = false;
  };
  frames(6);
  EXPECT_THAT(take(), ElementsAre("R.until@3", "R.while@4"));
}

TEST_F(RoutineTest, AwaitedChildRunsItsFirstStepAtOnceAndItsParentGoesOnWhenItEnds) {
  Runner* r = runner();
  r->StartRoutine(r->Parent());
  EXPECT_THAT(take(), ElementsAre("R.p1@0", "R.k.c1@0"));
  frames(3);
  // In frame 1 the first child ends, the parent goes on and the second child takes its first step,
  // all in one pass.
  EXPECT_THAT(take(), ElementsAre("R.k.c2@1", "R.p2@1", "R.m.c1@1", "R.m.c2@2", "R.p3@2"));

  r->StartRoutine(r->ParentOfImmediate());  // a child that never waits: no frame lost
  EXPECT_THAT(take(), ElementsAre("R.p1", "R.p2@3"));

  r->StartRoutine(r->Nest(3));  // every level waits one frame after its child ends
  frames(5);
  EXPECT_THAT(take(), ElementsAre("R.nest0@4", "R.nest1@5", "R.nest2@6", "R.nest3@7"));
}

TEST_F(RoutineTest, LongChainsOfChildrenNeitherOverflowNorPileUp) {
  Runner* r = runner();
  // If every finished child resumed its parent through a nested call, this many in a row would
  // risk running out of stack.
  constexpr int kSteps = 200000;
  r->StartRoutine(r->Chain(kSteps));
  EXPECT_EQ(r->immediate, kSteps);
  EXPECT_THAT(take(), ElementsAre("R.chainDone@0"));
  EXPECT_LE(routineScheduler().count(), 1u) << "finished children should be freed as they end";

  r->StartRoutine(r->ChainOverFrames(50));  // one frame per child, not two
  frames(50);
  auto got = takeOnly("R.overFramesDone");
  EXPECT_THAT(got, ElementsAre("R.overFramesDone@50"));
  frames(1);
  EXPECT_EQ(routineScheduler().count(), 0u);
}

TEST_F(RoutineTest, StoppedRoutineNeverResumesEvenWhileWaiting) {
  Runner* r = runner();
  RoutineHandle h = r->StartRoutine(r->WaitScaled(0.3f));
  RoutineHandle u = r->StartRoutine(r->WaitUntilFlag());
  EXPECT_TRUE(routineScheduler().isRunning(h));
  r->StopRoutine(h);
  r->StopRoutine(h);   // twice is harmless
  r->StopRoutine({});  // so is an empty handle
  EXPECT_FALSE(routineScheduler().isRunning(h));
  // The condition is made true before the stop, so the routine is ready to go on and only the stop
  // can hold it back.
  r->flag = true;
  r->StopRoutine(u);
  frames(10);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(routineScheduler().count(), 0u);
}

TEST_F(RoutineTest, RoutineThatStopsItselfFinishesItsStepAndNeverResumes) {
  Runner* r = runner();
  r->self = r->StartRoutine(r->SelfStopper());
  frames(5);
  EXPECT_THAT(take(), ElementsAre("R.s1", "R.s2", "R.s2b"));
}

TEST_F(RoutineTest, StoppedRoutineStartsNoChildAfterwards) {
  Runner* r = runner();
  r->StartRoutine(r->StopThenAwaitChild());
  frames(5);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(routineScheduler().count(), 0u);
}

// The expected lines depend on start order, because the routine started first is also resumed
// first in a pass.
struct StopCase {
  const char* name;
  bool firstStopsSecond;
  std::vector<std::string> expected;
};
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }
class StopInPassTest : public RoutineTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopInPassTest, RoutineStoppedByAnotherInTheSameResumePassNeverResumes) {
  Runner* r = runner();
  bool firstStops = GetParam().firstStopsSecond;
  RoutineHandle first = r->StartRoutine(r->Stopper("first", firstStops));
  RoutineHandle second = r->StartRoutine(r->Stopper("second", !firstStops));
  // The second handle does not exist until both routines have started. Setting it this late works
  // because Stopper reads other only after its first wait.
  r->other = firstStops ? second : first;
  frames(4);
  auto got = take();
  EXPECT_EQ(got, GetParam().expected);
}

// When the earlier one stops the later, the later never logs at all. The other way round, the
// first has already logged in frame 1 and loses only its second line.
INSTANTIATE_TEST_SUITE_P(
    Directions, StopInPassTest,
    ::testing::Values(
        StopCase{"EarlierStopsLater", true, {"R.first@1", "R.first.again@2"}},
        StopCase{"LaterStopsEarlierThatAlreadyRan", false, {"R.first@1", "R.second@1", "R.second.again@2"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, StoppingAParentStopsTheChildItWaitsOn) {
  Runner* r = runner();
  RoutineHandle p = r->StartRoutine(r->Parent());
  take();
  r->StopRoutine(p);
  frames(3);
  EXPECT_TRUE(take().empty());

  // A child stopping the parent that waits on it: neither goes on.
  r->self = r->StartRoutine(r->ParentOfStopper());
  frames(3);
  EXPECT_THAT(take(), ElementsAre("R.child.stops"));
  EXPECT_EQ(routineScheduler().count(), 0u);
}

TEST_F(RoutineTest, StopAllRoutinesStopsOnlyThisBehavioursRoutines) {
  Runner* a = runner("A");
  Runner* b = runner("B");
  // A plain routine and one waiting on a child, so the stop has to clear both kinds while B keeps
  // ticking.
  a->StartRoutine(a->Ticker());
  a->StartRoutine(a->Parent());
  b->StartRoutine(b->Ticker());
  take();
  a->StopAllRoutines();
  frames(3);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(a->ticks, 0);
  EXPECT_EQ(b->ticks, 3);
}

struct OwnerCase {
  const char* name;
  std::function<void(Runner*)> act;
  bool keepsRunning;
};
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }
class RoutineOwnerTest : public RoutineTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(RoutineOwnerTest, RoutinesDieWithTheirObjectNotWithADisabledBehaviour) {
  GameObject* parent = GameObject::Create("Parent");
  Runner* r = runner();
  r->transform()->SetParent(parent->transform());
  r->StartRoutine(r->Ticker());
  frames(2);
  ASSERT_EQ(r->ticks, 2);
  // Some cases destroy the runner, which leaves r dangling. The Ref turns empty then, and it is
  // tested before r is used again.
  Ref<Runner> ref = r;
  GetParam().act(r);
  frames(3);
  if (GetParam().keepsRunning) {
    ASSERT_TRUE(ref);
    EXPECT_EQ(r->ticks, 5);
  } else if (ref) {
    EXPECT_EQ(r->ticks, 2);
    // Either the object or its parent may be the hidden one, so both are shown again. The tick
    // count must stay at 2 all the same.
    r->gameObject()->SetActive(true);  // showing it again does not bring a routine back
    r->transform()->parent()->gameObject()->SetActive(true);
    frames(3);
    EXPECT_EQ(r->ticks, 2);
  }
  EXPECT_EQ(routineScheduler().count(), GetParam().keepsRunning ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, RoutineOwnerTest,
    ::testing::Values(OwnerCase{"BehaviourDisabled", [](Runner* r) { r->setEnabled(false); }, true},
                      OwnerCase{"ObjectHidden", [](Runner* r) { r->gameObject()->SetActive(false); }, false},
                      OwnerCase{"ParentHidden",
                                [](Runner* r) { r->transform()->parent()->gameObject()->SetActive(false); },
                                false},
                      OwnerCase{"ObjectDestroyed", [](Runner* r) { Destroy(r->gameObject()); }, false},
                      OwnerCase{"BehaviourDestroyed", [](Runner* r) { Destroy(r); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, ExceptionInARoutineIsLoggedAndTheGameGoesOn) {
  LogCapture log;
  Runner* r = runner();
  r->StartRoutine(r->Thrower(true));
  EXPECT_TRUE(log.contains("bad first step"));
  r->StartRoutine(r->Thrower(false));
  // Started after the thrower, so it is resumed later in the same pass. Three ticks in three
  // frames show that the exception did not cut the pass short.
  r->StartRoutine(r->Ticker());
  frames(3);
  EXPECT_TRUE(log.contains("bad later step"));
  EXPECT_EQ(r->ticks, 3);
  EXPECT_EQ(routineScheduler().count(), 1u);
}

TEST_F(RoutineTest, RoutinesOfManySizesAliveAtOnceKeepTheirOwnState) {
  Runner* r = runner();
  unsigned char seed = 0;
  // Small frames, frames near the largest kept size and frames past it, more
  // of each at once than are kept spare; twice, so that the second wave runs
  // in the frames the first one gave back.
  for (int wave = 0; wave < 2; ++wave) {
    for (int copy = 0; copy < 5; ++copy) {
      // Adding 7 wraps at 256 without repeating a value over these 60 routines, so no two share a
      // seed. Lengths run from 3 to 7 steps, so memory comes back at different times, and all are
      // done within the 10 frames.
      r->StartRoutine(r->Keeper<8>(seed += 7, 3 + copy));
      r->StartRoutine(r->Keeper<200>(seed += 7, 3 + copy));
      r->StartRoutine(r->Keeper<500>(seed += 7, 3 + copy));
      r->StartRoutine(r->Keeper<950>(seed += 7, 3 + copy));
      r->StartRoutine(r->Keeper<1100>(seed += 7, 3 + copy));
      r->StartRoutine(r->Keeper<5000>(seed += 7, 3 + copy));
    }
    frames(10);
    EXPECT_EQ(routineScheduler().count(), 0u);
  }
  // Two waves of five copies in six sizes.
  EXPECT_EQ(r->kept, 60);
  EXPECT_EQ(r->spoiled, 0);
}

TEST_F(RoutineTest, StartRoutineOnAHiddenObjectIsRefused) {
  LogCapture log;
  Runner* r = runner();
  r->gameObject()->SetActive(false);
  // Steps logs in its first step, so the empty log below shows that the body never began.
  RoutineHandle h = r->StartRoutine(r->Steps("x"));
  EXPECT_FALSE(h);
  EXPECT_TRUE(take().empty());
  EXPECT_TRUE(log.contains("inactive"));
}

}  // namespace
}  // namespace engine::testing
