// The nine product record sets over the sample data: the export's filter and no filter give the rows
// the table holds, the members carry the columns in binding order, and NULLs read by the layer's
// rules (text "", date-time 1 January 1970, numbers and flags 0).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "export/recordsets/assignment_set.h"
#include "export/recordsets/cal_holidays.h"
#include "export/recordsets/cal_work_set.h"
#include "export/recordsets/calendar_set.h"
#include "export/recordsets/progress_set.h"
#include "export/recordsets/project_set.h"
#include "export/recordsets/resource_set.h"
#include "export/recordsets/task_info_set.h"
#include "export/recordsets/task_link_set.h"
#include "platform/odbc/database.h"
#include "tests/export/export_fixture.h"

namespace {

using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;
using zemra::odbc::CTime;
using zemra::exporting::CAssignmentSet;
using zemra::exporting::CCalHolidays;
using zemra::exporting::CCalWorkSet;
using zemra::exporting::CCalendarSet;
using zemra::exporting::CProgressSet;
using zemra::exporting::CProjectSet;
using zemra::exporting::CResourceSet;
using zemra::exporting::CTaskInfoSet;
using zemra::exporting::CTaskLinkSet;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateSchemaDb;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::schema::SchemaKind;

// Checks the product record sets against a database made for the back end under test. SetUp
// creates the schema and opens m_db on it, and each record set then reads through that one
// connection. Expected row counts come by another route, plain SQL through QueryRows, so a record
// set is never measured against itself. The counting test runs every set through the same helpers,
// while the member tests open a set on a chosen row and compare its members with known values. In
// each of them the order is filter, Open, IsEOF check, members, Close.
class RecordSets : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    m_product = CreateSchemaDb(GetParam(), SchemaKind::kProduct, true);
    m_db.OpenDataSource(m_product.Login(), CDatabase::noOdbcDialog);
  }
  // Opens set with filter and returns the number of rows it walks; leaves it closed.
  long CountRows(CRecordset& set, const std::string& filter) {
    // Sets made by the default constructor have no database yet, so it must be assigned before
    // Open. The member tests pass &m_db to the constructor instead.
    set.m_pDatabase = &m_db;
    set.m_strFilter = filter;
    set.Open();
    long n = 0;
    // An empty result is at its end right after Open, so the loop body never runs and the count is
    // 0.
    for (; !set.IsEOF(); set.MoveNext()) ++n;
    // Closing here lets the caller pass the same set again with another filter.
    set.Close();
    return n;
  }
  long CountTable(const std::string& table, const std::string& filter) {
    // The filter is pasted in as SQL text, the same string the record set gets, so both sides
    // count under one condition. The count arrives as text in the single cell [0][0].
    return std::stol(QueryRows(m_product, "SELECT count(*) FROM " + table +
                                              (filter.empty() ? "" : " WHERE " + filter))[0][0]);
  }
  // Declared before m_db so that it is destroyed after it: members go in reverse order, and the
  // connection ends before the database object it was opened on.
  TestDb m_product;
  CDatabase m_db;
};

TEST_P(RecordSets, FilteredAndUnfilteredReadsMatchTheTable) {
  // A filter must begin with a column name followed by a space, because the no-match check below
  // cuts the name off at the first space.
  const struct {
    const char* table;
    std::function<std::unique_ptr<CRecordset>()> make;
    const char* filter;
  } cases[] = {
      {"project", [] { return std::make_unique<CProjectSet>(); }, "proj_id = 1"},
      {"task", [] { return std::make_unique<CTaskInfoSet>(); }, "proj_id = 1"},
      {"resource", [] { return std::make_unique<CResourceSet>(); }, "res_id = 7"},
      {"assignment", [] { return std::make_unique<CAssignmentSet>(); }, "proj_id = 1 AND task_id = 5"},
      {"task_link", [] { return std::make_unique<CTaskLinkSet>(); }, "proj_id = 1"},
      {"calendar", [] { return std::make_unique<CCalendarSet>(); }, "cal_id = 2"},
      {"calendar_holidays", [] { return std::make_unique<CCalHolidays>(); }, "cal_id = 1"},
      {"calendar_work", [] { return std::make_unique<CCalWorkSet>(); }, "cal_id = 1"},
      {"progress", [] { return std::make_unique<CProgressSet>(); }, "proj_id = 1 AND task_id = 2"},
  };
  for (const auto& c : cases) {
    auto set = c.make();
    // Without this, an empty table would let the comparisons below pass as 0 == 0.
    EXPECT_GT(CountTable(c.table, ""), 0) << c.table;
    EXPECT_EQ(CountTable(c.table, ""), CountRows(*set, "")) << c.table;
    EXPECT_EQ(CountTable(c.table, c.filter), CountRows(*set, c.filter)) << c.table;
    // Keeps only the filter's first word: "proj_id = 1 AND task_id = 5" has its first space at
    // index 7, which gives "proj_id" and so the filter "proj_id = 424242".
    EXPECT_EQ(0, CountRows(*set, std::string(c.filter).substr(0, std::string(c.filter).find(' ')) +
                                     " = 424242"))
        << c.table;  // a filter that matches nothing: at the end right after opening
  }
}

