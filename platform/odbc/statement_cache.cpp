// StatementCache over the ODBC API. Handles are freed (not just closed) when an entry goes, so a
// long-running connection holds at most kMaxEntries prepared statements.
#include "platform/odbc/odbc_sql.h"
#include "platform/odbc/statement_cache.h"

#include <algorithm>
#include <cstdlib>

#include "platform/odbc/odbc_error.h"

namespace zemra::odbc {

CachedStatement* StatementCache::Find(const std::string& key, Dialect dialect,
                                      const std::string* text) {
  auto it = m_entries.find(key);
  if (it == m_entries.end()) {
    if (m_entries.size() >= kMaxEntries) EvictOne();
    if (m_entries.size() >= kMaxEntries) return nullptr;
    auto entry = std::make_unique<CachedStatement>();
    entry->key = key;
    entry->adapted = AdaptSql(text ? *text : key, dialect);
    it = m_entries.emplace(key, std::move(entry)).first;
  }
  CachedStatement* entry = it->second.get();
  ++entry->uses;
  entry->lastUse = ++m_clock;
  return entry;
}

bool StatementCache::Prepare(CachedStatement* entry, void* hdbc) {
  if (!OdbcOk(entry->hstmt.Allocate(hdbc))) return false;
  std::string& text = entry->adapted;
  SQLHSTMT stmt = static_cast<SQLHSTMT>(entry->hstmt.Get());
  if (!OdbcOk(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(&text[0]), static_cast<SQLINTEGER>(text.size())))) {
    entry->hstmt.Reset();
    return false;
  }
  return true;
}

void StatementCache::Release(CachedStatement* entry) {
  entry->inUse = false;
  if (entry->stale) Remove(entry);
}

void StatementCache::Remove(CachedStatement* entry) {
  entry->hstmt.Reset();
  // Erased by iterator: the key lives inside the entry that the erase destroys.
  auto it = m_entries.find(entry->key);
  if (it != m_entries.end()) m_entries.erase(it);  // entry is gone after this
}

void StatementCache::Clear() {
  for (auto it = m_entries.begin(); it != m_entries.end();) {
    CachedStatement* entry = it->second.get();
    if (entry->inUse) {
      entry->stale = true;
      ++it;
    } else {
      entry->hstmt.Reset();
      it = m_entries.erase(it);
    }
  }
}

void StatementCache::EvictOne() {
  CachedStatement* oldest = nullptr;
  for (auto& item : m_entries) {
    CachedStatement* entry = item.second.get();
    if (!entry->inUse && (!oldest || entry->lastUse < oldest->lastUse)) oldest = entry;
  }
  if (oldest) Remove(oldest);
}

bool BindParams(void* hstmt, Dialect dialect, const std::vector<SqlParam>& params,
                std::vector<BoundParam>* storage) {
  SQLHSTMT stmt = static_cast<SQLHSTMT>(hstmt);
  storage->resize(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    const SqlParam& p = params[i];
    BoundParam& b = (*storage)[i];
    SQLLEN* indicator = reinterpret_cast<SQLLEN*>(&b.indicator);
    // A 32-bit SQLLEN (x86 Windows) lives in the low half of its slot (little-endian).
    static_assert(sizeof(SQLLEN) <= sizeof(long long), "indicator storage");
    SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc;
    if (p.kind == SqlParam::Kind::kInt32) {
      b.int32 = static_cast<int>(p.intValue);
      b.indicator = 0;
      rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &b.int32, 0,
                            indicator);
    } else if (p.kind == SqlParam::Kind::kInt64) {
      b.int64 = p.intValue;
      b.indicator = 0;
      rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &b.int64, 0,
                            indicator);
    } else if (dialect == Dialect::kSqlite) {
      // SQLite reads a decimal literal as a REAL, so a double keeps the comparison the same.
      b.real = std::strtod(p.text.c_str(), nullptr);
      b.indicator = 0;
      rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &b.real, 0,
                            indicator);
    } else {
      // PostgreSQL reads a decimal literal as numeric: send the text as numeric, not as a double.
      size_t dot = p.text.find('.');
      SQLSMALLINT scale =
          dot == std::string::npos ? 0 : static_cast<SQLSMALLINT>(p.text.size() - dot - 1);
      b.indicator = static_cast<long long>(p.text.size());
      rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_NUMERIC, p.text.size(), scale,
                            const_cast<char*>(p.text.data()),
                            static_cast<SQLLEN>(p.text.size()), indicator);
    }
    if (!OdbcOk(rc)) return false;
  }
  return true;
}

namespace {

// Binds one character value: the buffer holds at least size bytes (and one, so data() is valid).
SQLRETURN BindText(SQLHSTMT stmt, SQLUSMALLINT n, SQLSMALLINT sqlType, SQLSMALLINT scale,
                   BoundParam* b) {
  return SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, sqlType, b->text.size(), scale,
                          b->text.data(), static_cast<SQLLEN>(b->text.size()),
                          reinterpret_cast<SQLLEN*>(&b->indicator));
}

}  // namespace

bool FillValues(CachedStatement* entry, Dialect dialect, const std::vector<SqlParam>& params) {
  SQLHSTMT stmt = static_cast<SQLHSTMT>(entry->hstmt.Get());
  const bool first = !entry->valuesBound;
  if (first) entry->values.assign(params.size(), BoundParam{});
  if (entry->values.size() != params.size()) return false;
  for (size_t i = 0; i < params.size(); ++i) {
    const SqlParam& p = params[i];
    BoundParam& b = entry->values[i];
    SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc = SQL_SUCCESS;
    b.indicator = 0;
    if (p.kind == SqlParam::Kind::kInt32) {
      b.int32 = static_cast<int>(p.intValue);
      if (first)
        rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &b.int32, 0,
                              reinterpret_cast<SQLLEN*>(&b.indicator));
    } else if (p.kind == SqlParam::Kind::kInt64) {
      b.int64 = p.intValue;
      if (first)
        rc = SQLBindParameter(stmt, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &b.int64, 0,
                              reinterpret_cast<SQLLEN*>(&b.indicator));
    } else {
      // Text, and decimals as written: PostgreSQL takes them as numeric, as it does the literal;
      // SQLite's statement casts them to REAL, as its parser does the literal.
      const bool numeric = p.kind == SqlParam::Kind::kDecimal && dialect != Dialect::kSqlite;
      SQLSMALLINT scale = 0;
      if (numeric) {
        size_t dot = p.text.find('.');
        scale = dot == std::string::npos ? 0 : static_cast<SQLSMALLINT>(p.text.size() - dot - 1);
      }
      bool grow = p.text.size() + 1 > b.text.size();
      if (grow) b.text.resize(std::max<size_t>(p.text.size() + 1, first ? 64 : 2 * b.text.size()));
      std::copy(p.text.begin(), p.text.end(), b.text.begin());
      b.indicator = static_cast<long long>(p.text.size());
      // A numeric's scale is part of its binding; text binds once for any length that fits.
      if (first || grow || numeric)
        rc = BindText(stmt, n, numeric ? SQL_NUMERIC : SQL_VARCHAR, scale, &b);
    }
    if (!OdbcOk(rc)) return false;
  }
  entry->valuesBound = true;
  return true;
}

}  // namespace zemra::odbc
