// CResourceMap: which new product res_id each exchange ResourceID received during one import, kept
// as two parallel lists of texts. A lookup finds the last entry whose source equals the key exactly,
// through an index, so an import costs the same per assignment whatever the number of resources.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace zemra::importing {

class CResourceMap {
 public:
  // Appends one pair; a later pair with the same source takes precedence over earlier ones.
  void Add(const std::string& source, const std::string& target);
  // The target of the last pair whose source equals key (exact text), or null when none does.
  const std::string* Find(const std::string& key) const;
  // Removes every pair.
  void Clear();
  // Number of pairs added since the last Clear.
  size_t Size() const { return m_sources.size(); }
  const std::vector<std::string>& Sources() const { return m_sources; }
  const std::vector<std::string>& Targets() const { return m_targets; }

 private:
  std::vector<std::string> m_sources;
  std::vector<std::string> m_targets;
  std::unordered_map<std::string, size_t> m_lastIndex;  // source text -> index of its last pair
};

}  // namespace zemra::importing
