// The dependency and assignment steps: both translate the exchange unique ids they carry into product
// task numbers (via task_information) and resource numbers (via ResourceMap) before writing a row.
#include "import/exchange_tables.h"
#include "import/importer.h"
#include "import/step_codes.h"
#include "import/step_guard.h"
#include "import/text_values.h"
#include "import/value_list.h"

namespace zemra::importing {

using zemra::odbc::CDBException;
using zemra::odbc::CRecordset;

namespace {

// Copies dependencies and assignments row by row, resolving their ids through a second recordset
// because ExchangeReader is still open on the rows being walked. Both steps need NewProjectText
// from the project step, and ImportAssignments also needs the ResourceMap that the resource step
// fills. They treat unresolved ids differently: a link is dropped when either task is missing,
// while an assignment is dropped only when its resource is missing. Their inserts name no columns,
// so the order of the values is the column order of the tables.
constexpr const char* kTaskNumberQuery = "select taskid from task_information where projectid=";
// Yields the exchange resourceid, not a product number; ResourceMap is keyed by it and gives the
// product number in a second hop.
constexpr const char* kResourceNumberQuery =
    "select resourceid from resource_information where projectid=";

}  // namespace

// Writes a task_link row for each dependency whose two tasks are both found. For example,
// predecessor unique id 12 with taskid 3, successor unique id 15 with taskid 5, lag 0 and linktype
// "1" become the project number, 5, 3, FS, 0 and 0. The successor comes before the predecessor,
// the reverse of the select list.
int Importer::ImportTaskLinks() {
  try {
    const std::string query =
        "select dependencyuniqueid,predecessortaskuniqueid,successortaskuniqueid,linklag,linktype "
        "from task_dependencies where projectid=" +
        SourceProjectText;
    if (Failed([&] { ExchangeReader.Open(CRecordset::dynaset, query.c_str()); })) {
      CloseReaders();
      return kLinkReadFailed;
    }
    CRecordset lookup(&m_dbExchange);
    // Holds the code of the lookup that failed, since a return in the lambda only ends the lambda.
    // It is tested first, so that such a failure is not reported as a failed insert.
    int lookupFailed = kStepOk;
    bool rowFailed = Failed([&] {
      for (; !ExchangeReader.IsEOF(); ExchangeReader.MoveNext()) {
        std::string field[5];
        ExchangeReader.GetFieldValue(0, field[0]);
        if (exchange::IsReservedUniqueId(field[0])) continue;
        for (short i = 1; i < 5; ++i) ExchangeReader.GetFieldValue(i, field[i]);
        const std::string& predecessor = field[1];
        const std::string& successor = field[2];
        // A dependency with an open end is skipped here, before any lookup is built from an empty
        // id.
        if (predecessor.empty() || successor.empty()) continue;
        // The code is passed as read, without Trim, because padded codes have a defined result of
        // their own: FF.
        const char* linkType = exchange::LinkTypeFromCode(field[4]);

        std::string predecessorTask, successorTask;
        bool predecessorFound = false;
        bool successorFound = false;
        // The two lookups are guarded separately so that each end of the link has its own step
        // code.
        if (Failed([&] {
              predecessorFound = Lookup(lookup,
                                        kTaskNumberQuery + SourceProjectText +
                                            "and taskuniqueid = " + CheckedNumber(predecessor),
                                        predecessorTask);
            })) {
          lookupFailed = kLinkPredecessorLookupFailed;
          return;
        }
        if (Failed([&] {
              successorFound = Lookup(lookup,
                                      kTaskNumberQuery + SourceProjectText +
                                          "and taskuniqueid = " + CheckedNumber(successor),
                                      successorTask);
            })) {
          lookupFailed = kLinkSuccessorLookupFailed;
          return;
        }
        // A link to a task that is not in task_information is left out without an error code, and
        // the step goes on.
        if (!predecessorFound || !successorFound) continue;

        ValueList values;
        values.Own(NewProjectText)
            .Number(successorTask)
            .Number(predecessorTask)
            .Text(linkType)
            .Number(field[3])
            .Own("0");
        m_dbProduct.ExecuteSQL("insert into task_link values(" + values.Joined() + ")");
      }
    });
    if (lookupFailed != kStepOk || rowFailed) {
      // This recordset is local to the step, so it is closed here in addition to the shared
      // readers.
      lookup.Close();
      CloseReaders();
      return lookupFailed != kStepOk ? lookupFailed : kLinkInsertFailed;
    }
    ExchangeReader.Close();
    return kStepOk;
  } catch (const CDBException&) {
    CloseReaders();
    return kLinkStepFailed;
  }
}

// Writes an assignment row for each source row whose resource is found. The resource takes two
// hops: unique id 7 gives resourceid 2 by the lookup, and ResourceMap turns 2 into the new number,
// say 41. If the map has no entry for 2, the row gets 7.
int Importer::ImportAssignments() {
  try {
    const std::string query =
        "select taskuniqueid,resourceuniqueid,startdate,finishdate,actualstart,actualfinish,confirmed,"
        "flag1 from assignment_information where projectid=" +
        SourceProjectText;
    if (Failed([&] { ExchangeReader.Open(CRecordset::dynaset, query.c_str()); })) {
      CloseReaders();
      return kAssignmentReadFailed;
    }
    CRecordset lookup(&m_dbExchange);
    int lookupFailed = kStepOk;
    bool rowFailed = Failed([&] {
      for (; !ExchangeReader.IsEOF(); ExchangeReader.MoveNext()) {
        std::string field[8];
        for (short i = 0; i < 8; ++i) ExchangeReader.GetFieldValue(i, field[i]);
        const std::string& taskUniqueId = field[0];
        const std::string& resourceUniqueId = field[1];

        std::string resourceId, taskNumber;
        bool resourceFound = false;
        bool taskFound = false;
        if (Failed([&] {
              resourceFound = Lookup(lookup,
                                     kResourceNumberQuery + SourceProjectText +
                                         "and resourceuniqueid = " + CheckedNumber(resourceUniqueId),
                                     resourceId);
            })) {
          lookupFailed = kAssignmentResourceLookupFailed;
          return;
        }
        if (Failed([&] {
              taskFound = Lookup(lookup,
                                 kTaskNumberQuery + SourceProjectText + "and taskuniqueid = " +
                                     CheckedNumber(taskUniqueId),
                                 taskNumber);
            })) {
          lookupFailed = kAssignmentTaskLookupFailed;
          return;
        }
        // Tested after both lookups, so a database error in the task lookup ends the step even
        // when the resource is missing.
        if (!resourceFound) continue;
        // An unknown task does not drop the row: its exchange unique id is written in place of a
        // task number.
        const std::string& taskValue = taskFound ? taskNumber : taskUniqueId;
        // A resource the resource step did not write keeps its exchange unique id.
        const std::string* newNumber = ResourceMap.Find(resourceId);
        const std::string& resourceValue = newNumber != nullptr ? *newNumber : resourceUniqueId;

        ValueList values;
        // Thirteen values in table order. The source supplies the four dates, confirmed and flag1;
        // the remaining values after the three ids are fixed.
        values.Own(NewProjectText)
            .Number(taskValue)
            .Number(resourceValue)
            .Own("0")
            .Date(field[2])
            .Date(field[3])
            .Date(field[4])
            .Date(field[5])
            .Number(field[6])
            .Own("0")
            .Number(field[7])
            .Date("")
            .Own("0");
        m_dbProduct.ExecuteSQL("insert into assignment values(" + values.Joined() + ")");
      }
    });
    if (lookupFailed != kStepOk || rowFailed) {
      lookup.Close();
      CloseReaders();
      return lookupFailed != kStepOk ? lookupFailed : kAssignmentInsertFailed;
    }
    ExchangeReader.Close();
    return kStepOk;
  } catch (const CDBException&) {
    CloseReaders();
    return kAssignmentStepFailed;
  }
}

}  // namespace zemra::importing
