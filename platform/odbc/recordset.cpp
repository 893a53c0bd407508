// CRecordset over one reusable ODBC statement handle. Every column of a row is fetched as text and
// converted here, so that all drivers give the same typed values (SQLite hands date-times back as
// whatever text was stored).
#include "platform/odbc/odbc_sql.h"
#include "platform/odbc/recordset.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "platform/odbc/column_buffers.h"
#include "platform/odbc/database.h"
#include "platform/odbc/odbc_error.h"

namespace zemra::odbc {

namespace {

constexpr size_t kMaxTextChars = 255;

SQLHSTMT Stmt(void* h) { return static_cast<SQLHSTMT>(h); }

// Cuts UTF-8 text after kMaxTextChars code points, never inside a sequence.
std::string CutText(const std::string& text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == kMaxTextChars) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

long ReadLong(const std::string& text) {
  const char* p = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  return std::strtol(p, nullptr, 10);
}

double ReadDouble(const std::string& text) {
  const char* p = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p == '+') ++p;
  double value = 0;
  std::from_chars(p, text.c_str() + text.size(), value);  // locale-independent
  return value;
}

BOOL ReadBool(const std::string& text) {
  if (text.empty()) return FALSE;
  char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  if (c == 't' || c == 'y') return TRUE;  // a native boolean column ("t", "true")
  return ReadDouble(text) != 0 ? TRUE : FALSE;
}

}  // namespace

CRecordset::CRecordset(CDatabase* db) : m_pDatabase(db) {}

CRecordset::~CRecordset() {
  Close();
  FreeStatement();
}

