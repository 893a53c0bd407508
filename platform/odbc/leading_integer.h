// How a number that a database hands back as text is read where only its integer part counts: the
// answer of a maximum query, a code column, a flag. One reading for both components, whatever the
// C locale says about white space.
#pragma once

#include <cstdint>
#include <string>

namespace zemra::odbc {

// Returns the integer at the start of text: leading white space (blank, tab, line ends, form feed,
// vertical tab) skipped, an optional sign, then digits up to the first other character. Text without
// such digits reads as 0; values beyond 64 bits saturate.
int64_t LeadingInteger(const std::string& text);

}  // namespace zemra::odbc
