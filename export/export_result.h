// The export result codes that ExportData hands back, and a one-line meaning of each for people
// (the host command and the component both print or show these). Codes of a step come in threes:
// opening its record set, reading its new unique id, its insert.
#pragma once

namespace zemra::exporting {

enum ExportResultCode : int {
  kExportOk = 0,
  kExportSourceOpenFailed = 1,
  kExportDestinationFailed = 2,  // opening the exchange database, or an error no step handles
  kExportProjectOpenFailed = 3,
  kExportProjectIdFailed = 4,
  kExportProjectInsertFailed = 5,
  kExportTaskOpenFailed = 6,
  kExportTaskIdFailed = 7,
  kExportTaskInsertFailed = 8,
  kExportResourceOpenFailed = 9,
  kExportResourceIdFailed = 10,
  kExportResourceInsertFailed = 11,
  kExportAssignmentOpenFailed = 12,
  kExportAssignmentIdFailed = 13,
  kExportAssignmentInsertFailed = 14,
  kExportLinkOpenFailed = 15,
  kExportLinkIdFailed = 16,
  kExportLinkInsertFailed = 17,
  kExportCalendarOpenFailed = 18,
  kExportCalendarIdFailed = 19,
  kExportCalendarInsertFailed = 20,
  kExportExceptionOpenFailed = 21,
  kExportExceptionIdFailed = 22,
  kExportExceptionInsertFailed = 23,
  kExportWorkingTimeOpenFailed = 24,
  kExportWorkingTimeIdFailed = 25,
  kExportWorkingTimeInsertFailed = 26,
  kExportProgressOpenFailed = 27,
  kExportProgressIdFailed = 28,
  kExportProgressInsertFailed = 29,
};

// Returns a one-line meaning of an export result code; a fixed text for a code outside 0 to 29.
const char* ExportResultMeaning(int code);

}  // namespace zemra::exporting
