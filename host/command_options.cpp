// Option parsing of the job commands.
#include "host/command_options.h"

#include <cerrno>
#include <cstdlib>

std::string CommandOptions::Get(const std::string& name) const {
  auto it = values.find(name);
  return it == values.end() ? std::string() : it->second;
}

bool ParseCommandOptions(const std::vector<std::string>& args, const std::string& command,
                         const std::vector<std::string>& known, const std::vector<std::string>& required,
                         CommandOptions* out) {
  size_t i = (!args.empty() && args[0] == command) ? 1 : 0;
  for (; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--help" || word == "-h") {
      out->help = true;
      return true;
    }
    bool isKnown = false;
    for (const std::string& k : known) isKnown = isKnown || word == k;
    if (!isKnown) {
      out->error = "unknown argument '" + word + "'";
      return false;
    }
    if (i + 1 >= args.size()) {
      out->error = word + " needs a value";
      return false;
    }
    out->values[word] = args[++i];
  }
  for (const std::string& r : required) {
    if (!out->Has(r)) {
      out->error = r + " is missing";
      return false;
    }
  }
  return true;
}

bool ParseInt32(const std::string& text, long* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < -2147483648LL || v > 2147483647LL) return false;
  *out = static_cast<long>(v);
  return true;
}

std::string PasswordOption(const CommandOptions& options, const std::string& name, const char* environment) {
  if (options.Has(name)) return options.Get(name);
  const char* v = std::getenv(environment);
  return v != nullptr ? v : "";
}
