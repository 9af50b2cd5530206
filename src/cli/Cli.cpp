/*
 * Turns a subcommand's argument list into options and positional words, then gives the subcommands
 * their shared services: program set-up, whole-file reads and terminal output. The usage text
 * doubles as the option declaration: optionsOf() extracts the names, and Args::parse() checks the
 * arguments against them. Parsing comes before setUpHome(), which reads the parsed --home value to
 * choose the program folder and opens the log there.
 */
#include "cli/Cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "appcore/Startup.h"
#include "core/AppUtil.h"
#include "core/Codepage.h"
#include "core/DataInput.h"
#include "core/Logger.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace cli {

// Splits the synopsis at spaces and line breaks, then classifies each word that starts with a dash
// by the word after it. In "[--home DIR]" the name is "--home" and "DIR" has no dash, so it takes
// a value. In "[--detail]" the bracket closes the word itself, so it is a flag.
Options optionsOf(std::string_view usageText) {
  const size_t end = usageText.find("\n\n");
  // Without an empty line `end` is npos, and substr() then takes the whole text as synopsis.
  const std::string_view synopsis = usageText.substr(0, end);
  std::vector<std::string_view> words;
  for (size_t at = 0; at < synopsis.size();) {
    const size_t from = synopsis.find_first_not_of(" \n", at);
    if (from == std::string_view::npos) break;
    size_t to = synopsis.find_first_of(" \n", from);
    if (to == std::string_view::npos) to = synopsis.size();
    words.push_back(synopsis.substr(from, to - from));
    at = to;
  }
  auto unbracketed = [](std::string_view w) {
    while (!w.empty() && w[0] == '[') w.remove_prefix(1);
    return w;
  };
  Options options;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = unbracketed(words[i]);
    if (word.size() < 2 || word[0] != '-') continue;
    const size_t nameEnd = word.find_first_of("]|.");
    const std::string name(word.substr(0, nameEnd));
    const bool closed = nameEnd != std::string_view::npos;
    // The next word is stripped of its brackets too, so in "--by-group [--home DIR]" it is seen to
    // be an option and "--by-group" stays a flag.
    const bool valueNext = !closed && i + 1 < words.size() && unbracketed(words[i + 1]).rfind('-', 0) != 0;
    std::vector<std::string>& list = valueNext ? options.values : options.flags;
    // A name repeated in the synopsis is listed once per list. Should one land in both lists,
    // parse() treats it as taking a value, because it tests that list first.
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
  }
  return options;
}

bool Args::parse(const std::vector<std::string>& argv, std::string_view usageText, std::string& error) {
  const Options options = optionsOf(usageText);
  return parse(argv, options.values, options.flags, error);
}

// Stops at the first bad argument and leaves what was stored before it in place. Nothing is
// cleared at the start either, so a second parse on the same object would add to the first. A lone
// "-" counts as positional, and after "--" everything does.
bool Args::parse(const std::vector<std::string>& argv, const std::vector<std::string>& valueOptions,
                 const std::vector<std::string>& flagOptions, std::string& error) {
  auto takesValue = [&](const std::string& o) {
    return o == "--home" || std::find(valueOptions.begin(), valueOptions.end(), o) != valueOptions.end();
  };
  auto isFlag = [&](const std::string& o) {
    return o == "--help" || o == "-h" ||
           std::find(flagOptions.begin(), flagOptions.end(), o) != flagOptions.end();
  };
  bool onlyPositional = false;
  for (size_t i = 0; i < argv.size(); ++i) {
    const std::string& a = argv[i];
    if (onlyPositional || a.size() < 2 || a[0] != '-') {
      positional_.push_back(a);
      continue;
    }
    if (a == "--") {
      onlyPositional = true;
      continue;
    }
    std::string name = a;
    std::string inlineValue;
    bool hasInline = false;
    size_t eq = a.find('=');
    // Only names with two dashes are split, and at the first "=": "--root=X:=dir" gives "--root"
    // and "X:=dir". A word such as "-o=file" stays whole and is looked up under that full name.
    if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      inlineValue = a.substr(eq + 1);
      hasInline = true;
    }
    if (takesValue(name)) {
      if (hasInline) {
        values_[name].push_back(inlineValue);
      } else if (i + 1 < argv.size()) {
        // The next argument is taken whatever it looks like, so "--home --help" makes "--help" the
        // folder. The increment keeps the loop from reading it again.
        values_[name].push_back(argv[++i]);
      } else {
        error = "option " + name + " needs a value";
        return false;
      }
    } else if (isFlag(name) && !hasInline) {
      // Both spellings are stored as "--help", so has("--help") answers for either. A flag written
      // with "=value" does not get here and is reported as unknown.
      flags_.push_back(name == "-h" ? "--help" : name);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

bool Args::has(const std::string& option) const {
  return values_.count(option) != 0 || std::find(flags_.begin(), flags_.end(), option) != flags_.end();
}

std::string Args::value(const std::string& option, const std::string& fallback) const {
  auto it = values_.find(option);
  return it == values_.end() || it->second.empty() ? fallback : it->second.back();
}

std::vector<std::string> Args::values(const std::string& option) const {
  auto it = values_.find(option);
  return it == values_.end() ? std::vector<std::string>{} : it->second;
}

ProgramContext setUpHome(const Args& args) {
  std::string home = args.value("--home");
  // An empty value, as from "--home=", counts as not given and passes the choice on to the
  // environment variable, then to the executable's folder.
  if (home.empty()) {
    const char* env = std::getenv("QUORVANTA_HOME");
    if (env != nullptr && *env != '\0') home = env;
  }
  if (home.empty()) home = ProgramContext::executableFolder();
  ProgramContext context = ProgramContext::load(home);
  AppUtil::instance().setAppFolder(context.folder);
  Logger::instance().open(context.folder);
  // As the desktop program's start-up does: what killed runs left is
  // cleaned up first.
  Startup::cleanUpAfterKilledRuns(context);
  return context;
}

bool readWholeFile(const std::string& path, std::string& data) {
  int err = 0;
  const bool ok = datainput::readWhole(path, data, err);
  // Set after the read has returned, and on success as well, so errno holds this read's code and
  // not one left by an earlier call.
  errno = err;
  return ok;
}

void makeOutputFolder(const std::string& target) {
  const std::string folder = platform::path::folderOf(target);
  if (!folder.empty() && !platform::isDirectory(folder)) AppUtil::createFolderPath(folder);
}

void message(const std::string& cp949Text) {
  std::string text = codepage::shownOnTerminal(cp949Text);
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void out(const std::string& cp949Text) {
  std::string text = codepage::shownOnTerminal(cp949Text);
  // Written by length and without an added line break, unlike message(); callers put "\n" in the
  // text where they want one.
  std::fwrite(text.data(), 1, text.size(), stdout);
}

int usageError(const std::string& command, const std::string& reason, const std::string& text) {
  // The reason can quote an argument as typed, so its control characters are made visible before
  // it reaches the terminal.
  std::fprintf(stderr, "quorvanta-cli %s: %s\n", command.c_str(), codepage::controlsShown(reason).c_str());
  return usage(text, false);
}

int usage(const std::string& text, bool requested) {
  // Passed through "%s" so that a percent sign in the usage text is printed and not taken as a
  // conversion.
  std::fprintf(requested ? stdout : stderr, "%s", text.c_str());
  return requested ? kOk : kUsageError;
}

}  // namespace cli
