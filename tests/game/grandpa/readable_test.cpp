// GrandPa read at a glance, on the real game scene: the mark over his head
// takes one look a mood (angry, chasing, shocked) and hides while he is
// calm, the chase cue sounds once as each chase sets off, the chase bar's
// danger sign lights more arrows as he closes in, and the tip line says what
// made him angry.

#include <functional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/GameTexts.h"
#include "tests/game/grandpa/grandpa_fixture.h"

using namespace engine;

namespace grandpa_test {
namespace {

class Readable : public GrandPaScene {
 protected:
  void SetUp() override {
    GrandPaScene::SetUp();
    std::string which, error;
    ASSERT_TRUE(loadGameScene(&which, &error)) << error;
    ASSERT_EQ(which.rfind("file", 0), 0u) << which;
    std::string missing;
    ASSERT_TRUE(p.find(&missing)) << missing;
    Transform* mark = p.grandpaObject->transform()->Find("Head/AngerMark");
    ASSERT_NE(mark, nullptr) << "GrandPa's model has no mark";
    markRoot = mark->gameObject();
    for (const char* look : {"Angry", "Chase", "Shocked"}) {
      Transform* t = mark->Find(look);
      ASSERT_NE(t, nullptr) << "the mark has no " << look << " look";
      looks.push_back(t->gameObject());
    }
    GameObject* tips = GameObject::Find("Canvas/TipText");
    ASSERT_NE(tips, nullptr);
    tipLine = tips->GetComponent<Text>();
    ASSERT_NE(tipLine, nullptr);
    // Past the opening tips: the line is empty and free.
    tickSeconds(6.5f);
    ASSERT_EQ(tipLine->text(), "");
  }

  // Ticks with GrandPa held in the open middle of the TV lawn and the baby
  // `metres` west of him on the floor, so that he neither catches it nor
  // gives up unless told.
  void holdBabyFor(float seconds, float metres = 8) {
    const Vec3 him{6.3f, 0, 4.6f};
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i) {
      p.agent->Warp(him);
      placeBaby(him + Vec3(-metres, 0.05f, 0));
      // Put back every frame: no fall may build up under it.
      if (auto* body = p.baby->gameObject()->GetComponent<Rigidbody>()) body->setVelocity(Vec3::zero());
      tick();
    }
  }
  static int cues() {
    int n = 0;
    for (const TraceEvent* e : events("sound"))
      if (e->str("clip") == "chase") ++n;
    return n;
  }
  // The look on show, read off the model: "hidden" when the mark is off,
  // else the one child shown ("" when none or several are).
  std::string shownLook() const {
    if (!markRoot->activeSelf()) return "hidden";
    const char* names[] = {"angry", "chasing", "shocked"};
    std::string shown;
    for (size_t i = 0; i < looks.size(); ++i)
      if (looks[i]->activeSelf()) shown += shown.empty() ? names[i] : "+";
    return shown;
  }
  int litSteps() const {
    int lit = 0;
    for (int i = 1; i <= 3; ++i) {
      Transform* step = p.bar->transform()->Find("Danger/Step" + std::to_string(i));
      Image* image = step ? step->GetComponent<Image>() : nullptr;
      if (image && image->color.a > 0.9f) ++lit;
    }
    return lit;
  }

