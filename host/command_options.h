// The one argument parser of the host's commands: "--name value" options, flags without a value,
// plain words in order, and --help; plus the password options that may come from the environment.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zemra::host {

// What a command accepts.
struct OptionRules {
  std::vector<std::string> valued;    // options that take the next word as their value ("--source")
  std::vector<std::string> flags;     // options that take none ("--json", "-q")
  std::vector<std::string> required;  // options that must be given
  bool words = false;                 // plain words (not starting with "--") are kept in words
  bool stopAtWord = false;            // the first plain word ends the options: it and all after it
                                      // are kept as they stand (a member's arguments to `zemra call`)
};

struct CommandOptions {
  std::map<std::string, std::vector<std::string>> values;  // by option name, every value in order
  std::vector<std::string> flagsGiven;                     // the flags given, in order
  std::vector<std::string> words;                          // the plain words, in order
  bool help = false;                                       // --help or -h came among the options
  std::string error;                                       // why the arguments were refused
  std::string refusedWord;                                 // the unknown option, or the one without its value

  // True when the option or flag was given.
  bool Has(const std::string& name) const;
  // The option's last value, "" when absent.
  std::string Get(const std::string& name) const;
  // Every value of a repeatable option, in order; empty when absent.
  std::vector<std::string> GetAll(const std::string& name) const;
};

// Reads `args` by `rules` (a leading word equal to `command` is skipped; pass "" to skip none).
// "--" ends the options: the words after it are plain words. --help or -h among the options stops
// the reading with out->help set. Returns false with out->error set when an option is unknown
// or lacks its value, a plain word is not allowed, or one of the required options is missing.
bool ParseCommandOptions(const std::vector<std::string>& args, const std::string& command, const OptionRules& rules,
                         CommandOptions* out);

// Prints "zemra COMMAND: why" and the usage text on standard error; returns 2, the usage-error status.
int UsageError(const std::string& command, const std::string& why, const char* usage);

// A whole decimal number in the 32-bit range.
bool ParseInt32(const std::string& text, long* out);

// The option's value when given, else the environment variable's: a command line is visible to every
// user of the machine, so the environment is the place for a password.
std::string PasswordOption(const CommandOptions& options, const std::string& name, const char* environment);

}  // namespace zemra::host
