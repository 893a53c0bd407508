// Meanings of the import result codes; see import_result.h.
#include "import/import_result.h"

namespace zemra::importing {

// Maps a RetVal code to a fixed English text with a plain switch. The texts are string literals,
// so the pointer stays valid for the whole run and must not be freed. The result is not null for
// any input.
const char* ImportResultMeaning(int retVal) {
  switch (retVal) {
    case kImportOk: return "the project was imported and committed";
    case kImportExchangeOpenFailed: return "the exchange database could not be opened";
    case kImportProductOpenFailed: return "the product database could not be opened";
    case kImportCalendarFailed: return "the calendar could not be imported";
    case kImportProjectFailed: return "the project header could not be imported";
    case kImportWorkTimesFailed: return "the working times could not be imported";
    case kImportResourcesFailed: return "the resources could not be imported";
    case kImportTasksFailed: return "the tasks could not be imported";
    case kImportTaskLinksFailed: return "the task links could not be imported";
    case kImportAssignmentsFailed: return "the assignments could not be imported";
    // Two causes share this code, so the text has to name both.
    case kImportExceptionsOrTransactionFailed:
      return "the calendar exceptions could not be imported, or the transaction failed";
    case kImportOtherFailure: return "the import failed for a reason other than the databases";
    case kImportResourceWithoutName: return "at least one resource has no name";
    case kImportResourceNameTaken: return "at least one resource name already exists in the product database";
    case kImportCalendarWithoutName: return "at least one calendar has no name";
    case kImportCalendarNameTaken: return "a calendar name already exists in the product database";
    // Reached by the gaps in the numbering too, such as 3 or 13. The switch runs over an int, so a
    // new enumerator without a case here ends up as "unknown result" with no help from enum
    // checks.
    default: return "unknown result";
  }
}

}  // namespace zemra::importing
