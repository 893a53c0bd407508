// How the import reads values that arrive as text from the exchange driver, and how it turns them
// back into SQL text. Every value of a statement goes through one of these, so that nothing read from
// the exchange database can change what a statement does.
#pragma once

#include <string>

namespace zemra::importing {

// text without white space (blank, tab, line ends, form feed, vertical tab) at both ends.
std::string Trim(const std::string& text);

// True when text is entirely a numeric literal: an optional minus, digits, optionally a point and
// digits, optionally an exponent (e or E, optional sign, digits). Empty text is not one.
bool IsNumericLiteral(const std::string& text);

// text with every apostrophe and every double quote replaced by two apostrophes, all else unchanged.
std::string EscapeQuotes(const std::string& text);

}  // namespace zemra::importing
