// Meanings of the export result codes.
#include "export/export_result.h"

namespace zemra::exporting {

namespace {
// Turns an export result code into a one-line text by using the code as an index into this table.
// Position is the only link to ExportResultCode: entry 8 has to stay the text of
// kExportTaskInsertFailed, and a text slipped into the middle would shift the meaning of each code
// after it. A new code therefore needs its text at the matching position.
const char* const kMeanings[] = {
    "project copied and committed (or no such project: nothing written)",
    "opening the product database failed",
    "opening the exchange database failed, or a database error outside the steps",
    "reading the product project failed",
    "reading the new ProjectID failed",
    "inserting the Project_Information row failed",
    "reading the product tasks failed",
    "reading the new TaskUniqueID failed",
    "inserting a task_information row failed",
    "reading the product resources failed",
    "reading the new ResourceUniqueID failed",
    "inserting a resource_information row failed",
    "reading the product assignments failed",
    "reading the new AssignmentUniqueID failed",
    "inserting an assignment_information row failed",
    "reading the product task links failed",
    "reading the new DependencyUniqueID failed",
    "inserting a Task_Dependencies row failed",
    "reading the product calendar failed",
    "reading the new CalendarUniqueID failed",
    "inserting the Calendars row failed",
    "reading the product calendar holidays failed",
    "reading the new calendar_exceptions UniqueID failed",
    "inserting a calendar_exceptions row failed",
    "reading the product calendar working days failed",
    "reading the new Calendar_Working_Times UniqueID failed",
    "inserting a Calendar_Working_Times row failed",
    "reading the product progress entries failed",
    "reading the new Task_percent_complete UniqueID failed",
    "inserting a Task_percent_complete row failed",
};
}  // namespace

const char* ExportResultMeaning(int code) {
  // The upper bound is computed from the table, so it follows when texts are added. With 30
  // entries 29 is the last index; -1 and 30 both get the fixed text.
  if (code < 0 || code >= static_cast<int>(sizeof kMeanings / sizeof kMeanings[0]))
    return "unknown export result";
  return kMeanings[code];
}

}  // namespace zemra::exporting
