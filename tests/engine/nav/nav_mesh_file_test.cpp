/*
 * Saves a built house mesh to a cache file, loads it back and checks that only an intact file with
 * the expected hash is accepted. The fixture shares the mesh and its geometry hash across tests,
 * while each test writes into its own directory. The damage tests read a good file into memory,
 * alter a copy and write it back before loading. A last test checks that the hash follows the
 * geometry and the build settings.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/nav/nav_mesh.h"
#include "tests/engine/nav/test_house.h"

namespace engine {
namespace {

using Bytes = std::vector<char>;

Bytes readAll(const std::string& path) {
  // Binary mode keeps newline translation from changing bytes on some platforms. A file that
  // cannot be opened gives an empty result.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const Bytes& bytes) {
  // Truncation matters when a shorter case follows a longer one, as old bytes would otherwise
  // remain at the end. The stream closes on return, so the data is written out before the next
  // load.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class NavMeshCache : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    mesh_ = test::houseMesh();
    test::TriangleSoup h = test::makeHouse();
    hash_ = NavMesh::hashGeometry(h.vertices, h.indices, NavBuildSettings{});
  }
  void SetUp() override {
    ASSERT_TRUE(mesh_);
    // Named after the running test so that tests run side by side do not overwrite each other's
    // files.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("nav_cache_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / "house.navcache").string();
  }
  void TearDown() override {
    std::error_code ec;
    // The error_code form reports a failed removal instead of throwing, so a leftover directory
    // does not fail the test.
    std::filesystem::remove_all(dir_, ec);
  }
  static std::shared_ptr<NavMesh> mesh_;
  static uint64_t hash_;
  std::filesystem::path dir_;
  std::string path_;
};
std::shared_ptr<NavMesh> NavMeshCache::mesh_;
uint64_t NavMeshCache::hash_ = 0;

TEST_F(NavMeshCache, RoundTripGivesTheSameMesh) {
  ASSERT_TRUE(mesh_->saveToFile(path_, hash_));
  EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
  auto loaded = NavMesh::loadFromFile(path_, hash_);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->polygonCount(), mesh_->polygonCount());
  EXPECT_EQ(loaded->settings().cellSize, mesh_->settings().cellSize);
  EXPECT_EQ(loaded->settings().agentRadius, mesh_->settings().agentRadius);

  std::vector<Vec3> a, b;
  ASSERT_TRUE(mesh_->findPath(test::kGroundStart, test::kUpstairsGoal, &a));
  ASSERT_TRUE(loaded->findPath(test::kGroundStart, test::kUpstairsGoal, &b));
  // Exact equality is intended: the same mesh data must lead to the same corners, with no rounding
  // in between.
  EXPECT_EQ(a, b);
  EXPECT_EQ(loaded->debugTriangles(), mesh_->debugTriangles());

  // Saving the loaded mesh gives the same bytes: nothing is lost or added.
  const std::string again = (dir_ / "again.navcache").string();
  ASSERT_TRUE(loaded->saveToFile(again, hash_));
  EXPECT_EQ(readAll(again), readAll(path_));
}

TEST_F(NavMeshCache, StaleHashIsRejected) {
  ASSERT_TRUE(mesh_->saveToFile(path_, hash_));
  // The file is intact, so the hash is the only reason to refuse it.
  EXPECT_EQ(NavMesh::loadFromFile(path_, hash_ + 1), nullptr);
}

TEST_F(NavMeshCache, DamagedFilesAreRejected) {
  ASSERT_TRUE(mesh_->saveToFile(path_, hash_));
  const Bytes good = readAll(path_);
  // Ensures that the 60-byte cut and the fixed header offsets used below lie well inside the file.
  ASSERT_GT(good.size(), 200u);
  // A fixed seed gives the same garbage on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  Bytes garbage(good.size());
  for (char& c : garbage) c = static_cast<char>(rng());

  // Each maker works on its own copy of the good bytes, so damage from one case does not add to
  // the next.
  struct Case {
    const char* what;
    std::function<Bytes()> make;
  };
  const Case cases[] = {
      {"empty", [] { return Bytes{}; }},
      {"random bytes", [&] { return garbage; }},
      {"header only", [&] { return Bytes(good.begin(), good.begin() + 60); }},
      {"cut in half", [&] { return Bytes(good.begin(), good.begin() + good.size() / 2); }},
      {"one byte short", [&] { return Bytes(good.begin(), good.end() - 1); }},
      {"trailing bytes",
       [&] {
         Bytes b = good;
         b.push_back('x');
         return b;
       }},
      {"bad magic",
       [&] {
         Bytes b = good;
         b[0] ^= 0x55;
         return b;
       }},
      {"flipped byte in the mesh",
       [&] {
         Bytes b = good;
         // XOR with a nonzero value is certain to change the byte. In a 1000-byte file this hits
         // byte 750.
         b[b.size() * 3 / 4] ^= 0x10;
         return b;
       }},
      {"huge size field",
       [&] {
         Bytes b = good;
         // Four 0xff bytes read as 4294967295 in either byte order, a size the loader must refuse
         // rather than rely on.
         for (int i = 24; i < 28; ++i) b[i] = static_cast<char>(0xff);  // FileHeader::dataSize
         return b;
       }},
  };
  for (const Case& c : cases) {
    writeAll(path_, c.make());
    EXPECT_EQ(NavMesh::loadFromFile(path_, hash_), nullptr) << c.what;
  }
  EXPECT_EQ(NavMesh::loadFromFile((dir_ / "missing.navcache").string(), hash_), nullptr);
}

// A file that passes the checksum but holds a damaged tile (a bad write
// before checksumming, a hand-edited file) must be refused or load into
// something that still answers queries, never crash.
TEST_F(NavMeshCache, DamagedTileWithAValidChecksumNeverCrashes) {
  ASSERT_TRUE(mesh_->saveToFile(path_, hash_));
  const Bytes good = readAll(path_);
  // Cache layout: checksum (FNV-1a 64 of the tile) at byte 16, tile size at
  // byte 24, tile at the end of the file.
  uint32_t tileSize = 0;
  std::memcpy(&tileSize, &good[24], 4);
  // Keeps the subtraction below from wrapping round, as both values are unsigned.
  ASSERT_LT(tileSize, good.size());
  const size_t tileStart = good.size() - tileSize;
  // Recomputes the checksum over the tile and stores it in the header, so damage gets past that
  // check and reaches the tile parsing. The cast to unsigned char is needed: where char is signed,
  // a byte such as 0xff would otherwise be sign-extended and alter the upper bits of the hash.
  auto resum = [&](Bytes& b) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = tileStart; i < b.size(); ++i)
      h = (h ^ static_cast<unsigned char>(b[i])) * 1099511628211ull;
    std::memcpy(&b[16], &h, 8);
  };
  // If this copy of the checksum were wrong, each damaged file would be refused for its checksum
  // alone and the loop would prove nothing about tiles.
  Bytes same = good;
  resum(same);
  ASSERT_EQ(same, good) << "the test's checksum must match the cache's";

  std::mt19937 rng(11);
  int refused = 0;
  for (int i = 0; i < 1000; ++i) {
    Bytes b = good;
    // Overwrites one to eight bytes. Positions can repeat and a new value can equal the old one,
    // so some rounds may change very little.
    for (int k = 1 + rng() % 8; k > 0; --k) b[tileStart + rng() % tileSize] = static_cast<char>(rng());
    resum(b);
    writeAll(path_, b);
    auto loaded = NavMesh::loadFromFile(path_, hash_);
    if (!loaded) {
      ++refused;
      continue;
    }
    std::vector<Vec3> corners;
    // The results are ignored because a damaged mesh may give any answer; the queries only have to
    // return.
    loaded->findPath(test::kGroundStart, test::kUpstairsGoal, &corners);
    float y;
    loaded->sampleHeight(test::kUpstairsGoal, &y);
    loaded->debugTriangles();
  }
  EXPECT_GT(refused, 0) << "some of those damages are structural and must be caught";
}

TEST_F(NavMeshCache, SaveToAnUnwritablePlaceFails) {
  // Saving does not create missing directories; it reports failure instead.
  EXPECT_FALSE(mesh_->saveToFile((dir_ / "no_such_dir" / "x.navcache").string(), hash_));
}

TEST(NavMeshHash, ChangesWithGeometryAndSettings) {
  test::TriangleSoup h = test::makeHouse();
  const uint64_t base = NavMesh::hashGeometry(h.vertices, h.indices, NavBuildSettings{});
  EXPECT_EQ(base, NavMesh::hashGeometry(h.vertices, h.indices, NavBuildSettings{}));

  test::TriangleSoup moved = h;
  moved.vertices[5].y += 0.01f;
  EXPECT_NE(base, NavMesh::hashGeometry(moved.vertices, moved.indices, NavBuildSettings{}));

  test::TriangleSoup reordered = h;
  // Same vertices and same set of indices, but the first triangle is now wound the other way, so
  // the hash must depend on order.
  std::swap(reordered.indices[0], reordered.indices[1]);
  EXPECT_NE(base, NavMesh::hashGeometry(reordered.vertices, reordered.indices, NavBuildSettings{}));

  NavBuildSettings wider;
  wider.agentRadius = 0.4f;
  EXPECT_NE(base, NavMesh::hashGeometry(h.vertices, h.indices, wider));
}

}  // namespace
}  // namespace engine