void CRecordset::AllocStatement() {
  if (m_stmt && m_stmtOwner == m_pDatabase) return;
  FreeStatement();
  void* dbc = m_pDatabase->GetConnectionHandle();
  CheckOdbc(m_stmt.Allocate(dbc), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
  m_stmtOwner = m_pDatabase;
  m_pDatabase->AttachRecordset(this);
}

void CRecordset::FreeStatement() {
  m_stmt.Reset();
  m_directBound = false;
  m_directUnbindable = false;  // another connection may have another driver
  if (m_stmtOwner) m_stmtOwner->DetachRecordset(this);
  m_stmtOwner = nullptr;
}

BOOL CRecordset::Open(UINT nOpenType, const char* sql, DWORD options) {
  if (!m_pDatabase || !m_pDatabase->IsOpen()) return OpenOnce(nOpenType, sql, options);
  // A query refused by another connection's lock on a SQLite file ran nothing: try it again.
  BOOL opened = FALSE;
  m_pDatabase->RetryWhileBusy([&] { opened = OpenOnce(nOpenType, sql, options); });
  return opened;
}

BOOL CRecordset::OpenOnce(UINT /*nOpenType*/, const char* sql, DWORD /*options*/) {
  Close();
  if (!m_pDatabase || !m_pDatabase->IsOpen())
    throw CDBException("08003", 0, "CRecordset::Open: no open database");
  AllocStatement();

  std::string written = sql ? std::string(sql) : GetDefaultSQL();
  m_pDatabase->NotifyStatement(written);
  std::string text;
  SQLRETURN rc = SQL_SUCCESS;
  if (!OpenPrepared(written, &text)) {
    rc = SQLExecDirect(Stmt(m_stmt.Get()), reinterpret_cast<SQLCHAR*>(&text[0]),
                       static_cast<SQLINTEGER>(text.size()));
    if (!OdbcOk(rc) && rc != SQL_NO_DATA) {
      CDBException e = MakeDbException(SQL_HANDLE_STMT, m_stmt.Get(), "SQLExecDirect");
      SQLFreeStmt(Stmt(m_stmt.Get()), SQL_CLOSE);
      throw e;
    }
    m_active = m_stmt.Get();
  }
  SQLSMALLINT columns = 0;
  if (rc != SQL_NO_DATA) SQLNumResultCols(Stmt(m_active), &columns);
  m_columns = columns;
  m_readBound = m_cached && BindCachedColumns();
  m_open = true;
  m_rowsRead = 0;
  m_eof = false;
  if (m_columns == 0) {  // not a query: nothing to stand on
    m_eof = true;
    return TRUE;
  }
  try {
    Fetch();
  } catch (...) {
    Close();
    throw;
  }
  return TRUE;
}

bool CRecordset::OpenPrepared(const std::string& written, std::string* direct) {
  StatementCache* cache = m_pDatabase->Statements();
  if (!cache) {
    *direct = m_pDatabase->Adapt(written);
    return false;
  }
  ParameterizedSql query = ParameterizeSql(written);
  CachedStatement* entry = cache->Find(query.text, m_pDatabase->GetDialect());
  // A query seen once is sent directly: one-off queries never pay for a prepared handle.
  bool usable = entry && !entry->inUse && entry->uses >= 2 &&
                (entry->hstmt || cache->Prepare(entry, m_pDatabase->GetConnectionHandle()));
  if (!usable) {
    *direct = (entry && query.params.empty()) ? entry->adapted : m_pDatabase->Adapt(written);
    return false;
  }
  m_params = std::move(query.params);
  SQLHSTMT stmt = Stmt(entry->hstmt.Get());
  SQLRETURN rc = SQL_ERROR;
  if (BindParams(stmt, m_pDatabase->GetDialect(), m_params, &m_bound)) rc = SQLExecute(stmt);
  if (OdbcOk(rc) || rc == SQL_NO_DATA) {
    entry->inUse = true;
    m_cached = entry;
    m_active = entry->hstmt.Get();
    return true;
  }
  CDBException failure = MakeDbException(SQL_HANDLE_STMT, stmt, "SQLExecute");
  SQLFreeStmt(stmt, SQL_CLOSE);
  cache->Remove(entry);
  // Outside a transaction nothing is lost by running the text as written, which gives the very
  // result (or error) it always gave; inside one the failure may already have ended the transaction.
  if (m_pDatabase->InTransaction()) throw failure;
  *direct = m_pDatabase->Adapt(written);
  return false;
}

bool CRecordset::BindCachedColumns() {
  ColumnBuffers& buffers = m_cached->columns;
  if (buffers.Covers(m_columns)) return true;
  if (m_cached->unbindable || m_columns <= 0) return false;
  // A prepared query's columns stay the same from one run to the next, so binding them once pays
  // for itself from the second row read.
  SQLFreeStmt(Stmt(m_active), SQL_UNBIND);
  if (buffers.Bind(m_active, m_pDatabase->GetConnectionHandle(), m_columns)) return true;
  m_cached->unbindable = true;
  return false;
}

bool CRecordset::IsOpen() const { return m_open; }

BOOL CRecordset::IsEOF() const { return (!m_open || m_eof) ? TRUE : FALSE; }

void CRecordset::MoveNext() {
  if (!m_open) throw CDBException("24000", 0, "MoveNext: record set not open");
  if (m_eof) throw CDBException("24000", 0, "MoveNext: past the last row");
  Fetch();
}

void CRecordset::Close() {
  if (m_open && m_active) SQLFreeStmt(Stmt(m_active), SQL_CLOSE);
  if (m_directBound && m_stmt) SQLFreeStmt(Stmt(m_stmt.Get()), SQL_UNBIND);  // the next text differs
  m_directBound = false;
  if (m_cached && m_stmtOwner) m_stmtOwner->ReleaseStatement(m_cached);
  m_cached = nullptr;
  m_readBound = false;
  m_active = nullptr;
  m_open = false;
  m_eof = true;
  m_columns = 0;
  m_nulls.clear();  // m_values keeps its strings' capacity for the next open
}

long CRecordset::GetRecordCount() const { return m_rowsRead; }

short CRecordset::GetODBCFieldCount() const { return m_open ? m_columns : 0; }

void CRecordset::GetFieldValue(short index, std::string& value) { GetFieldValueOrNull(index, value); }

bool CRecordset::GetFieldValueOrNull(short index, std::string& value) {
  if (!m_open || m_eof) throw CDBException("24000", 0, "GetFieldValue: no current row");
  if (index < 0 || index >= m_columns) throw CDBException("07009", 0, "GetFieldValue: bad column");
  value = m_values[index];
  return !m_nulls[index];
}

void CRecordset::Fetch() {
  // A query sent directly is bound once it proves to have more than one row: a scan of a table then
  // costs one driver call per row, a single-row lookup pays nothing for bindings it would not use.
  if (m_rowsRead == 1 && !m_readBound && m_active == m_stmt.Get() && !m_directUnbindable) {
    m_readBound = m_directColumns.Bind(m_stmt.Get(), m_pDatabase->GetConnectionHandle(), m_columns);
    m_directBound = m_readBound;
    m_directUnbindable = !m_readBound;
  }
  SQLRETURN rc = SQLFetch(Stmt(m_active));
  if (rc == SQL_NO_DATA) {
    m_eof = true;
    return;
  }
  CheckOdbc(rc, SQL_HANDLE_STMT, m_active, "SQLFetch");
  ++m_rowsRead;
  ReadRow();
  LoadBindings();
}

void CRecordset::ReadRow() {
  if (m_readBound) {
    (m_cached ? m_cached->columns : m_directColumns).Read(m_active, &m_values, &m_nulls);
    return;
  }
  m_values.resize(m_columns);  // the strings keep their capacity from row to row
  m_nulls.assign(m_columns, false);
  for (SQLUSMALLINT col = 1; col <= static_cast<SQLUSMALLINT>(m_columns); ++col)
    m_nulls[col - 1] = !ReadColumnText(m_active, col, &m_values[col - 1]);
}

void CRecordset::LoadBindings() {
  size_t n = std::min(m_bindings.size(), static_cast<size_t>(m_columns));
  for (size_t i = 0; i < n; ++i) {
    const Binding& b = m_bindings[i];
    const std::string& text = m_values[i];
    bool isNull = m_nulls[i];
    switch (b.kind) {
      case Kind::kLong:
        *static_cast<long*>(b.field) = isNull ? 0 : ReadLong(text);
        break;
      case Kind::kText:
        // No more characters than bytes: short text needs no cutting (nor a copy made for it).
        if (isNull)
          static_cast<std::string*>(b.field)->clear();
        else if (text.size() <= kMaxTextChars)
          *static_cast<std::string*>(b.field) = text;
        else
          *static_cast<std::string*>(b.field) = CutText(text);
        break;
      case Kind::kDateTime: {
        CTime t;  // NULL and text that is no date-time both read as the 1970 value
        if (!isNull) ParseDateTimeText(text, &t);
        *static_cast<CTime*>(b.field) = t;
        break;
      }
      case Kind::kBool:
        *static_cast<BOOL*>(b.field) = isNull ? FALSE : ReadBool(text);
        break;
      case Kind::kDouble:
        *static_cast<double*>(b.field) = isNull ? 0.0 : ReadDouble(text);
        break;
    }
  }
}

void CRecordset::SetTable(const std::string& name) { m_table = name; }

void CRecordset::BindLong(const char* column, long* field) {
  m_bindings.push_back({column, Kind::kLong, field});
}
void CRecordset::BindText(const char* column, std::string* field) {
  m_bindings.push_back({column, Kind::kText, field});
}
void CRecordset::BindDateTime(const char* column, CTime* field) {
  m_bindings.push_back({column, Kind::kDateTime, field});
}
void CRecordset::BindBool(const char* column, BOOL* field) {
  m_bindings.push_back({column, Kind::kBool, field});
}
void CRecordset::BindDouble(const char* column, double* field) {
  m_bindings.push_back({column, Kind::kDouble, field});
}

std::string CRecordset::GetDefaultSQL() const {
  std::string sql = "SELECT ";
  sql.reserve(64 + m_table.size() + m_strFilter.size() + 24 * m_bindings.size());
  for (size_t i = 0; i < m_bindings.size(); ++i) {
    if (i) sql += ',';
    sql += '[';
    sql += m_bindings[i].column;
    sql += ']';
  }
  sql += " FROM ";
  sql += m_table;
  if (!m_strFilter.empty()) {
    sql += " WHERE ";
    sql += m_strFilter;
  }
  return sql;
}

}  // namespace zemra::odbc
