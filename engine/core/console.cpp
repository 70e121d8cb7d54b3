/*
 * Keeps a sorted table of named commands and runs typed lines against it. A line is split into
 * words; the first picks the entry and the rest become its arguments. Bad quotes, unknown names
 * and thrown exceptions all end as a failed CommandResult, which is traced and logged, while a
 * success is only traced. The two number parsers at the end are for command functions and accept
 * an argument only as a whole.
 */
#include "engine/core/console.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace engine {

namespace {
// The handler keeps a reference to the console, so the console must outlive its help entry.
void registerHelp(Console& c) {
  c.registerCommand("help", "help [COMMAND]", [&c](const Console::Args& a) -> CommandResult {
    if (a.size() > 1) return CommandResult::fail("usage: help [COMMAND]");
    if (a.size() == 1) {
      if (!c.has(a[0])) return CommandResult::fail("unknown command '" + a[0] + "'");
      return c.usage(a[0]);
    }
    std::string out;
    for (const std::string& n : c.names()) out += (out.empty() ? "" : "; ") + c.usage(n);
    return out;
  });
}
}  // namespace

Console& console() {
  // Built once and never deleted, so it stays usable while other statics are destroyed. Help is
  // added through the local pointer, since calling console() here would re-enter this
  // initialisation.
  static auto* c = [] {
    auto* made = new Console();
    registerHelp(*made);
    return made;
  }();
  return *c;
}

void Console::registerCommand(std::string name, std::string usage, Command fn) {
  if (name.empty() || name.find_first_of(" \t\"") != std::string::npos || !fn) {
    Log::error("Console: command '" + name + "' not registered: a name is one word and needs a function.");
    return;
  }
  commands_[std::move(name)] = Entry{std::move(usage), std::move(fn)};
}

void Console::unregisterCommand(std::string_view name) {
  if (auto it = commands_.find(name); it != commands_.end()) commands_.erase(it);
}

bool Console::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

std::string Console::usage(std::string_view name) const {
  auto it = commands_.find(name);
  return it == commands_.end() ? std::string() : it->second.usage;
}

std::vector<std::string> Console::names() const {
  std::vector<std::string> out;
  for (auto& [n, _] : commands_) out.push_back(n);
  return out;
}

void Console::clear() {
  commands_.clear();
  // Only the shared console gets help back; a separate Console ends up empty.
  if (this == &console()) registerHelp(*this);
}

bool Console::split(std::string_view line, std::vector<std::string>* words, std::string* error) {
  words->clear();
  std::string cur;
  // inWord is kept apart from cur so that "" still yields an empty argument. Quotes may also open
  // in mid-word: a"b c"d becomes the single word ab cd.
  bool inWord = false, quoted = false;
  for (char ch : line) {
    if (quoted) {
      if (ch == '"')
        quoted = false;
      else
        cur += ch;
    } else if (ch == '"') {
      quoted = true;
      inWord = true;
    } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
      if (inWord) words->push_back(std::move(cur));
      cur.clear();
      inWord = false;
    } else {
      cur += ch;
      inWord = true;
    }
  }
  if (quoted) {
    if (error) *error = "unclosed quote";
    words->clear();
    return false;
  }
  if (inWord) words->push_back(std::move(cur));
  return true;
}

CommandResult Console::execute(std::string_view line) {
  std::vector<std::string> words;
  std::string why;
  CommandResult result;
  if (!split(line, &words, &why)) {
    result = CommandResult::fail(why);
  } else if (words.empty()) {
    return {};
  } else if (auto it = commands_.find(words[0]); it == commands_.end()) {
    result = CommandResult::fail("unknown command '" + words[0] + "' (try: help)");
  } else {
    Args args(words.begin() + 1, words.end());
    // Copy: a command may replace itself or others while it runs.
    Command fn = it->second.fn;
    // Copied as well, because it is read after the call, when the iterator may no longer be valid.
    std::string usageText = it->second.usage;
    try {
      result = fn(args);
    } catch (const std::exception& e) {
      result = CommandResult::fail(std::string("failed: ") + e.what());
    } catch (...) {
      result = CommandResult::fail("failed with an unknown exception");
    }
    if (!result.ok && !usageText.empty() && result.text.find("usage:") == std::string::npos)
      result.text += " (usage: " + usageText + ")";
  }
  std::string text(line);
  if (result.ok) {
    Trace::record("command", {{"line", text}, {"ok", true}, {"result", result.text}});
  } else {
    Trace::record("command", {{"line", text}, {"ok", false}, {"error", result.text}});
    // Bad input: printed even after the splash switched the debug log off.
    Log::error("Console: '" + text + "': " + result.text);
  }
  return result;
}

bool parseFloatArg(const std::string& s, float* out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = b + s.size();
  // from_chars accepts no leading plus, so one is skipped. "+-5" keeps its plus and is therefore
  // refused.
  if (*b == '+' && s.size() > 1 && s[1] != '-') ++b;
  float v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || p != e || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool parseIntArg(const std::string& s, int* out) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = b + s.size();
  if (*b == '+' && s.size() > 1 && s[1] != '-') ++b;
  int v = 0;
  auto [p, ec] = std::from_chars(b, e, v);
  // "2.5" stops at the dot and 3000000000 overflows a 32-bit int; both return false and leave *out
  // untouched.
  if (ec != std::errc() || p != e) return false;
  *out = v;
  return true;
}

}  // namespace engine
