// The resource map of one import; see resource_map.h.
#include "import/resource_map.h"

namespace zemra::importing {

// Keeps the pairs in two parallel lists plus an index from source text to position. Add and Clear
// change all three together, because Find uses the index to pick a target.
void CResourceMap::Add(const std::string& source, const std::string& target) {
  m_sources.push_back(source);
  m_targets.push_back(target);
  m_lastIndex[source] = m_sources.size() - 1;
}

const std::string* CResourceMap::Find(const std::string& key) const {
  auto it = m_lastIndex.find(key);
  return it == m_lastIndex.end() ? nullptr : &m_targets[it->second];
}

void CResourceMap::Clear() {
  m_sources.clear();
  m_targets.clear();
  m_lastIndex.clear();
}

}  // namespace zemra::importing
