// The three calendar steps: the project's one new calendar with its name checks, the working times
// of that calendar, and its non-working exceptions.
#include "import/exchange_tables.h"
#include "import/importer.h"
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

// Copies one calendar, its day rows and its non-working exceptions from the exchange database to
// the product database. ImportCalendars has to run first: it sets NewCalendarText, under which the
// other two steps write, and m_writtenCalendarId, by which ImportWorkTimes picks its source rows.
// The steps share ExchangeReader, so each closes it on success and on failure. A database error
// comes back as a step code that tells which part of the step broke.
int Importer::ImportCalendars() {
  // The Importer outlives a single import, so an id left from an earlier run would make
  // ImportWorkTimes filter by the wrong calendar.
  m_writtenCalendarId.clear();
  try {
    const std::string query =
        "select calendaruniqueid, calendarname from calendars where projectid=" + SourceProjectText;
    if (Failed([&] { ExchangeReader.Open(CRecordset::dynaset, query.c_str()); })) {
      CloseReaders();
      return kCalendarReadFailed;
    }
    // The number is taken before the rows are looked at, so NewCalendarText is set for the later
    // steps even when no calendar row gets written.
    int rc = NextNumber("Select max(cal_id) from calendar", kCalendarNumberOpenFailed,
                        kCalendarNumberReadFailed, NewCalendarText);
    if (rc != kStepOk) {
      CloseReaders();
      return rc;
    }

    // Once raised, a flag stays raised and blocks the insert for the rows that follow; they are
    // read only to complete the lists. With names A (taken), B (free) and C (taken), the list
    // gains "A,C," and B is not written. After a nameless row the later names are not looked up
    // either.
    bool nameless = false;
    bool duplicate = false;
    // A return inside the lambda leaves only the lambda, so the code of a failed name check is
    // carried out through this variable and tested before rowFailed.
    int nameCheckFailed = kStepOk;
    bool rowFailed = Failed([&] {
      for (; !ExchangeReader.IsEOF(); ExchangeReader.MoveNext()) {
        std::string uniqueId, name;
        ExchangeReader.GetFieldValue(0, uniqueId);
        ExchangeReader.GetFieldValue(1, name);
        const std::string trimmed = Trim(name);
        const bool reserved = exchange::IsReservedUniqueId(uniqueId);
        // A reserved row is passed over without a report, even when it has no name.
        if (trimmed.empty() && !reserved) {
          nameless = true;
          // With no name to show, the list carries the unique id, followed by a comma after each
          // entry.
          m_nullCalName += uniqueId + ",";
        }
        if (reserved || nameless) continue;

        bool taken = false;
        if (Failed([&] {
              taken = ProductHasRow("select cal_name from calendar where cal_name=" + QuoteSqlText(trimmed));
            })) {
          nameCheckFailed = kCalendarNameCheckFailed;
          return;
        }
        if (taken) {
          m_dupCalName += trimmed + ",";
          duplicate = true;
        }
        if (duplicate) continue;

        ValueList values;
        values.Own(NewCalendarText).Text(name).Own("1");
        m_dbProduct.ExecuteSQL("insert into calendar (cal_id, cal_name,shift)values(" + values.Joined() + ")");
        // Set only after the insert has gone through, so an empty value tells ImportWorkTimes that
        // no calendar row was written.
        m_writtenCalendarId = uniqueId;
        break;  // one calendar per import: the first usable one
      }
    });
    if (nameCheckFailed != kStepOk || rowFailed) {
      CloseReaders();
      return nameCheckFailed != kStepOk ? nameCheckFailed : kCalendarInsertFailed;
    }
    ExchangeReader.Close();
    // When both flags are raised the missing name decides the code, though m_dupCalName may hold
    // entries as well.
    if (nameless) return kCalendarWithoutName;
    if (duplicate) return kCalendarNameTaken;
    return kStepOk;
  } catch (const CDBException&) {
    CloseReaders();
    return kCalendarStepFailed;
  }
}

