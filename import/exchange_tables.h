// The exchange database as both sides of the exchange see it: its table names, the unique ids that
// mark rows no importer may copy, and the codes for duration units and link types.
// Header only, so the export can include it without linking anything of the import.
#pragma once

#include <string>

namespace zemra::importing {

namespace exchange {

// Table names as the exchange database knows them (matched without regard to case).
constexpr const char* kProjectTable = "project_information";
constexpr const char* kTaskTable = "task_information";
constexpr const char* kResourceTable = "resource_information";
constexpr const char* kAssignmentTable = "assignment_information";
constexpr const char* kDependencyTable = "task_dependencies";
constexpr const char* kCalendarTable = "calendars";
constexpr const char* kWorkingTimeTable = "calendar_working_times";
constexpr const char* kExceptionTable = "calendar_exceptions";
constexpr const char* kPercentCompleteTable = "task_percent_complete";

// Unique ids that a planner keeps for its own rows; such rows never become product rows.
constexpr const char* kReservedUniqueIds[] = {"-65536", "-65535", "-65534"};

// True when text, compared exactly as the driver rendered it, is one of the reserved unique ids:
// "65535" or " -65535" do not count.
inline bool IsReservedUniqueId(const std::string& text) {
  for (const char* id : kReservedUniqueIds) {
    if (text == id) return true;
  }
  return false;
}

// DurationEnteredIn / DurationDisplayUnits codes.
constexpr int kDurationMinutes = 3;
constexpr int kDurationHours = 5;
constexpr int kDurationDays = 7;
constexpr int kDurationElapsedDays = 8;
constexpr int kDurationWeeks = 9;

// LinkType codes, and the product's two-letter names in code order.
constexpr int kLinkFinishFinish = 0;
constexpr int kLinkFinishStart = 1;
constexpr int kLinkStartFinish = 2;
constexpr int kLinkStartStart = 3;
constexpr const char* kLinkTypeNames[] = {"FF", "FS", "SF", "SS"};

// The product's duration unit for a DurationEnteredIn text that is already trimmed: "h", "d" or "ed".
// Anything that is not exactly "5", "7" or "8" (the empty text, "05", "6") gives "d".
inline const char* DurationUnitFromCode(const std::string& trimmedCode) {
  if (trimmedCode == "5") return "h";
  if (trimmedCode == "8") return "ed";
  return "d";
}

// The product's link type for a LinkType text exactly as read: "0" to "3" give "FF", "FS", "SF", "SS";
// everything else (" 1", "01", "4", the empty text) gives "FF".
inline const char* LinkTypeFromCode(const std::string& code) {
  if (code.size() == 1 && code[0] >= '0' && code[0] <= '3') return kLinkTypeNames[code[0] - '0'];
  return kLinkTypeNames[kLinkFinishFinish];
}

}  // namespace exchange

}  // namespace zemra::importing
