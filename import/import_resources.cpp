// The resource step: every named, new resource of the project under a new res_id, with the pairs
// the assignment step needs recorded in ResourceMap; unnamed and taken names are listed instead.
#include <cstdint>
#include <limits>

#include "import/exchange_tables.h"
#include "import/importer.h"
#include "import/resource_password.h"
#include "import/step_codes.h"
#include "import/step_guard.h"
#include "import/text_values.h"
#include "import/value_list.h"
#include "platform/odbc/leading_integer.h"
#include "platform/odbc/sql_text.h"

namespace zemra::importing {

using zemra::odbc::CDBException;
using zemra::odbc::CRecordset;
using zemra::odbc::LeadingInteger;
using zemra::odbc::QuoteSqlText;

// Copies the project's resources under consecutive new numbers and records each pair of exchange
// resourceid and new number for ImportAssignments, which therefore has to run later. The first
// number comes from the product table, the following ones from a local counter. One missing or
// taken name stops further inserts, and the remaining rows are then read only to extend the report
// lists. Rows inserted before that point are not undone here; the returned code tells the caller.
int Importer::ImportResources() {
  try {
    const std::string query =
        "select resourceuniqueid,resourceid,name,standardrate,overtimerate,availablefrom,availableto,"
        "notes from resource_information where projectid =" +
        SourceProjectText;
    if (Failed([&] { ExchangeReader.Open(CRecordset::dynaset, query.c_str()); })) {
      CloseReaders();
      return kResourceReadFailed;
    }
    int rc = NextNumber("Select max(res_id) from resource", kResourceNumberOpenFailed,
                        kResourceNumberReadFailed, m_resourceNumberText);
    if (rc != kStepOk) {
      CloseReaders();
      return rc;
    }
    // Kept in 64 bits so that counting past 2147483647 gives 2147483648, which the range check in
    // the loop can see, instead of overflowing.
    int64_t nextNumber = LeadingInteger(m_resourceNumberText);

    // Both flags hold for the rest of the loop. With A (free), B (taken) and C (free), A is
    // inserted, B is listed, C is looked up but not inserted, and the step returns
    // kResourceNameTaken.
    bool nameless = false;
    bool duplicate = false;
    bool nameCheckFailed = false;
    bool rowFailed = Failed([&] {
      for (; !ExchangeReader.IsEOF(); ExchangeReader.MoveNext()) {
        std::string field[8];
        // The first three columns decide whether a row is used; the other five are read only for
        // rows that pass.
        for (short i = 0; i < 3; ++i) ExchangeReader.GetFieldValue(i, field[i]);
        const std::string& uniqueId = field[0];
        const std::string& resourceId = field[1];
        const std::string& name = field[2];
        const std::string trimmed = Trim(name);
        const bool reserved = exchange::IsReservedUniqueId(uniqueId);
        if (trimmed.empty() && !reserved) {
          nameless = true;
          // Lists the resourceid, whereas the calendar step lists the unique id.
          m_nullResName += resourceId + ",";
        }
        if (reserved || nameless) continue;
        for (short i = 3; i < 8; ++i) ExchangeReader.GetFieldValue(i, field[i]);

        bool taken = false;
        if (Failed([&] {
              taken = ProductHasRow("select res_name from resource where res_name=" + QuoteSqlText(trimmed));
            })) {
          nameCheckFailed = true;
          return;
        }
        if (taken) {
          m_dupResName += trimmed + ",";
          duplicate = true;
        }
        if (duplicate) continue;

        // The numbers after the first count on from it and stay 32-bit like it.
        if (nextNumber > std::numeric_limits<int32_t>::max())
          throw CDBException("22003", 0, "the next res_id leaves the 32-bit range");
        const std::string number = std::to_string(nextNumber);
        // Keyed by resourceid and not by unique id, because that is what the lookup in
        // ImportAssignments returns.
        ResourceMap.Add(resourceId, number);
        ValueList values;
        // Sixteen values for the sixteen columns named below; the notes of the source go into
        // skills, and email gets a single blank.
        values.Own(number)
            .Text(name)
            .Text(InitialResourcePassword())
            .Own("1")
            .Own("1")
            .Own("1")
            .Own("0")
            .Own("0")
            .Number(field[3])
            .Number(field[4])
            .Text("$")
            .Date(field[5])
            .Date(field[6])
            .Text(" ")
            .Text(field[7])
            .Own("1");
        m_dbProduct.ExecuteSQL(
            "insert into resource (res_id,res_name,password,res_type_id,desig_id,dept_id,"
            "create_project,createpermit,rate,overtime_rate,rate_units,available_from,available_to,"
            "email,skills,level_id)values(" +
            values.Joined() + ")");
        // Counted on only after an insert, so skipped rows leave no gaps in the numbers.
        ++nextNumber;
      }
    });
    if (nameCheckFailed || rowFailed) {
      CloseReaders();
      return nameCheckFailed ? kResourceNameCheckFailed : kResourceInsertFailed;
    }
    ExchangeReader.Close();
    // A missing name outranks a taken one when both occurred, though both lists may have gained
    // entries.
    if (nameless) return kResourceWithoutName;
    if (duplicate) return kResourceNameTaken;
    return kStepOk;
  } catch (const CDBException&) {
    CloseReaders();
    return kResourceStepFailed;
  }
}

}  // namespace zemra::importing
