// The codes the import steps return inside the import: each step has a range of its own, and
// RunSteps turns any of them into the step's RetVal (import_result.h). Only the name checks'
// codes (46, 47, 86, 87) go out as they are.
#pragma once

#include "import/import_result.h"

namespace zemra::importing {

enum ImportStepCode : int {
  kStepOk = 0,
  // ImportProjectHeader
  kProjectStepFailed = 20,  // a database error outside the cases below
  kProjectReadFailed = 21,
  kProjectNumberOpenFailed = 22,
  kProjectNumberReadFailed = 23,
  kProjectInsertFailed = 24,
  // ImportWorkTimes
  kWorkTimeStepFailed = 30,
  kWorkTimeReadFailed = 31,
  kWorkTimeInsertFailed = 32,
  // ImportResources
  kResourceStepFailed = 40,
  kResourceReadFailed = 41,
  kResourceNumberOpenFailed = 42,
  kResourceNumberReadFailed = 43,
  kResourceInsertFailed = 44,
  kResourceNameCheckFailed = 45,
  kResourceWithoutName = kImportResourceWithoutName,  // 46
  kResourceNameTaken = kImportResourceNameTaken,      // 47
  // ImportTasks
  kTaskStepFailed = 50,
  kTaskReadFailed = 51,
  kTaskInsertFailed = 52,
  // ImportTaskLinks
  kLinkStepFailed = 60,
  kLinkReadFailed = 61,
  kLinkPredecessorLookupFailed = 62,
  kLinkSuccessorLookupFailed = 63,
  kLinkInsertFailed = 64,
  // ImportAssignments
  kAssignmentStepFailed = 70,
  kAssignmentReadFailed = 71,
  kAssignmentResourceLookupFailed = 72,
  kAssignmentInsertFailed = 73,
  kAssignmentTaskLookupFailed = 75,
  // ImportCalendars
  kCalendarStepFailed = 81,
  kCalendarReadFailed = 82,
  kCalendarNumberOpenFailed = 83,
  kCalendarNumberReadFailed = 84,
  kCalendarInsertFailed = 85,
  kCalendarWithoutName = kImportCalendarWithoutName,  // 86
  kCalendarNameTaken = kImportCalendarNameTaken,      // 87
  kCalendarNameCheckFailed = 88,
  // ImportCalendarExceptions
  kExceptionStepFailed = 90,
  kExceptionReadFailed = 91,
  kExceptionDayLookupFailed = 92,
  kExceptionInsertFailed = 93,
};

}  // namespace zemra::importing
