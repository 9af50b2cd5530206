// The command-line framework: a table of subcommands, a small option parser
// and the set-up every subcommand shares (program folder, log).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/ProgramContext.h"

namespace cli {

enum Exit { kOk = 0, kFailure = 1, kUsageError = 2 };

// Parsed arguments of one subcommand. Options are "--name VALUE", "--name=VALUE"
// or flags "--name"; "-o" is the short form that a subcommand may declare.
class Args {
 public:
  // `valueOptions` take a value, `flagOptions` do not (names with dashes,
  // e.g. "--home", "-o"). "--home" and "--help" are always known.
  bool parse(const std::vector<std::string>& argv, const std::vector<std::string>& valueOptions,
             const std::vector<std::string>& flagOptions, std::string& error);
  // The same with the options that the synopsis of the command's usage text
  // names (optionsOf()): a command's options are written once, in its usage.
  bool parse(const std::vector<std::string>& argv, std::string_view usageText, std::string& error);

  bool has(const std::string& option) const;
  // The last value given for the option, or `fallback`.
  std::string value(const std::string& option, const std::string& fallback = "") const;
  // Every value given for a repeatable option, in order.
  std::vector<std::string> values(const std::string& option) const;
  const std::vector<std::string>& positional() const { return positional_; }

 private:
  std::map<std::string, std::vector<std::string>> values_;
  std::vector<std::string> flags_;
  std::vector<std::string> positional_;
};

// The options of a command as the synopsis of its usage text names them:
// the lines from "usage:" to the first empty line. A word that starts with
// "-" (after any "[") names an option; it takes a value when the next word
// is no option and no "]" or "|" ends the option's own word ("[--detail]",
// "--by-group [--home DIR]" are flags; "-o OUT", "[--root [X:=]DIR]...",
// "--pc-kind brand|assembled" take values).
struct Options {
  std::vector<std::string> values, flags;
};
Options optionsOf(std::string_view usageText);

// The program context of the folder from --home, QUORVANTA_HOME or the
// executable's folder; AppUtil's program folder is pointed there and the
// daily log opened there.
ProgramContext setUpHome(const Args& args);

// A message that the desktop program would show in a message box: standard
// error, converted from cp949 to the terminal's encoding, control characters
// of names in it shown harmlessly (codepage::shownOnTerminal).
void message(const std::string& cp949Text);
// Standard output, converted from cp949 to the terminal's encoding in the
// same way.
void out(const std::string& cp949Text);

// Writes the usage text and returns kOk (for --help) or kUsage.
int usage(const std::string& text, bool requested);

// A usage error: "quorvanta-cli <command>: <reason>" on standard error, then
// the usage text; returns kUsageError.
int usageError(const std::string& command, const std::string& reason, const std::string& text);

// Makes the folder that an output file named on the command line goes into,
// with its missing parents, as the program makes its own CheckOut folders.
// A failure is not reported here: it shows when the file cannot be written.
void makeOutputFolder(const std::string& target);

// Reads a whole file (native path); false when it cannot be read (errno set).
bool readWholeFile(const std::string& path, std::string& data);

struct Command {
  const char* name;
  const char* summary;
  int (*run)(const std::vector<std::string>& argv);  // argv without the command's name
};

const std::vector<Command>& commands();

}  // namespace cli