// Writes one calendar_work row for each day row it accepts, and repeats a day whose working value
// is 0 in calendar_holidays. With a written calendar it copies the day rows of that calendar only.
int Importer::ImportWorkTimes() {
  try {
    // The calendar's unique id is selected too, so that only the chosen calendar's days are copied.
    const std::string query =
        "select dayofweek,working,fromtime1,totime1,fromtime2,totime2,fromtime3,totime3,"
        "calendaruniqueid from calendar_working_times where projectid =" +
        SourceProjectText;
    if (Failed([&] { ExchangeReader.Open(CRecordset::dynaset, query.c_str()); })) {
      CloseReaders();
      return kWorkTimeReadFailed;
    }
    if (Failed([&] {
          for (; !ExchangeReader.IsEOF(); ExchangeReader.MoveNext()) {
            std::string field[9];
            for (short i = 0; i < 9; ++i) ExchangeReader.GetFieldValue(i, field[i]);
            const std::string& day = field[0];
            const std::string& working = field[1];
            if (!m_writtenCalendarId.empty() && field[8] != m_writtenCalendarId) continue;

            ValueList work;
            work.Own(NewCalendarText).Number(day).Number(working);
            // Fields 2 to 7 are the three from/to pairs, in the same order as the six time columns
            // of the insert.
            for (int i = 2; i < 8; ++i) work.Date(field[i]);
            m_dbProduct.ExecuteSQL(
                "insert into calendar_work (cal_id,day,working,first_start,first_finish,second_start,"
                "second_finish,third_start,third_finish )values(" +
                work.Joined() + ")");
            if (LeadingInteger(working) == 0) {
              ValueList holiday;
              holiday.Own(NewCalendarText).Number(day).Number(working);
              m_dbProduct.ExecuteSQL("INSERT into calendar_holidays(cal_id,day,working)values(" +
                                     holiday.Joined() + ")");
            }
            // Without a calendar of its own the project gets the first day row only.
            if (m_writtenCalendarId.empty()) break;
          }
        })) {
      CloseReaders();
      return kWorkTimeInsertFailed;
    }
    ExchangeReader.Close();
    return kStepOk;
  } catch (const CDBException&) {
    CloseReaders();
    return kWorkTimeStepFailed;
  }
}

// Writes the exceptions whose working value is 0 as calendar_holidays rows under NewCalendarText.
// The weekday and its working value are not part of the exception, so they come from the first
// calendar_working_times row found for the exception's calendar.
int Importer::ImportCalendarExceptions() {
  try {
    const std::string query =
        "select working,calendaruniqueid,fromdate,todate from calendar_exceptions where projectid =" +
        SourceProjectText;
    if (Failed([&] { ExchangeReader.Open(CRecordset::dynaset, query.c_str()); })) {
      CloseReaders();
      return kExceptionReadFailed;
    }
    // ExchangeReader stays open on the exceptions during the loop, so the day lookup needs a
    // recordset of its own.
    CRecordset dayReader(&m_dbExchange);
    int lookupFailed = kStepOk;
    bool rowFailed = Failed([&] {
      for (; !ExchangeReader.IsEOF(); ExchangeReader.MoveNext()) {
        std::string working, calendarId, from, to;
        ExchangeReader.GetFieldValue(0, working);
        if (LeadingInteger(working) != 0) continue;  // working exceptions stay in the planner
        ExchangeReader.GetFieldValue(1, calendarId);

        // Declared inside the loop, so an exception whose lookup finds no row gets empty values
        // and not those of the row before.
        std::string day, dayWorking;
        if (Failed([&] {
              const std::string lookup =
                  "select dayofweek,working from calendar_working_times where projectid=" +
                  SourceProjectText + "and calendaruniqueid = " + CheckedNumber(calendarId);
              dayReader.Open(CRecordset::dynaset, lookup.c_str());
              if (!dayReader.IsEOF()) {
                dayReader.GetFieldValue(0, day);
                dayReader.GetFieldValue(1, dayWorking);
              }
              // The same recordset is opened with a new query for the next exception, so it is
              // closed after each lookup.
              dayReader.Close();
            })) {
          dayReader.Close();
          lookupFailed = kExceptionDayLookupFailed;
          return;
        }
        ExchangeReader.GetFieldValue(2, from);
        ExchangeReader.GetFieldValue(3, to);

        ValueList values;
        values.Own(NewCalendarText).Number(day).Date("").Date(from).Date(to).Number(dayWorking).Own("0");
        // This insert names no columns, unlike the one in ImportWorkTimes, so the seven values
        // must stay in the column order of the table.
        m_dbProduct.ExecuteSQL("insert into calendar_holidays values(" + values.Joined() + ")");
      }
    });
    if (lookupFailed != kStepOk || rowFailed) {
      CloseReaders();
      return lookupFailed != kStepOk ? lookupFailed : kExceptionInsertFailed;
    }
    ExchangeReader.Close();
    return kStepOk;
  } catch (const CDBException&) {
    CloseReaders();
    return kExceptionStepFailed;
  }
}

}  // namespace zemra::importing
