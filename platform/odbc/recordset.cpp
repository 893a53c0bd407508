// CRecordset over one reusable ODBC statement handle. Every column of a row is fetched as text and
// converted here, so that all drivers give the same typed values (SQLite hands date-times back as
// whatever text was stored).
#include "platform/odbc/odbc_sql.h"
#include "platform/odbc/recordset.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "platform/odbc/database.h"
#include "platform/odbc/odbc_error.h"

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
  if (m_hstmt && m_stmtOwner == m_pDatabase) return;
  FreeStatement();
  SQLHSTMT stmt = SQL_NULL_HSTMT;
  void* dbc = m_pDatabase->GetConnectionHandle();
  CheckOdbc(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(dbc), &stmt), SQL_HANDLE_DBC, dbc,
            "SQLAllocHandle");
  m_hstmt = stmt;
  m_stmtOwner = m_pDatabase;
  m_pDatabase->AttachRecordset(this);
}

void CRecordset::FreeStatement() {
  if (m_hstmt) SQLFreeHandle(SQL_HANDLE_STMT, Stmt(m_hstmt));
  m_hstmt = nullptr;
  if (m_stmtOwner) m_stmtOwner->DetachRecordset(this);
  m_stmtOwner = nullptr;
}

BOOL CRecordset::Open(UINT /*nOpenType*/, const char* sql, DWORD /*options*/) {
  Close();
  if (!m_pDatabase || !m_pDatabase->IsOpen())
    throw CDBException("08003", 0, "CRecordset::Open: no open database");
  AllocStatement();

  std::string written = sql ? std::string(sql) : GetDefaultSQL();
  m_pDatabase->NotifyStatement(written);
  std::string text;
  SQLRETURN rc = SQL_SUCCESS;
  if (!OpenPrepared(written, &text)) {
    rc = SQLExecDirect(Stmt(m_hstmt), reinterpret_cast<SQLCHAR*>(&text[0]),
                       static_cast<SQLINTEGER>(text.size()));
    if (!OdbcOk(rc) && rc != SQL_NO_DATA) {
      CDBException e = MakeDbException(SQL_HANDLE_STMT, m_hstmt, "SQLExecDirect");
      SQLFreeStmt(Stmt(m_hstmt), SQL_CLOSE);
      throw e;
    }
    m_active = m_hstmt;
  }
  SQLSMALLINT columns = 0;
  if (rc != SQL_NO_DATA) SQLNumResultCols(Stmt(m_active), &columns);
  m_columns = columns;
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
  SQLHSTMT stmt = Stmt(entry->hstmt);
  SQLRETURN rc = SQL_ERROR;
  if (BindParams(stmt, m_pDatabase->GetDialect(), m_params, &m_bound)) rc = SQLExecute(stmt);
  if (OdbcOk(rc) || rc == SQL_NO_DATA) {
    entry->inUse = true;
    m_cached = entry;
    m_active = entry->hstmt;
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

bool CRecordset::IsOpen() const { return m_open; }

BOOL CRecordset::IsEOF() const { return (!m_open || m_eof) ? TRUE : FALSE; }

void CRecordset::MoveNext() {
  if (!m_open) throw CDBException("24000", 0, "MoveNext: record set not open");
  if (m_eof) throw CDBException("24000", 0, "MoveNext: past the last row");
  Fetch();
}

void CRecordset::Close() {
  if (m_open && m_active) SQLFreeStmt(Stmt(m_active), SQL_CLOSE);
  if (m_cached && m_stmtOwner) m_stmtOwner->ReleaseStatement(m_cached);
  m_cached = nullptr;
  m_active = nullptr;
  m_open = false;
  m_eof = true;
  m_columns = 0;
  m_values.clear();
  m_nulls.clear();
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
  m_values.assign(m_columns, std::string());
  m_nulls.assign(m_columns, false);
  char buffer[1024];
  for (SQLUSMALLINT col = 1; col <= static_cast<SQLUSMALLINT>(m_columns); ++col) {
    std::string& out = m_values[col - 1];
    for (;;) {
      SQLLEN indicator = 0;
      SQLRETURN rc = SQLGetData(Stmt(m_active), col, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
      if (rc == SQL_NO_DATA) break;  // the whole value has been read
      CheckOdbc(rc, SQL_HANDLE_STMT, m_active, "SQLGetData");
      if (indicator == SQL_NULL_DATA) {
        m_nulls[col - 1] = true;
        break;
      }
      // With info and a length beyond the buffer (or unknown), the value goes on in the next call.
      bool more = rc == SQL_SUCCESS_WITH_INFO &&
                  (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer));
      out.append(buffer, more ? sizeof buffer - 1 : std::strlen(buffer));
      if (!more) break;
    }
  }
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
        *static_cast<std::string*>(b.field) = isNull ? std::string() : CutText(text);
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
  for (size_t i = 0; i < m_bindings.size(); ++i) {
    if (i) sql += ',';
    sql += '[' + m_bindings[i].column + ']';
  }
  sql += " FROM " + m_table;
  if (!m_strFilter.empty()) sql += " WHERE " + m_strFilter;
  return sql;
}
