// A page's source as the code of one engine: each static text becomes a WriteBlock statement, each
// expression a Write statement, code stays as written; a line map leads every line of the code back
// to the file and line it came from, for the log.
#pragma once

#include <string>
#include <vector>

#include "script/engine.h"
#include "script/pages/page_source.h"

namespace zemra::script {

struct PageCode {
  std::string code;
  std::vector<std::string> blocks;
  // Ascending by code line: from `codeLine` on, line n of the code is `position.line + (n - codeLine)`.
  std::vector<std::pair<int, SourcePosition>> lineMap;

  // Where line `codeLine` of the code came from.
  SourcePosition Locate(int codeLine) const;
};

PageCode MakePageCode(const PageSource& source, const ScriptEngine& engine);

}  // namespace zemra::script
