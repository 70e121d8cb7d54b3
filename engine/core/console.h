#pragma once
// The developer console: named commands a tester types (a key in windowed
// mode) or a script runs (`120 do aim Vase_03`). Any module or game folder
// registers its own commands here; the app registers the general ones.
//
//   engine::console().registerCommand("keys", "keys N", [](const Console::Args& a) -> CommandResult {
//     if (a.size() != 1) return CommandResult::fail("expected one number");
//     ...
//     return "keys set to " + a[0];
//   });
//   engine::console().execute("keys 3");
//
// A line is split at spaces; "double quotes" keep an argument with spaces
// together (object names may have them). Every executed line goes into the
// trace as a "command" event with its result, or with ok=false and the
// error: an unknown command or bad arguments are an error line, never a
// crash. A command that throws is caught and reported the same way.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct CommandResult {
  bool ok = true;
  std::string text;  // the result on success, the fault otherwise

  CommandResult() = default;
  CommandResult(std::string t) : text(std::move(t)) {}  // NOLINT: a plain string is a success
  CommandResult(const char* t) : text(t) {}             // NOLINT
  static CommandResult fail(std::string message) {
    CommandResult r(std::move(message));
    r.ok = false;
    return r;
  }
};

class Console {
 public:
  using Args = std::vector<std::string>;  // the words after the command name
  using Command = std::function<CommandResult(const Args& args)>;

  // Registers (or replaces) a command. `usage` is shown by `help` and when
  // the arguments are wrong, e.g. "teleport OBJECT X Y Z".
  void registerCommand(std::string name, std::string usage, Command fn);
  void unregisterCommand(std::string_view name);
  bool has(std::string_view name) const;
  // "" when there is no such command.
  std::string usage(std::string_view name) const;
  std::vector<std::string> names() const;  // sorted

  // Runs one line and records it in the trace. A blank line does nothing.
  CommandResult execute(std::string_view line);

  // Splits a line into words; false (with the reason) on an unclosed quote.
  static bool split(std::string_view line, std::vector<std::string>* words, std::string* error);

  // Drops every command (tests).
  void clear();

 private:
  struct Entry {
    std::string usage;
    Command fn;
  };
  std::map<std::string, Entry, std::less<>> commands_;
};

// The one console of the process. `help` is always registered.
Console& console();

// Parses a whole argument as a number; false on trailing text, NaN or infinity.
bool parseFloatArg(const std::string& s, float* out);
bool parseIntArg(const std::string& s, int* out);

}  // namespace engine
