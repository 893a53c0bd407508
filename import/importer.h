// Importer: copies one project of an exchange database into the product database under new project,
// calendar and resource numbers, inside one transaction on the product connection. It holds the state
// that one Import object keeps between and during calls; the COM class Import owns one.
#pragma once

#include <functional>
#include <string>

#include "import/resource_map.h"
#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"

namespace zemra::importing {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::DataSourceLogin;

class Importer {
 public:
  Importer();
  ~Importer();
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;

  // Copies project msProjId of the exchange data source msDsn into the product data source wqDsn.
  // Returns RetVal: 0 when committed, otherwise the code of what failed; every non-zero RetVal leaves
  // the product database as it was. Never throws; both connections are closed on return.
  int ImportToORLO(const std::string& msDsn, const std::string& msUid, const std::string& msPwd,
                   const std::string& wqDsn, const std::string& wqUid, const std::string& wqPwd,
                   long msProjId);

  // The new project number chosen by the last call; -1 before the project step has run.
  long ZARareID() const { return m_projectNumber; }
  // True when the last call found its project in the exchange database (a RetVal 0 without it
  // imported nothing).
  bool FoundProject() const { return m_foundProject; }
  // Report lists, each entry followed by ","; they only grow, over all calls on this object.
  const std::string& DupResName() const { return m_dupResName; }
  const std::string& DupCalName() const { return m_dupCalName; }
  const std::string& NullCalName() const { return m_nullCalName; }
  const std::string& NullResName() const { return m_nullResName; }

  // f sees every statement and query text of later calls, on both connections, as the import wrote
  // it (before dialect adaptation). For tests and diagnosis; the texts may hold passwords.
  void ObserveStatements(std::function<void(const std::string&)> f);
  // As above, one observer per connection.
  void ObserveStatements(std::function<void(const std::string&)> exchange,
                         std::function<void(const std::string&)> product);

  // The steps, in the order ImportToORLO runs them. Each needs both connections open, the readers
  // bound and SourceProjectText set; each returns 0 or a failure code of its own range
  // (step_codes.h), with its readers closed.
  int ImportCalendars();           // 0, 81 to 88
  int ImportProjectHeader();       // 0, 20 to 24
  int ImportWorkTimes();           // 0, 30 to 32
  int ImportCalendarExceptions();  // 0, 90 to 93
  int ImportResources();           // 0, 40 to 47
  int ImportTasks();               // 0, 50 to 52
  int ImportTaskLinks();           // 0, 60 to 64
  int ImportAssignments();         // 0, 70 to 73, 75

 private:
  // ImportToORLO after the arguments are stored: opens both connections, runs the steps in their
  // transactions and returns RetVal, with both connections closed on every way out. May throw
  // anything but CDBException.
  int Run(const DataSourceLogin& exchange, const DataSourceLogin& product);
  // The steps in order; the first non-zero step result, or 0.
  int RunSteps();
  // Next number for a product column: 0 and the number in out, or openCode / readCode (also when
  // the number would leave the 32-bit range).
  int NextNumber(const char* maxQuery, int openCode, int readCode, std::string& out);
  // The first column of the first row of query on the exchange connection, or false when it
  // returned no row. Throws CDBException.
  bool Lookup(CRecordset& reader, const std::string& query, std::string& answer);
  // True when query on the product connection returns a row. Throws CDBException.
  bool ProductHasRow(const std::string& query);
  // Closes ExchangeReader and MaxReader; never throws.
  void CloseReaders();

  // Connections first: readers are destroyed (and closed) before the connections they sit on.
  CDatabase m_dbExchange;
  CDatabase m_dbProduct;
  CRecordset ExchangeReader;
  CRecordset MaxReader;

  std::string SourceProjectText;
  std::string NewProjectText;
  std::string NewCalendarText;
  std::string m_resourceNumberText;  // first new res_id of the call
  // CalendarUniqueID (as read) of the calendar ImportCalendars wrote; empty when it wrote none.
  std::string m_writtenCalendarId;
  CResourceMap ResourceMap;

  std::string m_dupCalName;
  std::string m_dupResName;
  std::string m_nullCalName;
  std::string m_nullResName;
  long m_projectNumber = -1;
  bool m_foundProject = false;
};

}  // namespace zemra::importing
