// ColumnBuffers over the ODBC API. Buffers are sized from the declared column size (bytes of UTF-8
// for as many characters), within bounds that keep a wide table's bindings small.
#include "platform/odbc/odbc_sql.h"
#include "platform/odbc/column_buffers.h"

#include <algorithm>
#include <cstring>

#include "platform/odbc/odbc_error.h"

namespace zemra::odbc {

namespace {

constexpr size_t kMinBuffer = 64;    // numbers and date-times as text, whatever size is declared
constexpr size_t kMaxBuffer = 1024;  // 255 characters of UTF-8 and a terminator fit
constexpr size_t kUnknownSize = 256;

SQLHSTMT Stmt(void* h) { return static_cast<SQLHSTMT>(h); }

size_t BufferFor(SQLULEN declared) {
  if (declared == 0) return kUnknownSize;
  if (declared > kMaxBuffer) return kMaxBuffer;
  return std::clamp<size_t>(declared * 4 + 1, kMinBuffer, kMaxBuffer);
}

}  // namespace

bool ColumnBuffers::Bind(void* hstmt, void* hdbc, short columns) {
  // A 32-bit SQLLEN (x86 Windows) lives in the low half of its slot, which reads back by the cast.
  static_assert(sizeof(SQLLEN) <= sizeof(long long), "indicator storage");
  m_columns = 0;
  if (columns <= 0) return false;
  SQLUINTEGER extensions = 0;
  if (!OdbcOk(SQLGetInfo(static_cast<SQLHDBC>(hdbc), SQL_GETDATA_EXTENSIONS, &extensions,
                         sizeof extensions, nullptr)) ||
      !(extensions & SQL_GD_BOUND) || !(extensions & SQL_GD_ANY_COLUMN))
    return false;
  m_offsets.assign(columns, 0);
  m_sizes.assign(columns, 0);
  size_t total = 0;
  for (SQLUSMALLINT col = 1; col <= static_cast<SQLUSMALLINT>(columns); ++col) {
    SQLULEN declared = 0;
    SQLSMALLINT type = 0, digits = 0, nullable = 0, nameLength = 0;
    if (!OdbcOk(SQLDescribeCol(Stmt(hstmt), col, nullptr, 0, &nameLength, &type, &declared,
                               &digits, &nullable)))
      declared = 0;
    m_offsets[col - 1] = total;
    m_sizes[col - 1] = BufferFor(declared);
    total += m_sizes[col - 1];
  }
  m_data.assign(total, '\0');
  m_indicators.assign(columns, 0);
  for (SQLUSMALLINT col = 1; col <= static_cast<SQLUSMALLINT>(columns); ++col) {
    SQLRETURN rc = SQLBindCol(Stmt(hstmt), col, SQL_C_CHAR, &m_data[m_offsets[col - 1]],
                              static_cast<SQLLEN>(m_sizes[col - 1]),
                              reinterpret_cast<SQLLEN*>(&m_indicators[col - 1]));
    if (!OdbcOk(rc)) {
      SQLFreeStmt(Stmt(hstmt), SQL_UNBIND);
      return false;
    }
  }
  m_columns = columns;
  return true;
}

void ColumnBuffers::Read(void* hstmt, std::vector<std::string>* values,
                         std::vector<bool>* nulls) const {
  values->resize(m_columns);
  nulls->assign(m_columns, false);
  for (short i = 0; i < m_columns; ++i) {
    std::string& out = (*values)[i];
    SQLLEN indicator = static_cast<SQLLEN>(m_indicators[i]);
    if (indicator == SQL_NULL_DATA) {
      out.clear();
      (*nulls)[i] = true;
    } else if (indicator == SQL_NO_TOTAL || indicator < 0 ||
               static_cast<size_t>(indicator) >= m_sizes[i]) {
      (*nulls)[i] = !ReadColumnText(hstmt, static_cast<unsigned short>(i + 1), &out);
    } else {
      const char* text = &m_data[m_offsets[i]];
      out.assign(text, strnlen(text, static_cast<size_t>(indicator)));  // as SQLGetData reads it
    }
  }
}

bool ReadColumnText(void* hstmt, unsigned short col, std::string* out) {
  out->clear();
  char buffer[1024];
  for (;;) {
    SQLLEN indicator = 0;
    SQLRETURN rc = SQLGetData(Stmt(hstmt), col, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
    if (rc == SQL_NO_DATA) return true;  // the whole value has been read
    CheckOdbc(rc, SQL_HANDLE_STMT, hstmt, "SQLGetData");
    if (indicator == SQL_NULL_DATA) return false;
    // With info and a length beyond the buffer (or unknown), the value goes on in the next call.
    bool more = rc == SQL_SUCCESS_WITH_INFO &&
                (indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof buffer));
    out->append(buffer, more ? sizeof buffer - 1 : std::strlen(buffer));
    if (!more) return true;
  }
}

}  // namespace zemra::odbc
