// The host commands' argument parser.
#include "host/command_options.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/settings/setting_reader.h"

namespace zemra::host {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& word) {
  return std::find(list.begin(), list.end(), word) != list.end();
}

}  // namespace

bool CommandOptions::Has(const std::string& name) const {
  return values.count(name) != 0 || Contains(flagsGiven, name);
}

std::string CommandOptions::Get(const std::string& name) const {
  auto it = values.find(name);
  // back() relies on the parser creating a key only together with its first value.
  return it == values.end() ? std::string() : it->second.back();
}

std::vector<std::string> CommandOptions::GetAll(const std::string& name) const {
  auto it = values.find(name);
  return it == values.end() ? std::vector<std::string>() : it->second;
}

bool ParseCommandOptions(const std::vector<std::string>& args, const std::string& command, const OptionRules& rules,
                         CommandOptions* out) {
  // Only the first word can be the command name; the same word later is treated like any other.
  size_t i = (!command.empty() && !args.empty() && args[0] == command) ? 1 : 0;
  for (; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--help" || word == "-h") {
      out->help = true;
      // Returns before the check for required options, so help works without them.
      return true;
    }
    // Where plain words are not allowed, "--" falls through and is refused as an unknown argument.
    if (word == "--" && rules.words) {
      out->words.insert(out->words.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    if (Contains(rules.flags, word)) {
      out->flagsGiven.push_back(word);
      continue;
    }
    if (Contains(rules.valued, word)) {
      if (i + 1 >= args.size()) {
        out->error = word + " needs a value";
        out->refusedWord = word;
        return false;
      }
      // The next word is taken whatever it looks like, so "--var --json" gives --var the value
      // "--json".
      out->values[word].push_back(args[++i]);
      continue;
    }
    // Known options were handled above, so a word starting with "--" is unknown here. A single
    // dash, as in "-5", still counts as a plain word.
    if (!rules.words || word.rfind("--", 0) == 0) {
      out->error = "unknown argument '" + word + "'";
      out->refusedWord = word;
      return false;
    }
    if (rules.stopAtWord) {
      out->words.insert(out->words.end(), args.begin() + static_cast<long>(i), args.end());
      break;
    }
    out->words.push_back(word);
  }
  for (const std::string& r : rules.required) {
    if (!out->Has(r)) {
      out->error = r + " is missing";
      return false;
    }
  }
  return true;
}

int UsageError(const std::string& command, const std::string& why, const char* usage) {
  std::fprintf(stderr, "zemra %s: %s\n%s", command.c_str(), why.c_str(), usage);
  return 2;
}

bool ParseInt32(const std::string& text, long* out) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an older error would
  // refuse a good number.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  // *end refuses trailing characters, as in "12x". The explicit limits refuse 2147483648 even
  // where long has 64 bits.
  if (errno != 0 || *end != '\0' || v < -2147483648LL || v > 2147483647LL) return false;
  *out = static_cast<long>(v);
  return true;
}

std::string PasswordOption(const CommandOptions& options, const std::string& name, const char* environment) {
  // An option given with an empty value still wins over the environment.
  if (options.Has(name)) return options.Get(name);
  return zemra::settings::TextSetting(environment, "");
}

}  // namespace zemra::host
