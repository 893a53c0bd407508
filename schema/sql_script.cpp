// One pass over the script that knows literals and line comments; nothing else in the files needs it.
#include "schema/sql_script.h"

namespace zemra::schema {

namespace {

// True for an empty string too, so a doubled ";" adds no statement.
bool IsBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  size_t e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

}  // namespace

std::vector<std::string> SplitSqlScript(const std::string& script) {
  std::vector<std::string> statements;
  std::string current;
  for (size_t i = 0; i < script.size(); ++i) {
    char c = script[i];
    if (c == '\'') {
      size_t j = i + 1;
      while (j < script.size()) {
        if (script[j] == '\'') {
          // A doubled quote stays inside the literal: in 'it''s; fine' the scan steps over both
          // quotes and goes on to the last one.
          if (j + 1 < script.size() && script[j + 1] == '\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // Copies the literal with its quotes. If the closing quote is missing, j is the script's
      // size, append stops there and the loop ends.
      current.append(script, i, j + 1 - i);
      i = j;
    } else if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
      while (i < script.size() && script[i] != '\n') ++i;
      // The comment's own newline is skipped; without this one the words on either side could
      // join.
      current += '\n';
    } else if (c == ';') {
      if (!IsBlank(current)) statements.push_back(Trim(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!IsBlank(current)) statements.push_back(Trim(current));
  return statements;
}

}  // namespace zemra::schema
