// The data-source check: open, then try the exchange table, then the product table.
#include "frame/data_source_check.h"

#include "frame/database_failure.h"
#include "frame/error_info.h"
#include "frame/text.h"
#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"

namespace zemra::frame {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

namespace {

// True when the query opens on the connection; database errors mean no.
bool Answers(CDatabase& db, const char* query) {
  CRecordset rs(&db);
  try {
    rs.Open(CRecordset::dynaset, query);
    rs.Close();
    return true;
  } catch (const CDBException&) {
    return false;
  }
}

}  // namespace

int CheckDataSource(const std::string& dsn, const std::string& uid, const std::string& pwd, bool* opened) {
  if (opened != nullptr) *opened = false;
  CDatabase db;
  try {
    db.OpenDataSource(dsn, uid, pwd, CDatabase::noOdbcDialog);
  } catch (const CDBException&) {
    return 0;
  }
  if (opened != nullptr) *opened = true;
  int result = 0;
  if (Answers(db, "select * from project_information")) {
    result = 1;
  } else if (Answers(db, "select * from project")) {
    result = 2;
  }
  db.Close();
  return result;
}

HRESULT IsODBCValid(const char* progId, BSTR DSN, BSTR UID, BSTR PWD, INT* Result) {
  if (Result == nullptr) return E_POINTER;
  BeginDatabaseCall();
  std::string pwd;
  bool opened = false;
  try {
    pwd = ToNarrowWhole(PWD);
    *Result = CheckDataSource(ToNarrowWhole(DSN), ToNarrowWhole(UID), pwd, &opened);
  } catch (...) {
    *Result = 0;  // nothing but a database answer may reach the page
  }
  if (*Result == 0) {
    if (opened)
      SetFailureInfo(progId, "the data source holds neither an exchange nor a product database", "",
                     FailureKind::kOther);
    else
      SetDatabaseFailureInfo(progId, "opening the data source failed", FailureKind::kCannotConnect, {&pwd});
  }
  return S_OK;
}

}  // namespace zemra::frame