TEST_P(RecordSets, ProjectAndTaskMembers) {
  CProjectSet p(&m_db);
  p.m_strFilter = "proj_id = 1";
  p.Open();
  ASSERT_FALSE(p.IsEOF());
  // The escapes are the UTF-8 bytes of é, É and an en dash, so the name must come through the
  // driver byte for byte.
  EXPECT_EQ("Caf\xC3\xA9 d'\xC3\x89t\xC3\xA9 \xE2\x80\x93 Umbau", p.m_proj_name);
  EXPECT_EQ(CTime(2024, 3, 4, 8, 0, 0), p.m_start_date);
  EXPECT_EQ(CTime(2024, 6, 28, 17, 0, 0), p.m_finish_date);
  EXPECT_EQ("Renovation of the O'Neill caf\xC3\xA9", p.m_subject);
  EXPECT_EQ(2, p.m_version);
  EXPECT_DOUBLE_EQ(125000.5, p.m_cost);
  EXPECT_EQ(85, p.m_duration);
  EXPECT_EQ("d", p.m_duration_units);
  EXPECT_EQ(CTime(), p.m_actual_finish);  // NULL
  EXPECT_DOUBLE_EQ(40200.25, p.m_actual_cost);
  // The double negation turns any nonzero flag into 1, so the check does not depend on which
  // nonzero value the back end delivers for true.
  EXPECT_EQ(TRUE, !!p.m_status);
  EXPECT_EQ(FALSE, p.m_template);
  EXPECT_EQ(1, p.m_cal_id);
  // Stepping once must reach the end, which shows that the filter matched a single row.
  p.MoveNext();
  EXPECT_TRUE(p.IsEOF());
  p.Close();

  CTaskInfoSet t(&m_db);
  t.m_strFilter = "proj_id = 1 AND task_id = 3";
  t.Open();
  ASSERT_FALSE(t.IsEOF());
  EXPECT_EQ(1, t.m_proj_id);
  EXPECT_EQ(3, t.m_task_id);
  // The literal is split after \xA7 because a hex escape takes in every hex digit that follows,
  // and "ade" would otherwise become part of it.
  EXPECT_EQ("Permit for the owner's fa\xC3\xA7" "ade", t.m_task_name);
  EXPECT_EQ(CTime(2024, 3, 11, 8, 0, 0), t.m_start_date);
  EXPECT_DOUBLE_EQ(5500, t.m_cost);
  // The number and its unit are separate columns: two weeks reads as 2 and "w", not as a count of
  // days.
  EXPECT_EQ(2, t.m_duration);
  EXPECT_EQ("w", t.m_duration_units);
  EXPECT_EQ(CTime(), t.m_actual_finish);
  EXPECT_DOUBLE_EQ(1200, t.m_actual_cost);
  EXPECT_EQ("Ask the \"Bauamt\"", t.m_notes);
  EXPECT_EQ(60, t.m_percent_complete);
  // Priority is a text member, unlike the numeric percentage above it.
  EXPECT_EQ("700", t.m_priority);
  EXPECT_EQ(1, t.m_parent_id);
  EXPECT_EQ("SNET", t.m_constraint_type);
  EXPECT_EQ(CTime(2024, 3, 11, 8, 0, 0), t.m_constraint_date);
  EXPECT_EQ(2, t.m_task_level);
  t.Close();
}

