// The calendar step: the project's calendar as one "Standard" base calendar, with its holidays as
// calendar_exceptions rows and its working days as Calendar_Working_Times rows.
#include "export/export_result.h"
#include "export/exporter.h"
#include "export/literals.h"
#include "export/step_support.h"

namespace zemra::exporting {

using zemra::odbc::CDBException;

// Copies the calendar the project refers to, then its dependent rows. ExportCalendars stores each
// new calendar id in m_lCalendarUniqueID, and the exception and working-time steps it calls write
// that member into their own rows. They also rely on m_projectSet standing on the project and on
// m_lNewProjectID being set beforehand. Each step returns kExportOk or the code of the first
// operation that failed, and the caller passes that code on unchanged.
int Exporter::ExportCalendars() {
  m_calendarSet.m_strFilter = IdFilter("cal_id", m_projectSet.m_cal_id);
  try {
    m_calendarSet.Open();
  } catch (const CDBException&) {
    // The closer does not exist yet at this point, so the failed open has to close the set itself.
    m_calendarSet.Close();
    return kExportCalendarOpenFailed;
  }
  // The returns below contain no Close call; closing the set is left to this object, which
  // therefore has to live until the method ends.
  SetCloser closer(m_calendarSet);
  while (!m_calendarSet.IsEOF()) {
    try {
      // Asked again for each row, since the row inserted in the previous pass has raised the
      // maximum.
      m_lCalendarUniqueID = NextUniqueID("SELECT max(CalendarUniqueID) FROM Calendars");
    } catch (const CDBException&) {
      return kExportCalendarIdFailed;
    }
    try {
      m_dbDestination.ExecuteSQL(InsertStatement(
          "INSERT Calendars(CalendarUniqueID,ProjectID,CalendarName,IsBaseCalendar) VALUES(",
          {IntegerValue(m_lCalendarUniqueID), IntegerValue(m_lNewProjectID), "'Standard'", "1"}));
    } catch (const CDBException&) {
      return kExportCalendarInsertFailed;
    }
    int rc = ExportCalendarExceptions();
    // Working times are tried only after the exceptions succeeded, so rc keeps the first failure.
    if (rc == kExportOk) rc = ExportWorkingTimes();
    if (rc != kExportOk) return rc;
    m_calendarSet.MoveNext();
  }
  return kExportOk;
}

int Exporter::ExportCalendarExceptions() {
  // Filters by the project's calendar id, the same key ExportCalendars uses, so the holidays
  // belong to the calendar row just written.
  m_calHolidays.m_strFilter = IdFilter("cal_id", m_projectSet.m_cal_id);
  try {
    m_calHolidays.Open();
  } catch (const CDBException&) {
    m_calHolidays.Close();
    return kExportExceptionOpenFailed;
  }
  SetCloser closer(m_calHolidays);
  while (!m_calHolidays.IsEOF()) {
    long uniqueId;
    try {
      uniqueId = NextUniqueID("SELECT max(UniqueID) FROM calendar_exceptions");
    } catch (const CDBException&) {
      return kExportExceptionIdFailed;
    }
    try {
      m_dbDestination.ExecuteSQL(InsertStatement(
          "INSERT calendar_exceptions(ProjectID,UniqueID,CalendarUniqueID,FromDate,ToDate,Working)"
          "VALUES(",
          {IntegerValue(m_lNewProjectID), IntegerValue(uniqueId), IntegerValue(m_lCalendarUniqueID),
           DateValue(m_calHolidays.m_from_date), DateValue(m_calHolidays.m_to_date),
           FlagValue(m_calHolidays.m_working)}));
    } catch (const CDBException&) {
      return kExportExceptionInsertFailed;
    }
    m_calHolidays.MoveNext();
  }
  return kExportOk;
}

int Exporter::ExportWorkingTimes() {
  m_calWorkSet.m_strFilter = IdFilter("cal_id", m_projectSet.m_cal_id);
  try {
    m_calWorkSet.Open();
  } catch (const CDBException&) {
    m_calWorkSet.Close();
    return kExportWorkingTimeOpenFailed;
  }
  SetCloser closer(m_calWorkSet);
  while (!m_calWorkSet.IsEOF()) {
    long uniqueId;
    try {
      uniqueId = NextUniqueID("Select max(UniqueID) from Calendar_Working_Times");
    } catch (const CDBException&) {
      return kExportWorkingTimeIdFailed;
    }
    const CCalWorkSet& w = m_calWorkSet;
    try {
      // One source row becomes one target row with three from/to pairs for a single day. The
      // values are matched to the columns by position, so both lists must change together.
      m_dbDestination.ExecuteSQL(InsertStatement(
          "INSERT Calendar_Working_Times(ProjectID,UniqueID,CalendarUniqueID,FromTime1,ToTime1,"
          "FromTime2,ToTime2,FromTime3,ToTime3,Working,DayofWeek) VALUES(",
          {IntegerValue(m_lNewProjectID), IntegerValue(uniqueId), IntegerValue(m_lCalendarUniqueID),
           DateValue(w.m_first_start), DateValue(w.m_first_finish), DateValue(w.m_second_start),
           DateValue(w.m_second_finish), DateValue(w.m_third_start), DateValue(w.m_third_finish),
           FlagValue(w.m_working), IntegerValue(w.m_day)}));
    } catch (const CDBException&) {
      return kExportWorkingTimeInsertFailed;
    }
    m_calWorkSet.MoveNext();
  }
  return kExportOk;
}

}  // namespace zemra::exporting
