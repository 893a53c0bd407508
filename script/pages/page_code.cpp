// Code generation for a page.
#include "script/pages/page_code.h"

#include <algorithm>

namespace zemra::script {

namespace {

int CountLines(const std::string& s, size_t from, size_t to) {
  return static_cast<int>(std::count(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(to), '\n'));
}

}  // namespace

SourcePosition PageCode::Locate(int codeLine) const {
  SourcePosition p;
  if (lineMap.empty()) return p;
  const auto* best = &lineMap.front();
  for (const auto& entry : lineMap)
    if (entry.first <= codeLine) best = &entry;
  p = best->second;
  p.line += codeLine - best->first;
  return p;
}

PageCode MakePageCode(const PageSource& source, const ScriptEngine& engine) {
  PageCode out;
  int line = 1;  // the code line that the next character starts
  auto append = [&](const std::string& text) {
    out.code += text;
    line += CountLines(text, 0, text.size());
  };
  for (const PageSegment& segment : source.segments) {
    if (segment.kind == PageSegment::Kind::kText) {
      out.lineMap.emplace_back(line, segment.marks.front().second);
      out.blocks.push_back(segment.text);
      append(engine.WriteBlockStatement(static_cast<int>(out.blocks.size() - 1)) + "\n");
      continue;
    }
    // Code keeps its own line breaks, so its lines follow the source's; a mark starts each file stretch.
    std::string body = segment.text;
    if (segment.kind == PageSegment::Kind::kExpression) {
      out.lineMap.emplace_back(line, segment.marks.front().second);
      append(engine.WriteExpressionStatement(body) + "\n");
      continue;
    }
    size_t done = 0;
    for (const auto& [offset, position] : segment.marks) {
      append(body.substr(done, offset - done));
      done = offset;
      out.lineMap.emplace_back(line, position);
    }
    append(body.substr(done) + "\n");
  }
  return out;
}

}  // namespace zemra::script
