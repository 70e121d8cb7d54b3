/*
 * Reads JSON from text or a file under size, depth and count limits, and tells where a fault lies.
 * readTextFile checks a file and reads it whole; parseJson then runs nlohmann's SAX parser into
 * GuardedBuilder, which counts and places each event before passing it to the DOM builder. An
 * event that returns false stops the parse, and the builder's open frames and message then
 * describe the fault. The JSON readers leave null in the output on failure. The converters at the
 * end turn parsed numbers into range-checked types.
 */
#include "engine/core/json_file.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <new>
#include <vector>

namespace engine {
namespace {
using nlohmann::json;

// JSON pointers reserve both characters. Going through the key once keeps the tilde of a fresh
// escape from being escaped again: "a/b~c" becomes "a~1b~0c".
std::string escapeKey(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

// The parser quotes what it last read, which may be the very bytes that are
// not UTF-8; a message goes to logs and traces, so those are written \xNN.
std::string printable(const std::string& s) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  // Unsigned, so that bytes from 0x80 up do not turn negative and index before kHex. Byte 0xE9 is
  // written \xe9.
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Builds the value through nlohmann's own DOM builder and keeps, beside it,
// where in the document the parser is, so that every fault names a JSON
// pointer; refuses nesting and sizes past the limits as they are met.
class GuardedBuilder : public nlohmann::json_sax<json> {
 public:
  GuardedBuilder(json& out, const JsonLimits& limits)
      : dom_(out, /*allow_exceptions=*/false), limits_(limits) {}

  // In these handlers the limit check runs first, and && keeps a refused value from reaching the
  // DOM builder.
  bool null() override { return value() && dom_.null(); }
  bool boolean(bool v) override { return value() && dom_.boolean(v); }
  bool number_integer(number_integer_t v) override { return value() && dom_.number_integer(v); }
  bool number_unsigned(number_unsigned_t v) override { return value() && dom_.number_unsigned(v); }
  bool number_float(number_float_t v, const string_t& s) override {
    return value() && dom_.number_float(v, s);
  }
  bool string(string_t& v) override { return value() && dom_.string(v); }
  bool binary(binary_t& v) override { return value() && dom_.binary(v); }

  bool start_object(std::size_t n) override { return open(false) && dom_.start_object(n); }
  bool key(string_t& k) override {
    Frame& f = frames_.back();
    // Tested before counting: with a limit of 2 the third key is refused. A repeated key counts
    // again.
    if (f.entries >= limits_.maxEntries) return refuse(tooMany());
    ++f.entries;
    f.key = k;
    f.pending = true;
    return dom_.key(k);
  }
  bool end_object() override { return close() && dom_.end_object(); }
  bool start_array(std::size_t n) override { return open(true) && dom_.start_array(n); }
  bool end_array() override { return close() && dom_.end_array(); }

  bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
    std::string what = jsonExceptionText(ex);
    // The parser's own "parse error at line 3, column 9: " is said again below, from the byte offset.
    if (what.rfind("parse error", 0) == 0)
      if (auto colon = what.find(": "); colon != std::string::npos) what = what.substr(colon + 2);
    errorAt_ = position;
    message_ = printable(what);
    return false;
  }

  // Where the parser is now, as a JSON pointer.
  std::string pointer() const {
    std::string p;
    // An array adds the index of the element being read, an object its key only while that key's
    // value is unfinished. A fault after the comma in {"a":[1,x gives "/a/1".
    for (const Frame& f : frames_) {
      if (f.array)
        p += "/" + std::to_string(f.entries);
      else if (f.pending)
        p += "/" + escapeKey(f.key);
    }
    return p;
  }

  // Set when a limit stopped the parse (no byte offset then).
  const std::string& message() const { return message_; }
  std::optional<size_t> errorAt() const { return errorAt_; }

 private:
  struct Frame {
    bool array = false;
    size_t entries = 0;    // elements done (array) or keys seen (object)
    std::string key;       // the last key of an object
    bool pending = false;  // its value is being read
  };

  std::string tooMany() const {
    return std::string("more than ") + std::to_string(limits_.maxEntries) + " entries in one " +
           (frames_.back().array ? "array" : "object");
  }
  bool refuse(std::string why) {
    message_ = std::move(why);
    return false;
  }
  // A value (of any kind) starts inside the innermost container.
  bool value() {
    // Scalars and containers share this count; keys are not in it. A limit of 3 lets three values
    // through and stops at the fourth.
    if (++values_ > limits_.maxValues)
      return refuse("more than " + std::to_string(limits_.maxValues) + " values in the file");
    // A scalar is complete as soon as it arrives, so the parent moves on here; for containers that
    // waits until close().
    if (!frames_.empty() && frames_.back().array) {
      if (frames_.back().entries >= limits_.maxEntries) return refuse(tooMany());
      ++frames_.back().entries;
    } else if (!frames_.empty()) {
      frames_.back().pending = false;
    }
    return true;
  }
  bool open(bool array) {
    // Tested before the push, so a depth limit of 2 accepts [[1]] and refuses the third bracket of
    // [[[1]]].
    if (static_cast<int>(frames_.size()) >= limits_.maxDepth)
      return refuse("nested deeper than " + std::to_string(limits_.maxDepth) + " arrays and objects");
    // Counted in its parent once it starts, so the pointer names it while it is read.
    if (!frames_.empty() && frames_.back().array) {
      if (frames_.back().entries >= limits_.maxEntries) return refuse(tooMany());
    }
    if (++values_ > limits_.maxValues)
      return refuse("more than " + std::to_string(limits_.maxValues) + " values in the file");
    frames_.push_back(Frame{array, 0, {}, false});
    return true;
  }
  bool close() {
    frames_.pop_back();
    // With the finished frame gone, back() is the parent. It advances only now, so a fault inside
    // the container was still reported under its own index or key.
    if (!frames_.empty() && frames_.back().array)
      ++frames_.back().entries;
    else if (!frames_.empty())
      frames_.back().pending = false;
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  // Held by reference, so the limits must outlive the builder.
  const JsonLimits& limits_;
  std::vector<Frame> frames_;
  size_t values_ = 0;
  std::string message_;
  std::optional<size_t> errorAt_;
};

void placeAt(std::string_view text, size_t offset, JsonFault* fault) {
  offset = std::min(offset, text.size());
  int line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i)
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  fault->line = line;
  fault->column = static_cast<int>(offset - lineStart);
  if (fault->column < 1) fault->column = 1;
}

bool blank(std::string_view text) {
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return false;
  return true;
}
}  // namespace

std::string jsonExceptionText(const std::exception& e) {
  std::string what = e.what();
  // rfind with position 0 is a prefix test. "[json.exception.type_error.302] type must be string"
  // is cut to "type must be string".
  if (what.rfind("[json.exception.", 0) == 0)
    if (auto close = what.find("] "); close != std::string::npos) what = what.substr(close + 2);
  return what;
}

bool parseJson(std::string_view text, json* out, JsonFault* fault, const JsonLimits& limits) {
  JsonFault local;
  JsonFault& f = fault ? *fault : local;
  // Cleared up front, so a successful parse leaves no old fault behind.
  f = JsonFault{};
  *out = nullptr;
  if (text.size() > limits.maxBytes) {
    f.message = "too large (" + std::to_string(text.size()) + " bytes; the limit is " +
                std::to_string(limits.maxBytes) + ")";
    return false;
  }
  if (blank(text)) {
    f.message = "empty: no JSON value in it";
    return false;
  }
  // Built in a local, so a half-read tree never reaches the caller.
  json value;
  GuardedBuilder builder(value, limits);
  bool ok = false;
  try {
    ok = json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::bad_alloc&) {
    f.message = "too large to read (out of memory)";
    return false;
  } catch (const std::exception& e) {  // the parser reports through parse_error; this is a backstop
    f.message = "not valid JSON: " + jsonExceptionText(e);
    return false;
  }
  if (ok && !value.is_discarded()) {
    *out = std::move(value);
    return true;
  }
  // Frames still open when the parse stopped spell out the path to the fault.
  f.pointer = builder.pointer();
  std::string what = builder.message().empty() ? std::string("not valid JSON") : builder.message();
  // Only a syntax fault has a byte offset; after a limit was hit, line and column keep their
  // defaults.
  if (auto at = builder.errorAt()) {
    placeAt(text, *at, &f);
    f.message = "not valid JSON at line " + std::to_string(f.line) + ", column " + std::to_string(f.column) +
                ": " + what;
  } else {
    f.message = what;
  }
  return false;
}

bool readTextFile(const std::filesystem::path& path, std::string* out, std::string* why, size_t maxBytes) {
  namespace fs = std::filesystem;
  std::string ignored;
  std::string& w = why ? *why : ignored;
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) {
    w = "no such file";
    return false;
  }
  if (fs::is_directory(st)) {
    w = "is a folder, not a file";
    return false;
  }
  // Pipes and devices are turned away before opening, since reading one could block or never end.
  if (!fs::is_regular_file(st)) {
    w = "is not a regular file";
    return false;
  }
  uintmax_t size = fs::file_size(path, ec);
  if (ec) {
    w = "cannot be read (" + ec.message() + ")";
    return false;
  }
  // Checked before the buffer is allocated, so an oversized file costs no memory.
  if (size > maxBytes) {
    w = "too large (" + std::to_string(size) + " bytes; the limit is " + std::to_string(maxBytes) + ")";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    w = std::string("cannot be opened (") + std::strerror(errno) + ")";
    return false;
  }
  // An empty file succeeds here with empty text; parseJson is what reports it as empty.
  std::string text(static_cast<size_t>(size), '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A short read means the file shrank after its size was taken. Bytes appended since then are
  // simply not read.
  if (in.bad() || static_cast<size_t>(in.gcount()) != text.size()) {
    w = "cannot be read (it changed or shrank while being read)";
    return false;
  }
  *out = std::move(text);
  return true;
}

bool readJsonFile(const std::filesystem::path& path, json* out, JsonFault* fault, const JsonLimits& limits) {
  JsonFault local;
  JsonFault& f = fault ? *fault : local;
  f = JsonFault{};
  std::string text;
  if (!readTextFile(path, &text, &f.message, limits.maxBytes)) {
    *out = nullptr;
    return false;
  }
  return parseJson(text, out, &f, limits);
}

std::optional<int64_t> jsonInteger(const json& j, int64_t lo, int64_t hi) {
  // Unsigned goes first because nlohmann's is_number_integer is true for unsigned numbers too, and
  // 9223372036854775808 read as int64_t would turn negative. Floats, even 3.0, fall through to
  // nullopt.
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    int64_t v = static_cast<int64_t>(u);
    if (v < lo || v > hi) return std::nullopt;
    return v;
  }
  if (j.is_number_integer()) {
    int64_t v = j.get<int64_t>();
    if (v < lo || v > hi) return std::nullopt;
    return v;
  }
  return std::nullopt;
}

std::optional<float> jsonFloat(const json& j) {
  if (!j.is_number()) return std::nullopt;
  double d = j.get<double>();
  // Must come before the cast, because converting a double outside float's range is undefined.
  // 1e39 is refused, while a double that merely has more digits is rounded.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return std::nullopt;
  return static_cast<float>(d);
}

}  // namespace engine
