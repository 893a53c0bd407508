// Splits VBScript source into tokens: names (keywords are names the parser recognises), numbers,
// strings, date literals, operators and statement ends (a line end or ':'). Comments and line
// continuations (" _" at a line's end) are dropped here.
#pragma once

#include <string>
#include <vector>

#include "script/vbscript/value.h"

namespace zemra::script::vbscript {

enum class Tok {
  kName,      // text: as written; folded: lower case
  kNumber,    // value
  kString,    // value
  kDateLit,   // value
  kOp,        // text: "+", "<=", "(", ",", ".", ...
  kEndOfStatement,  // a line end or ':' (text says which)
  kEnd,
};

struct Token {
  Tok kind = Tok::kEnd;
  std::u16string text;
  std::u16string folded;
  Value value;
  int line = 1;
  int column = 1;
  bool spaceBefore = false;  // blank before it: "a (1)" versus "a(1)"
};

// Returns the tokens of `source`, the last one End. Throws a compile ScriptError (1032 Invalid
// character, 1033 Unterminated string constant) with its line.
std::vector<Token> Tokenize(const std::u16string& source, int firstLine = 1);

}  // namespace zemra::script::vbscript
