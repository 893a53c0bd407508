// Result columns of a prepared statement bound once into buffers, so that a fetch fills every column
// in one driver call instead of one call per column. A value longer than its buffer is read again,
// whole, through SQLGetData; drivers that do not allow that on bound columns are not bound at all.
#pragma once

#include <string>
#include <vector>

namespace zemra::odbc {

class ColumnBuffers {
 public:
  // Binds every result column of hstmt (columns of them) as text. Returns false, with nothing
  // bound, when the driver cannot read a bound column again or refuses a binding.
  bool Bind(void* hstmt, void* hdbc, short columns);
  // True when the bindings cover exactly this many result columns.
  bool Covers(short columns) const { return m_columns == columns && columns > 0; }
  // Copies the row just fetched into values/nulls (one per column; capacity is reused), reading any
  // value cut by its buffer whole again. Throws CDBException when that read fails.
  void Read(void* hstmt, std::vector<std::string>* values, std::vector<bool>* nulls) const;

 private:
  short m_columns = 0;
  std::vector<size_t> m_offsets;     // of each column's buffer in m_data
  std::vector<size_t> m_sizes;       // bytes of each buffer, terminator included
  mutable std::vector<char> m_data;  // the driver writes here on every fetch
  mutable std::vector<long long> m_indicators;  // SQLLEN each
};

// Reads column col (1-based) of the current row of hstmt whole as text through SQLGetData into out.
// Returns false for NULL (out then empty). Throws CDBException.
bool ReadColumnText(void* hstmt, unsigned short col, std::string* out);

}  // namespace zemra::odbc
