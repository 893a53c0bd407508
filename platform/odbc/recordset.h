// A forward reader over one result set, MFC-shaped: either bound to a table with a column list and an
// optional filter (subclasses bind members), or opened on SQL text. It stands on the first row after
// Open; bound members are reloaded on every move. One statement handle is kept and reused across
// Open/Close so that reopening per row is cheap.
#pragma once

#include <string>
#include <vector>

#include "platform/com/types.h"
#include "platform/odbc/column_buffers.h"
#include "platform/odbc/date_time.h"
#include "platform/odbc/db_exception.h"
#include "platform/odbc/odbc_handle.h"
#include "platform/odbc/statement_cache.h"

namespace zemra::odbc {

class CDatabase;

class CRecordset {
 public:
  enum OpenType { dynaset = 0, snapshot = 2, forwardOnly = 3 };

  explicit CRecordset(CDatabase* db = nullptr);
  virtual ~CRecordset();  // closes; never throws
  CRecordset(const CRecordset&) = delete;
  CRecordset& operator=(const CRecordset&) = delete;

  CDatabase* m_pDatabase;  // bind/unbind by assignment (while closed)
  std::string m_strFilter;

  // Opens on sql (adapted) or, when sql is null, on GetDefaultSQL(); stands on the first row.
  // Every open type reads forward only. Returns TRUE; throws CDBException (also when not bound).
  virtual BOOL Open(UINT nOpenType = snapshot, const char* sql = nullptr, DWORD options = 0);
  bool IsOpen() const;
  BOOL IsEOF() const;  // TRUE when no current row (also when closed)
  void MoveNext();     // throws CDBException
  void Close();        // never throws; safe when closed

  // Rows read so far: > 0 once a row has been read.
  long GetRecordCount() const;
  // Columns of the open result (0 when closed).
  short GetODBCFieldCount() const;
  // Column index (0-based) of the current row as text; NULL gives "". Throws CDBException.
  void GetFieldValue(short index, std::string& value);
  // As above, telling NULL apart: returns false for NULL (value then "").
  bool GetFieldValueOrNull(short index, std::string& value);

 protected:
  void SetTable(const std::string& name);            // e.g. "[dbo].[project]"
  // Column given bare, e.g. "proj_id"; the SELECT brackets it. Members load after Open and each MoveNext.
  // Text is cut at 255 characters; NULL text -> "", NULL date-time -> CTime(), NULL number/bool -> 0.
  void BindLong(const char* column, long* field);
  void BindText(const char* column, std::string* field);
  void BindDateTime(const char* column, CTime* field);
  void BindBool(const char* column, BOOL* field);
  void BindDouble(const char* column, double* field);
  // Returns "SELECT [c1],[c2] FROM <table>" plus " WHERE " and m_strFilter when it is not empty.
  std::string GetDefaultSQL() const;

 private:
  friend class CDatabase;
  enum class Kind { kLong, kText, kDateTime, kBool, kDouble };
  struct Binding {
    std::string column;
    Kind kind;
    void* field;
  };

  void Fetch();          // advances and loads bindings, sets m_eof
  void LoadBindings();
  void FreeStatement();  // drops the handle (connection going away)

  void ReadRow();        // every column of the current row, as text
  void AllocStatement();
  // Open without waiting out a busy SQLite file.
  BOOL OpenOnce(UINT nOpenType, const char* sql, DWORD options);
  // Runs the query through the connection's prepared statement for its parameterised text. Returns
  // false, with nothing open, when the query is to be sent directly (into *direct: the text to send).
  // Throws CDBException when the prepared query failed in a way a direct run would not mend.
  bool OpenPrepared(const std::string& written, std::string* direct);
  // Makes sure the prepared statement in use has its result columns bound; false when rows are to be
  // read column by column instead.
  bool BindCachedColumns();

  OdbcHandle m_stmt{OdbcHandleType::kStatement};  // reused for queries sent directly
  void* m_active = nullptr;          // the handle the open result is read from
  CachedStatement* m_cached = nullptr;  // the connection's prepared statement in use, if any
  bool m_readBound = false;          // rows come from bound columns (m_cached's or m_directColumns)
  ColumnBuffers m_directColumns;     // bindings on m_hstmt, for the query open on it
  bool m_directBound = false;        // m_directColumns are bound on m_hstmt now
  bool m_directUnbindable = false;   // the driver refused bindings on m_hstmt
  std::vector<SqlParam> m_params;    // its parameter values, alive while it executes
  std::vector<BoundParam> m_bound;
  CDatabase* m_stmtOwner = nullptr;  // connection the handle belongs to
  bool m_open = false;
  bool m_eof = true;
  long m_rowsRead = 0;
  short m_columns = 0;
  std::string m_table;
  std::vector<Binding> m_bindings;
  // The current row as text, read once per row so that columns can be asked for in any order and
  // more than once, which not every driver allows of SQLGetData.
  std::vector<std::string> m_values;
  std::vector<bool> m_nulls;
};

}  // namespace zemra::odbc
