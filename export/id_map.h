// The id map of one export run: product ids paired with the exchange unique ids allocated for them.
// Entries keep their order and an id added twice keeps its first pairing; a hash index beside the
// list keeps each lookup constant-time, so a project of 100 000 tasks stays linear.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zemra::exporting {

class CIdMap {
 public:
  // Appends (productId, uniqueId); an earlier entry for the same productId keeps winning lookups.
  void Add(long productId, long uniqueId);
  // Returns true and sets *uniqueId from the first entry for productId; false (untouched) if none.
  bool Lookup(long productId, long* uniqueId) const;
  // Removes every entry.
  void Empty();

  // Returns the number of entries, duplicates included.
  std::size_t GetCount() const { return m_entries.size(); }
  // Returns entry i as the text "%d=%d" (product id, unique id), as a dump of the map shows it.
  std::string GetAt(std::size_t i) const;

 private:
  std::vector<std::pair<long, long>> m_entries;
  std::unordered_map<long, long> m_first;  // product id -> unique id of its first entry
};

}  // namespace zemra::exporting
