// Delayed calls: Invoke, InvokeRepeating, CancelInvoke, IsInvoking.

#include <gmock/gmock.h>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAre;

// Checks when delayed calls fire, what cancels them and what happens when their object is hidden
// or destroyed. Caller logs each call with the frame number, so a due time can be read off as a
// frame. The tests step the loop with fixed 0.1 s frames, which puts frame n at n * 0.1 s while
// time is unscaled.
class Caller : public Recorder {
 public:
  void Ping() { log("ping@" + std::to_string(Time::frameCount)); }
  void Pong() { log("pong@" + std::to_string(Time::frameCount)); }
};

class InvokeTest : public CoreTest {
 protected:
  // Logging is switched down before the component is attached, and take() drops whatever attaching
  // recorded. The object takes over the unique_ptr, so the returned pointer does not own the
  // Caller.
  Caller* caller() {
    auto c = std::make_unique<Caller>();
    c->label = "C";
    c->logFrames = false;
    c->logLifecycle = false;
    auto* p = static_cast<Caller*>(GameObject::Create("Caller")->addComponent(std::move(c)));
    take();
    return p;
  }
};

TEST_F(InvokeTest, DelayedCallsRunOnceOrRepeatInScaledTime) {
  Caller* c = caller();
  c->Invoke(&Caller::Ping, 0.3f);
  c->InvokeRepeating(&Caller::Pong, 0.1f, 0.2f);
  EXPECT_TRUE(c->IsInvoking(&Caller::Ping));
  frames(2, 0.1f);
  EXPECT_TRUE(c->IsInvoking(&Caller::Ping));
  frames(4, 0.1f);
  EXPECT_FALSE(c->IsInvoking(&Caller::Ping));
  EXPECT_TRUE(c->IsInvoking(&Caller::Pong));
  // Pong is due at 0.1, 0.3 and 0.5 s, Ping at 0.3 s. In frame 3 both are due and Pong comes
  // first, though Ping was queued first.
  EXPECT_THAT(take(), ElementsAre("C.pong@1", "C.pong@3", "C.ping@3", "C.pong@5"));

  Time::timeScale = 0;  // paused: nothing is due
  frames(10, 0.1f);
  EXPECT_TRUE(take().empty());
  Time::timeScale = 1;
  frames(1, 0.1f);
  // The ten paused frames, 7 to 16, raise the frame count but leave scaled time at 0.6 s. Frame 17
  // reaches 0.7 s, Pong's next due time.
  EXPECT_THAT(take(), ElementsAre("C.pong@17"));
}

TEST_F(InvokeTest, CancelInvokeStopsOneMethodOrAll) {
  Caller* c = caller();
  c->Invoke(&Caller::Ping, 0.1f);
  c->Invoke(&Caller::Pong, 0.1f);
  c->CancelInvoke(&Caller::Ping);
  EXPECT_FALSE(c->IsInvoking(&Caller::Ping));
  EXPECT_TRUE(c->IsInvoking(&Caller::Pong));
  frames(2, 0.1f);
  EXPECT_THAT(take(), ElementsAre("C.pong@1"));

  c->InvokeRepeating(&Caller::Ping, 0.1f, 0.1f);
  c->Invoke(&Caller::Pong, 0.2f);
  // Without an argument it clears both the repeating and the single call.
  c->CancelInvoke();
  frames(3, 0.1f);
  EXPECT_TRUE(take().empty());
}

struct OwnerCase {
  const char* name;
  std::function<void(Caller*)> act;
  // Whether Ping is still expected after act has run.
  bool stillCalled;
};
void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }
class InvokeOwnerTest : public InvokeTest, public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(InvokeOwnerTest, DelayedCallsDieWithTheirObjectNotWithADisabledBehaviour) {
  Caller* c = caller();
  // act may destroy the object, so from then on the code goes through this reference and tests it
  // before use.
  Ref<Caller> ref = c;
  c->Invoke(&Caller::Ping, 0.3f);
  GetParam().act(c);
  if (ref && !ref->gameObject()->activeSelf())
    ref->gameObject()->SetActive(true);  // showing again brings nothing back
  // Runs to 0.5 s, well past the due time of 0.3 s, so a call that was merely late would still be
  // seen.
  frames(5, 0.1f);
  auto got = takeOnly("C.ping");
  if (GetParam().stillCalled) {
    EXPECT_THAT(got, ElementsAre("C.ping@3"));
  } else {
    EXPECT_TRUE(got.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Owners, InvokeOwnerTest,
    ::testing::Values(OwnerCase{"BehaviourDisabled", [](Caller* c) { c->setEnabled(false); }, true},
                      OwnerCase{"ObjectHidden", [](Caller* c) { c->gameObject()->SetActive(false); }, false},
                      OwnerCase{"ObjectDestroyed", [](Caller* c) { Destroy(c->gameObject()); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(InvokeTest, InvokeOnAHiddenObjectIsRefused) {
  LogCapture log;
  Caller* c = caller();
  c->gameObject()->SetActive(false);
  c->Invoke(&Caller::Ping, 0.1f);
  // The call is dropped at once, not kept until the object is shown.
  EXPECT_FALSE(c->IsInvoking(&Caller::Ping));
  EXPECT_TRUE(log.contains("inactive"));
}

}  // namespace
}  // namespace engine::testing
