// The task step: every real task of the project, under its exchange TaskID as the product task
// number, which the link and assignment steps rely on.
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

// Copies the project's tasks into the product table under NewProjectText, so the project step has
// to run before it. Because the exchange TaskID is kept as the task number, the link and
// assignment steps can read that number straight from task_information and need no map like the
// one for resources. A database error ends the loop, closes the readers and comes back as a step
// code.
int Importer::ImportTasks() {
  try {
    const std::string query =
        "select taskuniqueid,taskid,name,startdate,finishdate,cost,actualstart,actualfinish,actualcost,"
        "created,notes,percentcomplete,priority,duration,durationdisplayunits,outlinelevel "
        "from task_information where projectid=" +
        SourceProjectText;
    if (Failed([&] { ExchangeReader.Open(CRecordset::dynaset, query.c_str()); })) {
      CloseReaders();
      return kTaskReadFailed;
    }
    if (Failed([&] {
          for (; !ExchangeReader.IsEOF(); ExchangeReader.MoveNext()) {
            std::string field[16];
            // The first two columns decide whether the row is a real task; the other fourteen are
            // read only if it is.
            ExchangeReader.GetFieldValue(0, field[0]);
            ExchangeReader.GetFieldValue(1, field[1]);
            const int64_t taskId = LeadingInteger(field[1]);
            // Summary rows of the planner itself, and rows without a task number.
            if (exchange::IsReservedUniqueId(field[0]) || taskId <= 0) continue;
            for (short i = 2; i < 16; ++i) ExchangeReader.GetFieldValue(i, field[i]);

            ValueList values;
            // Nineteen values in table order, since the insert names no columns. That order
            // differs from the select list: duration and its unit, fields 13 and 14, go right
            // after the cost in field 5 and before the actual dates. Name and notes pass through
            // EscapeQuotes because a bare quote would end the SQL text early.
            values.Own(NewProjectText)
                .Own(std::to_string(taskId))
                .Escaped(EscapeQuotes(field[2]))
                .Date(field[3])
                .Date(field[4])
                .Number(field[5])
                .Number(field[13])
                .Text(field[14])
                .Date(field[6])
                .Date(field[7])
                .Number(field[8])
                .Date(field[9])
                .Escaped(EscapeQuotes(field[10]))
                .Number(field[11])
                .Text(field[12])
                .Own("0")
                .Text("")
                .Date("")
                .Number(field[15]);
            m_dbProduct.ExecuteSQL("insert into task  values(" + values.Joined() + ")");
          }
        })) {
      CloseReaders();
      return kTaskInsertFailed;
    }
    ExchangeReader.Close();
    return kStepOk;
  } catch (const CDBException&) {
    CloseReaders();
    return kTaskStepFailed;
  }
}

}  // namespace zemra::importing
