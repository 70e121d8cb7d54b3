// The one JSON reader: every damaged text comes back as a fault that says
// where (JSON pointer, line and column) and what, never as an exception.

#include "engine/core/json_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>

#include "tests/support/damaged_json.h"

namespace engine {
namespace {
using nlohmann::json;
using test_support::nestedArrays;
using test_support::with;
using test_support::zeros;

// Feeds damaged, oversized and unreadable input to parseJson and readJsonFile, and values of the
// wrong type or range to the typed reads. A refused text or file must return false and fill a
// JsonFault, whose pointer and message are compared with a table; a refused typed read gives an
// empty result. Most cases are rows of such tables, run under SCOPED_TRACE so that a failure names
// its row.
struct TextCase {
  const char* what;
  std::string text;
  // Only the start of the fault's pointer, so a very deep one can be given as "/0/0/0". An empty
  // string sets no condition.
  std::string pointer;
  std::string message;  // a part of the fault's message
};

TEST(JsonFile, DamagedTextsAreFaultsWithAPlace) {
  // The @ marks where with() puts the damaged value, as entry 1 of the array at /a/b. For 1e999
  // that value fills columns 17 to 21, and the fault names its last column.
  const std::string obj = R"({"a": {"b": [1, @]}})";
  // Pointers escape key characters: "/" becomes ~1 and "~" becomes ~0, so the key a/b~ reads
  // a~1b~0. In the truncated text the array already holds entries 0 and 1, so the fault is at
  // index 2.
  const TextCase cases[] = {
      {"number beyond the double range", with(obj, "1e999"), "/a/b/1", "line 1, column 21: number overflow"},
      {"negative number beyond the double range", with(obj, "-1e999"), "/a/b/1", "number overflow"},
      {"bytes that are not UTF-8", with(obj, std::string("\"") + test_support::kNotUtf8 + "\""), "/a/b/1",
       "ill-formed UTF-8"},
      {"truncated", R"({"a": {"b": [1, 2)", "/a/b/2", "unexpected end of input"},
      {"after a complete value", R"({"a": 1 "b": 2})", "", "line 1, column 11"},
      {"on a later line", "{\"a\": 1,\n \"b\": [1,\n  x]}", "/b/1", "line 3, column 3"},
      {"deep nesting", nestedArrays(100000), "/0/0/0", "nested deeper than 128"},
      {"a huge array", with(obj, zeros(1'000'001).substr(1)), "/a/b",
       "more than 1000000 entries in one array"},
      {"empty", "", "", "empty"},
      {"blank", " \n\t ", "", "empty"},
      {"a key with a slash", R"({"a/b~": [})", "/a~1b~0/0", "not valid JSON"},
      {"two values", "{} {}", "", "unexpected '{'"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as a non-null value, so the null check below proves that a failed parse clears the
    // output.
    json out = 7;
    JsonFault fault;
    EXPECT_FALSE(parseJson(c.text, &out, &fault));
    EXPECT_TRUE(out.is_null());
    EXPECT_EQ(fault.pointer.substr(0, c.pointer.size()), c.pointer) << fault.text();
    EXPECT_NE(fault.message.find(c.message), std::string::npos) << fault.text();
  }
}

TEST(JsonFile, LimitsCanBeSetPerReader) {
  json out;
  JsonFault fault;
  // Three nested arrays just fit a depth of 3; the fourth is refused.
  EXPECT_TRUE(parseJson("[[[]]]", &out, &fault, {.maxDepth = 3}));
  EXPECT_FALSE(parseJson("[[[[]]]]", &out, &fault, {.maxDepth = 3}));
  EXPECT_EQ(fault.pointer, "/0/0/0");  // the array that is one too deep
  EXPECT_FALSE(parseJson(R"({"a": 1, "b": 2})", &out, &fault, {.maxEntries = 1}));
  EXPECT_NE(fault.message.find("more than 1 entries in one object"), std::string::npos) << fault.text();
  // The text is 6 bytes long, one more than allowed.
  EXPECT_FALSE(parseJson("[1, 2]", &out, &fault, {.maxBytes = 5}));
  EXPECT_NE(fault.message.find("too large"), std::string::npos) << fault.text();
  // Arrays count as values too: one outer, three inner and three numbers make 7. Counting the
  // numbers alone would give 3 and let the text pass.
  EXPECT_FALSE(parseJson("[[1], [2], [3]]", &out, &fault, {.maxValues = 5}));
  EXPECT_NE(fault.message.find("more than 5 values"), std::string::npos) << fault.text();
}

TEST(JsonFile, AGoodTextIsTheSameValueAsNlohmannReadsIt) {
  // The value of u is the largest unsigned 64-bit integer, which a signed or floating-point
  // reading would change.
  const char* text = R"({"n": null, "b": [true, false], "i": -3, "u": 18446744073709551615, "f": 0.5,
                         "s": "h\u00e9", "o": {"x": [[], {}]}})";
  json out;
  JsonFault fault;
  ASSERT_TRUE(parseJson(text, &out, &fault)) << fault.text();
  EXPECT_EQ(out, json::parse(text));
}

TEST(JsonFile, FilesThatCannotBeRead) {
  namespace fs = std::filesystem;
  // The process id keeps test runs going on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("nh_json_file_" + std::to_string(::getpid()));
  test_support::writeOrFolder(dir / "folder.json", "<folder>");
  test_support::writeOrFolder(dir / "big.json", zeros(100));
  // /dev/null exists and can be opened, so it takes a check of the file type to refuse it.
  const std::pair<fs::path, const char*> cases[] = {
      {dir / "missing.json", "no such file"},
      {dir / "folder.json", "is a folder"},
      {"/dev/null", "not a regular file"},
      {dir / "big.json", "too large"},
  };
  for (const auto& [path, why] : cases) {
    SCOPED_TRACE(path.string());
    json out;
    JsonFault fault;
    EXPECT_FALSE(readJsonFile(path, &out, &fault, {.maxBytes = 100}));
    EXPECT_NE(fault.message.find(why), std::string::npos) << fault.text();
  }
  // The checks above do not end the test when they fail, so the folder is still removed.
  fs::remove_all(dir);
}

TEST(JsonFile, TypedReadsNeverWrapOrThrow) {
  json big = json::parse("18446744073709551615");  // unsigned, past int64
  // Cast to int64, this value would become -1 and fall inside the range, so it must be tested
  // before any conversion.
  EXPECT_FALSE(jsonInteger(big, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
  // Cut to 32 bits, 2^40 becomes 0, which would also look valid.
  EXPECT_FALSE(jsonInteger(json(int64_t{1} << 40), 0, std::numeric_limits<int32_t>::max()));
  EXPECT_FALSE(jsonInteger(json(-1), 0, 10));
  EXPECT_FALSE(jsonInteger(json(1.0), 0, 10));  // a float is not an integer
  EXPECT_FALSE(jsonInteger(json("1"), 0, 10));
  EXPECT_EQ(jsonInteger(json(7u), 0, 10), 7);
  EXPECT_FALSE(jsonFloat(json(1e39)));  // finite as a double, infinite as a float
  EXPECT_FALSE(jsonFloat(json(-1e39)));
  EXPECT_FALSE(jsonFloat(json(std::numeric_limits<double>::infinity())));
  EXPECT_FALSE(jsonFloat(json(true)));
  EXPECT_EQ(jsonFloat(json(3)), 3.0f);
  // Rounding is accepted where overflow is not: the nearest float to this value is 2^64.
  EXPECT_EQ(jsonFloat(big), 18446744073709551615.0f);
}

}  // namespace
}  // namespace engine
