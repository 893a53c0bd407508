// A page's source taken apart: includes expanded (inside the site only, at most 16 deep, no cycles),
// the language directive read, and the text split into static text, code and expressions, each with
// the file and line it came from. Engine-free: page_code.h turns it into one engine's code.
#pragma once

#include <string>
#include <vector>

#include "script/pages/site.h"

namespace zemra::script {

struct SourcePosition {
  std::string file;  // as the site names it ("/sub/page.asp")
  int line = 1;
};

struct PageSegment {
  enum class Kind { kText, kCode, kExpression };
  Kind kind;
  std::string text;
  // Positions within the segment: at byte offset `offset` of `text` the source is at `position`.
  std::vector<std::pair<size_t, SourcePosition>> marks;
};

struct PageSource {
  std::string language = "VBScript";  // the directive's, else the caller's default
  std::vector<PageSegment> segments;
};

// Reads the page `file` of `site`. False with `error` (naming the file and line) when an include
// cannot be resolved, a delimiter is left open or the directive is malformed.
bool ReadPageSource(const Site& site, const std::string& file, PageSource* page, std::string* error);

}  // namespace zemra::script
