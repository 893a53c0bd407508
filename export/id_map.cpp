// CIdMap: an ordered list with a first-wins hash index.
#include "export/id_map.h"

namespace zemra::exporting {

void CIdMap::Add(long productId, long uniqueId) {
  m_entries.emplace_back(productId, uniqueId);
  m_first.emplace(productId, uniqueId);  // no-op when the id is already there: the first entry wins
}

bool CIdMap::Lookup(long productId, long* uniqueId) const {
  auto it = m_first.find(productId);
  if (it == m_first.end()) return false;
  *uniqueId = it->second;
  return true;
}

void CIdMap::Empty() {
  m_entries.clear();
  m_first.clear();
}

std::string CIdMap::GetAt(std::size_t i) const {
  const auto& e = m_entries.at(i);
  return std::to_string(e.first) + "=" + std::to_string(e.second);
}

}  // namespace zemra::exporting