TEST_P(RecordSets, ResourceAssignmentLinkProgressMembers) {
  CResourceSet r(&m_db);
  r.m_strFilter = "res_id = 12";
  r.Open();
  ASSERT_FALSE(r.IsEOF());
  EXPECT_EQ("Bench (unassigned)", r.m_res_name);
  EXPECT_EQ("", r.m_password);  // NULL text
  EXPECT_EQ("", r.m_email);
  EXPECT_EQ("", r.m_skills);
  EXPECT_EQ(CTime(), r.m_available_from);
  EXPECT_EQ(1, r.m_level_id);
  r.Close();

  CAssignmentSet a(&m_db);
  a.m_strFilter = "proj_id = 1 AND task_id = 3";
  a.Open();
  ASSERT_FALSE(a.IsEOF());
  EXPECT_EQ(9, a.m_res_id);
  EXPECT_EQ(50, a.m_percent_assigned);
  EXPECT_EQ(CTime(2024, 3, 22, 17, 0, 0), a.m_finish_date);
  EXPECT_EQ(CTime(2024, 3, 11, 8, 0, 0), a.m_actual_start);
  EXPECT_EQ(CTime(), a.m_actual_finish);
  EXPECT_TRUE(a.m_confirmed_flag);
  EXPECT_TRUE(a.m_mail_flag);
  EXPECT_EQ(CTime(2024, 2, 2, 10, 5, 0), a.m_assignment_date);
  EXPECT_EQ(9, a.m_assignedres_id);
  a.Close();

  CTaskLinkSet l(&m_db);
  l.m_strFilter = "proj_id = 1 AND task_id = 6";
  l.Open();
  ASSERT_FALSE(l.IsEOF());
  EXPECT_EQ(5, l.m_pred_id);
  EXPECT_EQ("FF", l.m_pred_type);
  // A negative lag must keep its sign.
  EXPECT_EQ(-1, l.m_time_lag);
  EXPECT_EQ(0, l.m_succ_id);
  l.Close();

  CProgressSet g(&m_db);
  g.m_strFilter = "proj_id = 1 AND task_id = 3";
  g.Open();
  ASSERT_FALSE(g.IsEOF());
  EXPECT_EQ(9, g.m_res_id);
  EXPECT_EQ(CTime(2024, 3, 15, 17, 0, 0), g.m_date);
  EXPECT_EQ(60, g.m_percent_complete);
  EXPECT_EQ(24, g.m_no_hours_worked);
  EXPECT_EQ("Waiting for the owner's signature", g.m_remarks);
  g.Close();
}

TEST_P(RecordSets, CalendarMembers) {
  CCalendarSet c(&m_db);
  c.m_strFilter = "cal_id = 2";
  c.Open();
  ASSERT_FALSE(c.IsEOF());
  EXPECT_EQ("\xC3\x89quipe de nuit", c.m_cal_name);
  EXPECT_EQ(2, c.m_shift);
  c.Close();

  CCalHolidays h(&m_db);
  h.m_strFilter = "cal_id = 2";
  h.Open();
  ASSERT_FALSE(h.IsEOF());
  EXPECT_EQ(2, h.m_day);
  EXPECT_EQ(CTime(2024, 5, 1, 0, 0, 0), h.m_date);
  // The end of the holiday is its own column: this one runs from 00:00 to 23:59 on the same day.
  EXPECT_EQ(CTime(2024, 5, 1, 23, 59, 0), h.m_to_date);
  EXPECT_FALSE(h.m_working);
  // Notes are a number in this set, whereas the task set reads them as text.
  EXPECT_EQ(0, h.m_notes);
  h.Close();

  CCalWorkSet w(&m_db);
  w.m_strFilter = "cal_id = 1 AND day = 4";
  w.Open();
  ASSERT_FALSE(w.IsEOF());
  EXPECT_TRUE(w.m_working);
  // Working hours are full date-times, so the comparison covers the date 5 January 2000 as well as
  // the clock time.
  EXPECT_EQ(CTime(2000, 1, 5, 8, 0, 0), w.m_first_start);
  EXPECT_EQ(CTime(2000, 1, 5, 17, 0, 0), w.m_second_finish);
  EXPECT_EQ(CTime(2000, 1, 5, 20, 30, 0), w.m_third_finish);
  w.Close();
  // The same object is opened again after day 4 filled its members, so the CTime() checks below
  // also show that no times from the earlier row remain.
  w.m_strFilter = "cal_id = 1 AND day = 1";
  w.Open();
  ASSERT_FALSE(w.IsEOF());
  EXPECT_FALSE(w.m_working);
  EXPECT_EQ(CTime(), w.m_first_start);
  EXPECT_EQ(CTime(), w.m_third_finish);
  w.Close();
}

TEST_P(RecordSets, NullNumbersAndFlagsReadAsZero) {
  // Only the key columns are given, which leaves the rest to be read as NULL. The insert goes
  // through m_product and has to come before the set is opened.
  Exec(m_product, "INSERT INTO task (proj_id,task_id) VALUES (8,1)");
  Exec(m_product, "INSERT INTO resource (res_id) VALUES (80)");
  CTaskInfoSet t(&m_db);
  t.m_strFilter = "proj_id = 8";
  t.Open();
  ASSERT_FALSE(t.IsEOF());
  EXPECT_EQ(0, t.m_cost);
  EXPECT_EQ(0, t.m_duration);
  EXPECT_EQ(0, t.m_percent_complete);
  EXPECT_EQ("", t.m_task_name);
  EXPECT_EQ(CTime(), t.m_created_on);
  t.Close();
  CResourceSet r(&m_db);
  r.m_strFilter = "res_id = 80";
  r.Open();
  ASSERT_FALSE(r.IsEOF());
  EXPECT_EQ(0, r.m_rate);
  EXPECT_EQ(FALSE, r.m_create_project);
  EXPECT_EQ(0, r.m_dept_id);
  r.Close();
}

// Runs every test above once for each back end that AllBackends returns, with BackendName
// supplying the suffix of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, RecordSets, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
