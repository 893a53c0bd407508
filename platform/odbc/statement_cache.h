// The prepared statements of one connection, by the parameterised text of a record-set query, so
// that a query opened again with other numbers is executed, not parsed and planned again. Bounded;
// an entry is prepared only once it has been asked for a second time.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/odbc/column_buffers.h"
#include "platform/odbc/dialect.h"
#include "platform/odbc/odbc_handle.h"
#include "platform/odbc/sql_params.h"

namespace zemra::odbc {

// Values bound to a prepared statement's markers; kept alive by the caller until the execute ends.
struct BoundParam {
  long long int64 = 0;
  int int32 = 0;
  double real = 0;
  long long indicator = 0;  // SQLLEN
  std::vector<char> text;   // text and numeric text, bound at its data(); grows by rebinding
};

struct CachedStatement {
  std::string key;         // the query as written, numbers as markers
  std::string adapted;     // AdaptSql(key, dialect)
  OdbcHandle hstmt{OdbcHandleType::kStatement};  // prepared on adapted; none until the second use
  unsigned uses = 0;
  unsigned long long lastUse = 0;
  bool inUse = false;      // a record set reads from hstmt
  bool stale = false;      // dropped by Clear while in use: freed on release
  ColumnBuffers columns;   // the result columns bound on hstmt, once it has run
  bool unbindable = false; // the driver refused the bindings: rows are read column by column
  // Prepared inserts: their values stay bound from one execute to the next, only refilled.
  std::vector<BoundParam> values;
  bool valuesBound = false;
  bool direct = false;     // the driver refused to prepare or bind it: sent as text instead
};


class StatementCache {
 public:
  static constexpr size_t kMaxEntries = 64;

  StatementCache() = default;
  ~StatementCache() = default;  // every entry frees its handle
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // Returns the entry for key, made (with its adapted text: of text when given, else of key) when
  // new, or nullptr when the cache is full of entries in use. Counts the use.
  CachedStatement* Find(const std::string& key, Dialect dialect, const std::string* text = nullptr);
  // Makes entry->hstmt a statement prepared on entry->adapted over the connection hdbc. Returns
  // false, with no handle kept, when the driver refuses to prepare it.
  bool Prepare(CachedStatement* entry, void* hdbc);
  // Ends the use of an entry taken by a record set (frees it if it went stale meanwhile).
  void Release(CachedStatement* entry);
  // Drops an entry and its handle (after a failed execute).
  void Remove(CachedStatement* entry);
  // Drops every entry; entries in use go once released.
  void Clear();

 private:
  void EvictOne();  // the least recently used entry not in use

  std::unordered_map<std::string, std::unique_ptr<CachedStatement>> m_entries;
  unsigned long long m_clock = 0;
};

// Binds params to the markers of hstmt in order, with values held in storage (resized here): integers
// as 32- or 64-bit integers, decimals as doubles on SQLite and as numeric text elsewhere. Returns
// false when the driver refuses a binding.
bool BindParams(void* hstmt, Dialect dialect, const std::vector<SqlParam>& params,
                std::vector<BoundParam>* storage);
// Puts params into the values bound on entry->hstmt, binding them on the first use and again
// wherever a text outgrows its buffer: integers as 32- or 64-bit integers, text as character data,
// decimals as character data (SQLite, whose statement casts them) or numeric text. The kinds must
// be those of the first use (they are part of the entry's key). Returns false when the driver
// refuses a binding.
bool FillValues(CachedStatement* entry, Dialect dialect, const std::vector<SqlParam>& params);

}  // namespace zemra::odbc
