// The project step: takes the new project number and writes the project row from the exchange
// project header.
#include "import/exchange_tables.h"
#include "import/importer.h"
#include "import/step_codes.h"
#include "import/step_guard.h"
#include "import/text_values.h"
#include "import/value_list.h"
#include "platform/odbc/leading_integer.h"

namespace zemra::importing {

using zemra::odbc::CDBException;
using zemra::odbc::CRecordset;
using zemra::odbc::LeadingInteger;

int Importer::ImportProjectHeader() {
  try {
    const std::string query =
        "select projectid,projectname,startdate,finishdate,subject,version,durationenteredin "
        "from project_information where projectid =" +
        SourceProjectText;
    if (Failed([&] { ExchangeReader.Open(CRecordset::dynaset, query.c_str()); })) {
      CloseReaders();
      return kProjectReadFailed;
    }
    int rc = NextNumber("Select max(proj_id) from project", kProjectNumberOpenFailed,
                        kProjectNumberReadFailed, NewProjectText);
    if (rc != kStepOk) {
      CloseReaders();
      return rc;
    }
    // Shown from now on, also when a later step fails.
    m_projectNumber = static_cast<long>(LeadingInteger(NewProjectText));

    if (ExchangeReader.IsEOF()) {
      ExchangeReader.Close();
      return kStepOk;
    }
    m_foundProject = true;
    if (Failed([&] {
          std::string field[7];
          for (short i = 1; i < 7; ++i) ExchangeReader.GetFieldValue(i, field[i]);
          const char* unit = exchange::DurationUnitFromCode(Trim(field[6]));
          ValueList values;
          values.Own(NewProjectText)
              .Text(field[1])
              .Date(field[2])
              .Date(field[3])
              .Own(NewCalendarText)
              .Text(field[4])
              .Number(field[5])
              .Own("0.0")
              .Text("")
              .Own("0")
              .Text(unit)
              .Own("0")
              .Own("0");
          m_dbProduct.ExecuteSQL(
              "insert into project (proj_id,proj_name,start_date,finish_date,cal_id,subject,version,"
              "cost,cost_units,duration,duration_units,status,template)values(" +
              values.Joined() + ")");
        })) {
      CloseReaders();
      return kProjectInsertFailed;
    }
    ExchangeReader.Close();
    return kStepOk;
  } catch (const CDBException&) {
    CloseReaders();
    return kProjectStepFailed;
  }
}

}  // namespace zemra::importing
