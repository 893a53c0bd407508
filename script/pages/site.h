// The folder that `zemra serve --pages DIR` serves, and the one rule for every path into it: a request
// path, an include and Server.MapPath all resolve to a file whose real path (links followed) lies
// inside the folder, or to nothing. Request paths refuse "..", ".", encoded slashes and backslashes,
// NUL and control characters outright; names starting with "." are never served, nor include files
// nor backups (names ending in "~", ".bak", ".old", ".orig" or ".swp", in any case).
#pragma once

#include <optional>
#include <string>

namespace zemra::script {

class Site {
 public:
  // The site over `dir`; nothing when it is no readable folder.
  static std::optional<Site> Open(const std::string& dir, std::string* error);

  enum class Lookup {
    kFile,       // *file is a regular file inside the site
    kDirectory,  // the path names a folder but lacks its final "/": *file is the path to redirect to
    kNotFound,
    kRefused,    // a path trick: answered 400 and logged
  };
  // Resolves the path part of a request target, still percent-encoded ("/sub/a%20b.asp"). A folder
  // path ending in "/" gives its index.asp or index.html. *urlPath receives the decoded path of the file.
  Lookup Resolve(const std::string& rawPath, std::string* file, std::string* urlPath) const;
  // An include of `fromFile`: `file=` specs are relative to its folder, `virtual=` specs to the site.
  bool ResolveInclude(const std::string& fromFile, const std::string& spec, bool isVirtual, std::string* file) const;
  // Server.MapPath for the page at `urlPath`: "/x" from the site's root, "x" from the page's folder.
  // The path need not exist, but it must lie inside the site.
  bool MapPath(const std::string& urlPath, const std::string& path, std::string* file) const;
  // The file's path as the site names it ("/sub/page.asp"), for logs.
  std::string SiteName(const std::string& file) const;
  const std::string& Root() const { return m_root; }

 private:
  explicit Site(std::string root) : m_root(std::move(root)) {}
  // The real path of `path` when it exists and lies inside the site.
  bool Inside(const std::string& path, std::string* real) const;
  std::string m_root;  // real path, no trailing "/"
};

}  // namespace zemra::script
