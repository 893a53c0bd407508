// Argument parsing shared by the job commands (export, import, sendmail): "--name value" pairs
// from a fixed list, and the password options that may also come from the environment.
#pragma once

#include <map>
#include <string>
#include <vector>

struct CommandOptions {
  std::map<std::string, std::string> values;  // by option name, "--source" and so on
  bool help = false;                          // --help or -h was given
  std::string error;                          // why the arguments were refused

  bool Has(const std::string& name) const { return values.count(name) != 0; }
  // The option's value, "" when absent.
  std::string Get(const std::string& name) const;
};

// Reads `args` (a leading word equal to `command` is skipped); false with out->error set when an
// argument is unknown or lacks its value, or when one of `required` is missing.
bool ParseCommandOptions(const std::vector<std::string>& args, const std::string& command,
                         const std::vector<std::string>& known, const std::vector<std::string>& required,
                         CommandOptions* out);

// A whole decimal number in the 32-bit range.
bool ParseInt32(const std::string& text, long* out);

// The option's value when given, else the environment variable's: a command line is visible to every
// user of the machine, so the environment is the place for a password.
std::string PasswordOption(const CommandOptions& options, const std::string& name, const char* environment);
