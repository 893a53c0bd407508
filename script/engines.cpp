// The engines the page framework can use, by page language.
#include "script/engine.h"

#include <algorithm>
#include <cctype>

#include "script/jscript/jscript_engine.h"
#include "script/vbscript/vbscript_page_engine.h"

namespace zemra::script {

std::unique_ptr<ScriptEngine> CreateScriptEngine(const std::string& language) {
  std::string name = language;
  // The lambda takes unsigned char because tolower is undefined for most negative values.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  if (name == "jscript" || name == "javascript" || name == "ecmascript")
    return std::make_unique<jscript::JScriptEngine>();
  if (name == "vbscript") return std::make_unique<vbscript::VBScriptEngine>();
  // An empty name ends here as well, so a caller must test the result before using it.
  return nullptr;
}

}  // namespace zemra::script
