// Calm GrandPa: rooms drawn at random, every stop of a route reached and
// faced, the seat used only at the first TV-lawn stop and for as long as the
// two seat animations plus five seconds.

#include <algorithm>

#include "tests/game/grandpa/grandpa_fixture.h"

using namespace engine;

namespace grandpa_test {
namespace {

constexpr int kTvLawn = 1;

// The first `n` rooms a seed draws, as the wander routine draws them.
std::vector<int> draws(uint64_t seed, int n) {
  Random::initState(seed);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(Random::range(0, 4));
  Random::initState(seed);
  return out;
}

std::vector<int> routesTaken() {
  std::vector<int> out;
  for (const TraceEvent* e : events("grandpa_route")) out.push_back(static_cast<int>(number(e, "room")));
  return out;
}

TEST_F(GrandPaScene, WalksTheRoomsRandomDrawsPickAndReachesEveryStop) {
  const int kRoutes = 6;
  std::vector<int> expected = draws(20240601, kRoutes);
  load();
  // Closest approach to every stop of the route being walked.
  std::vector<std::vector<float>> closest;
  ASSERT_TRUE(tickUntil(400, [&] {
    int walked = count("grandpa_route");
    if (walked > static_cast<int>(closest.size())) {
      int room = routesTaken().back();
      closest.emplace_back(roomWaypoints()[static_cast<size_t>(room)].size(), 1e9f);
    }
    if (!closest.empty()) {
      int room = routesTaken().back();
      const auto& stops = roomWaypoints()[static_cast<size_t>(room)];
      for (size_t i = 0; i < stops.size(); ++i)
        closest.back()[i] = std::min(closest.back()[i], flatDistance(grandpaPosition(), stops[i].position));
    }
    return walked > kRoutes;  // the last route counted has been walked to its end
  }));
  std::vector<int> taken = routesTaken();
  taken.resize(kRoutes);
  EXPECT_EQ(taken, expected);
  for (size_t r = 0; r < static_cast<size_t>(kRoutes); ++r)
    for (size_t i = 0; i < closest[r].size(); ++i)
      EXPECT_LT(closest[r][i], 0.3f) << "route " << r << " (room " << taken[r] << ") stop " << i;
  EXPECT_FALSE(p.grandpa->isAngry);
  EXPECT_EQ(count("grandpa_angry"), 0);
}

TEST_F(GrandPaScene, SitsOnlyOnTheFirstTvLawnStopForFiveSecondsAndBothSeatAnimations) {
  // A seed whose first rooms include the TV lawn and others.
  uint64_t seed = 1;
  for (; seed < 500; ++seed) {
    std::vector<int> d = draws(seed, 4);
    if (d[0] != kTvLawn && std::count(d.begin(), d.end(), kTvLawn) == 1) break;
  }
  draws(seed, 0);
  load();
  Transform* seat = p.grandpa->TVLawnWaypoints.front().get();
  ASSERT_NE(seat, nullptr);

  float sitLength = 0, standUpLength = 0;
  std::vector<Vec3> sitPositions;
  std::vector<Vec3> sitForwards;
  Vec3 seatedAt;
  float seatedDrift = 0;
  ASSERT_TRUE(tickUntil(400, [&] {
    AnimatorStateView s = p.animator->GetCurrentAnimatorStateInfo(0);
    if (s.IsName("Sit")) sitLength = s.length;
    if (s.IsName("StandUp")) standUpLength = s.length;
    if (static_cast<int>(sitPositions.size()) < count("grandpa_sit")) {
      sitPositions.push_back(grandpaPosition());
      sitForwards.push_back(p.grandpaObject->transform()->forward());
      seatedAt = grandpaPosition();
    }
    if (count("grandpa_sit") > count("grandpa_stood_up"))
      seatedDrift = std::max(seatedDrift, flatDistance(grandpaPosition(), seatedAt));
    if (p.animator->GetBool("Sitting")) {
      EXPECT_EQ(p.grandpa->mood(), "sitting");
    }
    return count("grandpa_route") > 4;
  }));

  int tvVisits = 0;
  std::vector<int> taken = routesTaken();
  for (size_t i = 0; i + 1 < taken.size(); ++i) tvVisits += taken[i] == kTvLawn;
  ASSERT_EQ(tvVisits, 1);
  ASSERT_EQ(count("grandpa_sit"), 1) << "he sits once per TV-lawn visit and nowhere else";
  ASSERT_EQ(count("grandpa_stood_up"), 1);
  EXPECT_LT(flatDistance(sitPositions[0], seat->position()), 0.3f);
  EXPECT_GT(dot(sitForwards[0], seat->forward()), 0.999f) << "he faces the way the seat faces";
  EXPECT_LT(seatedDrift, 0.01f);

  ASSERT_GT(sitLength, 0);
  ASSERT_GT(standUpLength, 0);
  double seated = events("grandpa_stood_up")[0]->time - events("grandpa_sit")[0]->time;
  // The crossfades into each seat state add a little on top (0.2 s and 0.15 s
  // in the controller) and every wait ends on a frame.
  EXPECT_GE(seated, 5.0 + sitLength + standUpLength);
  EXPECT_LE(seated, 5.0 + sitLength + standUpLength + 0.5);
}

TEST_F(GrandPaScene, AnEmptyRoomIsSkippedAndAnotherDrawn) {
  SceneOptions o;
  o.laundryEmpty = true;
  const int kLaundry = 3;
  // A seed that draws the laundry early.
  uint64_t seed = 1;
  for (; seed < 500; ++seed) {
    std::vector<int> d = draws(seed, 3);
    if (d[0] != kLaundry && d[1] == kLaundry && d[2] != kLaundry) break;
  }
  std::vector<int> expected = draws(seed, 8);
  load(o);
  ASSERT_TRUE(tickUntil(300, [] { return count("grandpa_route") >= 3; }));
  std::vector<int> taken = routesTaken();
  expected.erase(std::remove(expected.begin(), expected.end(), kLaundry), expected.end());
  expected.resize(taken.size());
  EXPECT_EQ(taken, expected);
}

}  // namespace
}  // namespace grandpa_test
