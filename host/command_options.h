// The one argument parser of the host's commands: "--name value" options, flags without a value,
// plain words in order, and --help; plus the password options that may come from the environment.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace zemra::host {

// What a command accepts.
struct OptionRules {
  std::vector<std::string> m_valued;    // options that take the next word as their value ("--source")
  std::vector<std::string> m_flags;     // options that take none ("--json", "-q")
  std::vector<std::string> m_required;  // options that must be given
  bool m_words = false;                 // plain words (not starting with "--") are kept in m_words
  bool m_stopAtWord = false;            // the first plain word ends the options: it and all after it
                                        // are kept as they stand (a member's arguments to `zemra call`)
};

struct CommandOptions {
  std::map<std::string, std::vector<std::string>> m_values;  // by option name, every value in order
  std::vector<std::string> m_flagsGiven;                     // the flags given, in order
  std::vector<std::string> m_words;                          // the plain words, in order
  bool m_help = false;                                       // --help or -h came among the options
  std::string m_error;                                       // why the arguments were refused
  std::string m_refusedWord;                                 // the unknown option, or the one without its value

  // True when the option or flag was given.
  bool Has(const std::string& name) const;
  // The option's last value, "" when absent.
  std::string Get(const std::string& name) const;
  // Every value of a repeatable option, in order; empty when absent.
  std::vector<std::string> GetAll(const std::string& name) const;
};

// Reads `args` by `rules` (a leading word equal to `command` is skipped; pass "" to skip none).
// "--" ends the options: the words after it are plain words. --help or -h among the options stops
// the reading with out->m_help set. Returns false with out->m_error set when an option is unknown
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