  GameObject* markRoot = nullptr;
  std::vector<GameObject*> looks;
  Text* tipLine = nullptr;
};

TEST_F(Readable, TheMarkFollowsHisMoodAndTheCueSoundsOncePerChase) {
  struct Step {
    const char* what;
    std::function<void(game::GrandPa&)> act;
    float seconds;  // held afterwards, the baby 8 m off
    const char* look;
    int cues;  // chase cues heard so far
  };
  const Step steps[] = {
      {"calm", [](game::GrandPa&) {}, 0.2f, "hidden", 0},
      {"angered: the lead-in", [](game::GrandPa& g) { g.GetAngry(); }, 0.5f, "angry", 0},
      {"off after the baby", [](game::GrandPa&) {}, 1.2f, "chasing", 1},
      {"still the same chase", [](game::GrandPa&) {}, 2.0f, "chasing", 1},
      {"scratched while chasing changes nothing", [](game::GrandPa& g) { g.GetAngryFrom("scratch"); }, 0.2f,
       "chasing", 1},
      {"held by the shock", [](game::GrandPa& g) { g.GetShocked(); }, 1.0f, "shocked", 1},
      {"the shock lets go: a fresh lead-in", [](game::GrandPa& g) { g.StopShockEffect(); }, 0.5f, "angry", 1},
      {"a fresh chase, a fresh cue", [](game::GrandPa&) {}, 1.2f, "chasing", 2},
      {"hit: flinching", [](game::GrandPa& g) { g.GetHit(); }, 0.1f, "angry", 2},
      {"after the flinch and the lead-in", [](game::GrandPa&) {}, 4.0f, "chasing", 3},
      {"hidden on request, whatever his mood", [](game::GrandPa& g) { g.HideMark(); }, 0.1f, "hidden", 3},
      {"shown again", [](game::GrandPa& g) { g.ShowMark(); }, 0.1f, "chasing", 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act(*p.grandpa);
    holdBabyFor(s.seconds);
    EXPECT_EQ(shownLook(), s.look);
    EXPECT_EQ(cues(), s.cues);
  }
  // The baby runs off past his far limit: he gives up and the mark goes.
  holdBabyFor(2.5f, p.grandpa->maxChaseDistance + 1);
  EXPECT_EQ(p.grandpa->mood(), "wandering");
  EXPECT_EQ(shownLook(), "hidden");
  EXPECT_EQ(cues(), 3) << "giving up is no chase start";
  // The trace names every change of look once, in order.
  std::string changes;
  for (const TraceEvent* e : events("grandpa_mark")) changes += e->str("look") + " ";
  EXPECT_EQ(changes, "angry chasing shocked angry chasing angry chasing hidden chasing hidden ");
}

TEST_F(Readable, TheDangerSignLightsMoreArrowsAsHeClosesIn) {
  p.grandpa->GetAngry();
  // From the far third to the near third of his range (1.4 m to 20 m in the scene).
  const std::pair<float, int> cases[] = {{17.0f, 1}, {10.0f, 2}, {4.0f, 3}};
  for (const auto& [metres, lit] : cases) {
    SCOPED_TRACE(std::to_string(metres) + " m");
    holdBabyFor(2.0f, metres);
    ASSERT_TRUE(p.bar->gameObject()->activeSelf());
    EXPECT_EQ(litSteps(), lit);
  }
  // The notches that cut the fill into segments are part of the bar.
  for (int i = 1; i <= 9; ++i) EXPECT_NE(p.bar->transform()->Find("Notch" + std::to_string(i)), nullptr) << i;
}

struct CauseCase {
  const char* name;
  std::function<void(game::GrandPa&)> anger;
  std::string_view tip;  // empty: the line stays empty
};
void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

class AngerCause : public Readable, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(AngerCause, TheTipLineSaysWhatMadeHimAngryAsTheChaseBegins) {
  const CauseCase& c = GetParam();
  if (c.tip.empty() && std::string(c.name) == "UnknownCause") log->expect("no anger cause 'tickle'");
  c.anger(*p.grandpa);
  // A flinch lasts its clip; the shock holds until let go. Then the chase begins and says why.
  ASSERT_TRUE(tickUntil(3, [this] { return p.grandpa->isAngry; }));
  EXPECT_EQ(tipLine->text(), c.tip);
  // It stays as long as an opening tip, then the line is free again.
  tickSeconds(2.1f);
  EXPECT_EQ(tipLine->text(), "");
}

GameObject* emitterTagged(const char* tag) {
  GameObject* go = GameObject::Create(std::string(tag) + "Emitter");
  go->tag = tag;
  return go;
}

const CauseCase kCauses[] = {
    {"Throw", [](game::GrandPa& g) { g.gameObject()->SendMessage("GetHit"); }, game::texts::kCauseThrow},
    {"Water",
     [](game::GrandPa& g) {
       GameObject* jet = emitterTagged("WaterParticles");
       jet->transform()->setPosition(g.transform()->position() + Vec3(2, 1, 0));
       g.OnParticleCollision(jet);
     },
     game::texts::kCauseWater},
    {"Shock",
     [](game::GrandPa& g) {
       g.OnParticleCollision(emitterTagged("ShockParticles"));
       g.StopShockEffect();
     },
     game::texts::kCauseShock},
    {"ScratchHim", [](game::GrandPa& g) { g.GetAngryFrom("scratch"); }, game::texts::kCauseScratchHim},
    {"Scratches", [](game::GrandPa& g) { g.GetAngryFrom("scratches"); }, game::texts::kCauseScratches},
    {"NoCauseGiven", [](game::GrandPa& g) { g.GetAngry(); }, ""},
    {"UnknownCause", [](game::GrandPa& g) { g.GetAngryFrom("tickle"); }, ""},
};
INSTANTIATE_TEST_SUITE_P(GameScene, AngerCause, ::testing::ValuesIn(kCauses),
                         [](const ::testing::TestParamInfo<CauseCase>& i) {
                           return std::string(i.param.name);
                         });

TEST_F(Readable, ACauseDuringTheOpeningTipsWaitsForThemAndTheNewestWins) {
  // A fresh scene: the opening tips are on.
  std::string which, error;
  ASSERT_TRUE(loadGameScene(&which, &error)) << error;
  std::string missing;
  ASSERT_TRUE(p.find(&missing)) << missing;
  Text* line = GameObject::Find("Canvas/TipText")->GetComponent<Text>();
  tickSeconds(0.5f);
  ASSERT_EQ(line->text(), game::texts::kTipThrow);
  p.grandpa->GetAngryFrom("scratch");
  p.grandpa->isAngry = false;  // as a flinch leaves him, so that the next anger speaks too
  p.grandpa->GetAngryFrom("scratches");
  tickSeconds(2);
  EXPECT_EQ(line->text(), game::texts::kTipAvoid) << "the opening tips keep their order and their texts";
  tickSeconds(2);
  EXPECT_EQ(line->text(), game::texts::kTipAnnoy);
  tickSeconds(2);
  EXPECT_EQ(line->text(), game::texts::kCauseScratches) << "after the last tip, the newest cause";
  tickSeconds(2.1f);
  EXPECT_EQ(line->text(), "");
}

}  // namespace
}  // namespace grandpa_test
