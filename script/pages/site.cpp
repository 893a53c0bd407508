// Paths into the served folder.
#include "script/pages/site.h"

#include <filesystem>
#include <vector>

#include "platform/com/hex_digit.h"

namespace zemra::script {

namespace fs = std::filesystem;

namespace {

using zemra::com::HexValue;

// Percent-decodes; false for a broken escape or one that hides a separator or NUL.
bool DecodePath(const std::string& raw, std::string* out) {
  out->clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out->push_back(raw[i]);
      continue;
    }
    // The bounds test comes first, so a cut-off escape such as "%4" at the end is refused before
    // anything past the text is read.
    if (i + 2 >= raw.size() || HexValue(raw[i + 1]) < 0 || HexValue(raw[i + 2]) < 0) return false;
    char c = static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2]));
    // The caller splits at "/" only after decoding, so a separator written as "%2F" would
    // otherwise turn into a segment boundary. Decoding happens once: "%252F" becomes the plain
    // text "%2F".
    if (c == '/' || c == '\\' || c == '\0') return false;
    out->push_back(c);
    i += 2;
  }
  return true;
}

// Empty pieces are dropped, so "//a///b/" gives "a" and "b", and callers may read the first
// character of a segment unchecked.
std::vector<std::string> Segments(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// Include files and application files are script source, never content; an editor's backup or swap
// file and a copy kept aside ("page.asp~", "page.asp.bak") hold a page's source as text.
bool IsNeverServed(const std::string& path) {
  // Without a "/" rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
  std::string name = path.substr(path.rfind('/') + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Trailing dots and spaces, which some file systems drop from a name, change nothing.
  name.erase(name.find_last_not_of(". ") + 1);
  for (const char* end : {".inc", ".asa", "~", ".bak", ".old", ".orig", ".swp"})
    if (EndsWith(name, end)) return true;
  return false;
}

}  // namespace

// The root is stored in canonical form because Inside compares it as text with other canonical
// paths.
std::optional<Site> Site::Open(const std::string& dir, std::string* error) {
  std::error_code ec;
  fs::path real = fs::canonical(dir, ec);
  if (ec || !fs::is_directory(real, ec)) {
    *error = "the pages folder " + dir + " is not a folder";
    return std::nullopt;
  }
  std::string root = real.string();
  if (root.size() > 1 && root.back() == '/') root.pop_back();
  return Site(root);
}

bool Site::Inside(const std::string& path, std::string* real) const {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return false;
  const std::string s = canonical.string();
  // The added "/" keeps a sibling out: with root "/srv/pages", the path "/srv/pages2/a.asp" shares
  // the prefix but not the separator.
  if (s != m_root && s.compare(0, m_root.size() + 1, m_root + "/") != 0) return false;
  *real = s;
  return true;
}

Site::Lookup Site::Resolve(const std::string& rawPath, std::string* file, std::string* urlPath) const {
  std::string path;
  if (rawPath.empty() || rawPath[0] != '/' || !DecodePath(rawPath, &path)) return Lookup::kRefused;
  // Runs on the decoded text, so "%0A" is caught too. The unsigned type lets bytes from 0x80 up,
  // as in UTF-8 names, pass.
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F || c == '\\') return Lookup::kRefused;
  std::string joined = m_root;
  std::string decoded;
  for (const std::string& segment : Segments(path)) {
    // Must precede the test for a leading dot, which would also match ".." and answer not found
    // instead of refused.
    if (segment == "." || segment == "..") return Lookup::kRefused;
    if (segment[0] == '.') return Lookup::kNotFound;
    joined += "/" + segment;
    decoded += "/" + segment;
  }
  std::string real;
  std::error_code ec;
  // Existence is asked first, since Inside also fails for a missing path and a plain miss would
  // then count as refused.
  if (!fs::exists(joined, ec)) return Lookup::kNotFound;
  if (!Inside(joined, &real)) return Lookup::kRefused;  // a link leading out
  if (fs::is_directory(real, ec)) {
    if (path.back() != '/') {
      *file = decoded + "/";
      return Lookup::kDirectory;
    }
    // index.asp wins when both exist. Each candidate goes through Inside again because the index
    // file may itself be a link leading out of the folder.
    for (const char* index : {"index.asp", "index.html"}) {
      std::string candidate;
      if (Inside(real + "/" + index, &candidate) && fs::is_regular_file(candidate, ec)) {
        *file = candidate;
        *urlPath = decoded + "/" + index;
        return Lookup::kFile;
      }
    }
    return Lookup::kNotFound;
  }
  // Both the name asked for and the file it leads to (through a link) count.
  if (!fs::is_regular_file(real, ec) || IsNeverServed(real) || IsNeverServed(joined)) return Lookup::kNotFound;
  *file = real;
  *urlPath = decoded.empty() ? "/" : decoded;
  return Lookup::kFile;
}

bool Site::ResolveInclude(const std::string& fromFile, const std::string& spec, bool isVirtual,
                          std::string* file) const {
  if (spec.empty() || spec.find('\0') != std::string::npos || spec.find('\\') != std::string::npos) return false;
  // Together with the next line, the leading "/" alone decides the base: with it the site's root,
  // without it the including file's folder, whichever form the include takes.
  std::string base = isVirtual || spec[0] == '/' ? m_root : fs::path(fromFile).parent_path().string();
  if (isVirtual && spec[0] != '/') base = fs::path(fromFile).parent_path().string();
  std::string real;
  std::error_code ec;
  // Here ".." is allowed, as only the resolved file has to lie inside: "../inc/a.inc" included
  // from "/sub/page.asp" reaches "/inc/a.inc".
  if (!Inside(base + "/" + spec, &real) || !fs::is_regular_file(real, ec)) return false;
  *file = real;
  return true;
}

bool Site::MapPath(const std::string& urlPath, const std::string& path, std::string* file) const {
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return false;
  // Keeps the final "/": "/sub/page.asp" gives "/sub/", so the path "x.txt" becomes "/sub/x.txt"
  // below the root.
  std::string folder = urlPath.substr(0, urlPath.rfind('/') + 1);
  fs::path joined = fs::path(m_root + (path.empty() || path[0] != '/' ? folder : "") + path).lexically_normal();
  // The nearest existing ancestor must lie inside (links followed), and ".." must not climb out.
  fs::path probe = joined;
  std::error_code ec;
  while (!probe.empty() && !fs::exists(probe, ec)) probe = probe.parent_path();
  std::string real;
  if (probe.empty() || !Inside(probe.string(), &real)) return false;
  // The part that does not exist yet. For "/data/new/log.txt" with only "/data" present, probe
  // stops at data and rest is "new/log.txt", which is then appended to the real path of data. When
  // everything exists, rest is ".".
  fs::path rest = joined.lexically_relative(probe);
  std::string out = rest.empty() || rest == "." ? real : (fs::path(real) / rest).lexically_normal().string();
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out != m_root && out.compare(0, m_root.size() + 1, m_root + "/") != 0) return false;
  *file = out;
  return true;
}

std::string Site::SiteName(const std::string& file) const {
  // With root "/srv/pages", "/srv/pages/sub/page.asp" gives "/sub/page.asp", and the root itself
  // gives "/" instead of an empty name.
  if (file.compare(0, m_root.size(), m_root) == 0) return file.substr(m_root.size()).empty() ? "/" : file.substr(m_root.size());
  return file;
}

}  // namespace zemra::script
