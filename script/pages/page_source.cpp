// Includes, the directive and the <% %> delimiters.
#include "script/pages/page_source.h"

#include <fstream>
#include <iterator>
#include <regex>

namespace zemra::script {

namespace {

// The page itself is depth 0, so the deepest include allowed sits at depth 16.
constexpr int kMaxIncludeDepth = 16;
// 8 * 1024 * 1024 bytes, applied to one file at a time.
constexpr size_t kMaxPageBytes = 8 << 20;

// The offset counts in the expanded text. The position holds for that offset and is counted on
// from there until the next mark.
struct Mark {
  size_t offset;
  SourcePosition position;
};

struct Expanded {
  std::string text;
  std::vector<Mark> marks;  // ascending offsets; each starts a stretch of one file
};

// A file over the size limit also gives false, so the caller reports it in the same way as one
// that cannot be opened.
bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return out->size() <= kMaxPageBytes;
}

// Counts the line breaks in [from, to). The end is excluded, so neighbouring ranges can be added
// up without counting a break twice.
int LinesIn(const std::string& s, size_t from, size_t to) {
  int n = 0;
  for (size_t i = from; i < to; ++i) n += s[i] == '\n';
  return n;
}

// Appends the file to out with each include tag replaced by the included file's text, depth first.
// This happens before the <% %> delimiters are looked at, so an include inside a code block is
// expanded too. On failure out is left half filled and the error names the place.
bool Expand(const Site& site, const std::string& file, int depth, std::vector<std::string>& stack, Expanded* out,
            std::string* error) {
  std::string text;
  if (!ReadFile(file, &text)) {
    *error = site.SiteName(file) + ": cannot be read";
    return false;
  }
  static const std::regex kInclude(R"re(<!--\s*#include\s+(file|virtual)\s*=\s*"([^"]*)"\s*-->)re", std::regex::icase);
  const std::string name = site.SiteName(file);
  size_t done = 0;
  int line = 1;
  // Most files include nothing; the regex only runs over those that might.
  const bool mayInclude = text.find("<!--") != std::string::npos;
  for (auto it = mayInclude ? std::sregex_iterator(text.begin(), text.end(), kInclude) : std::sregex_iterator();
       it != std::sregex_iterator(); ++it) {
    const size_t at = static_cast<size_t>(it->position(0));
    out->marks.push_back({out->text.size(), {name, line}});
    out->text.append(text, done, at - done);
    // Brought up to the tag before the checks below, so their messages name the line the include
    // stands on.
    line += LinesIn(text, done, at);
    std::string kind = (*it)[1].str();
    for (char& c : kind) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string target;
    if (!site.ResolveInclude(file, (*it)[2].str(), kind == "virtual", &target)) {
      *error = name + " line " + std::to_string(line) + ": the include \"" + (*it)[2].str() +
               "\" is no file inside the site";
      return false;
    }
    // The stack holds only the chain of files now open, not every file seen. A file may thus be
    // included twice side by side, but not from within itself, directly or through others.
    for (const std::string& open : stack) {
      if (open == target) {
        *error = name + " line " + std::to_string(line) + ": the include \"" + (*it)[2].str() + "\" includes itself";
        return false;
      }
    }
    if (depth + 1 > kMaxIncludeDepth) {
      *error = name + " line " + std::to_string(line) + ": includes nest deeper than " + std::to_string(kMaxIncludeDepth);
      return false;
    }
    stack.push_back(target);
    if (!Expand(site, target, depth + 1, stack, out, error)) return false;
    stack.pop_back();
    done = at + static_cast<size_t>(it->length(0));
    // Counts the tag's own line breaks as well, because the pattern lets white space, and so line
    // breaks, stand between its parts.
    line += LinesIn(text, at, done);
  }
  // Added even when no text follows, so a successful expansion has at least one mark. PositionAt
  // depends on that when it takes the front one.
  out->marks.push_back({out->text.size(), {name, line}});
  out->text.append(text, done, std::string::npos);
  return true;
}

// Takes the last mark at or before the offset and counts line breaks from there. Where several
// marks share an offset the later one wins, which is the file whose text really starts there.
SourcePosition PositionAt(const Expanded& e, size_t offset) {
  const Mark* best = &e.marks.front();
  for (const Mark& m : e.marks)
    if (m.offset <= offset) best = &m;
  SourcePosition p = best->position;
  p.line += LinesIn(e.text, best->offset, offset);
  return p;
}

void AddSegment(const Expanded& e, PageSegment::Kind kind, size_t from, size_t to, PageSource* page) {
  // Empty text is dropped, as it would only write nothing. Empty code and expressions are kept and
  // left to the engine to judge.
  if (from >= to && kind == PageSegment::Kind::kText) return;
  PageSegment segment{kind, e.text.substr(from, to - from), {}};
  // The first mark is at offset 0 for every segment, so the code generator can take the front one
  // unchecked. Later marks are shifted by the segment's start: a mark at 120 in a segment from 100
  // becomes 20.
  segment.marks.emplace_back(0, PositionAt(e, from));
  for (const Mark& m : e.marks)
    if (m.offset > from && m.offset < to) segment.marks.emplace_back(m.offset - from, m.position);
  page->segments.push_back(std::move(segment));
}

// <%@ LANGUAGE="JScript" %> (other attributes, such as CODEPAGE, are accepted and not used).
bool ReadDirective(const std::string& body, std::string* language) {
  // One group for each form of the value: double quotes, single quotes, or a bare word of letters.
  // The anchor ties the match to the start of what is left of the directive.
  static const std::regex kLanguage(R"re(^\s*language\s*=\s*(?:"([^"]*)"|'([^']*)'|([A-Za-z]+)))re", std::regex::icase);
  static const std::regex kAttribute(R"re(\s*([A-Za-z]+)\s*=\s*(?:"[^"]*"|'[^']*'|[^\s"']+))re");
  std::string rest = body;
  std::smatch m;
  // Eats one attribute per round from the front, so LANGUAGE may stand anywhere among them. If it
  // is given twice, the last one holds.
  while (!rest.empty() && rest.find_first_not_of(" \t\r\n") != std::string::npos) {
    if (std::regex_search(rest, m, kLanguage)) {
      *language = m[1].matched ? m[1].str() : m[2].matched ? m[2].str() : m[3].str();
    } else if (!std::regex_search(rest, m, kAttribute, std::regex_constants::match_continuous)) {
      return false;
    }
    rest = m.suffix().str();
  }
  return true;
}

}  // namespace

// Expands the includes first and then splits the joined text, so a block may open in one file and
// close in another. Segments are added as they are found; on false the page may hold some already.
bool ReadPageSource(const Site& site, const std::string& file, PageSource* page, std::string* error) {
  Expanded e;
  std::vector<std::string> stack{file};
  if (!Expand(site, file, 0, stack, &e, error)) return false;
  const std::string& t = e.text;
  size_t pos = 0;
  bool first = true;
  while (pos < t.size()) {
    size_t open = t.find("<%", pos);
    if (open == std::string::npos) {
      AddSegment(e, PageSegment::Kind::kText, pos, t.size(), page);
      break;
    }
    // A plain search, so the first "%>" ends the block even inside a script string or comment. It
    // starts after the opening delimiter, so that in "<%>" the percent sign is not used twice.
    size_t close = t.find("%>", open + 2);
    if (close == std::string::npos) {
      SourcePosition p = PositionAt(e, open);
      *error = p.file + " line " + std::to_string(p.line) + ": \"<%\" is not closed by \"%>\"";
      return false;
    }
    const char kind = open + 2 < t.size() ? t[open + 2] : ' ';
    if (kind == '@') {
      SourcePosition p = PositionAt(e, open);
      // Only the page's first element, before any output.
      if (!first || t.find_first_not_of(" \t\r\n", pos) != open) {
        *error = p.file + " line " + std::to_string(p.line) + ": \"<%@\" must come first in the page";
        return false;
      }
      // The close lies at least three characters after the open here, because the second one is
      // the @, so the length cannot go negative. White space before the directive is skipped and
      // never becomes a text segment.
      if (!ReadDirective(t.substr(open + 3, close - open - 3), &page->language)) {
        *error = p.file + " line " + std::to_string(p.line) + ": the \"<%@\" directive cannot be read";
        return false;
      }
    } else {
      AddSegment(e, PageSegment::Kind::kText, pos, open, page);
      if (kind == '=') AddSegment(e, PageSegment::Kind::kExpression, open + 3, close, page);
      else AddSegment(e, PageSegment::Kind::kCode, open + 2, close, page);
    }
    // Any block clears this, even a directive, so a second directive is refused as well.
    first = false;
    pos = close + 2;
  }
  return true;
}

}  // namespace zemra::script
