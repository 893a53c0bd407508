// The sample project exported into an empty exchange database and imported from there into an empty
// product database: the new project holds what the sample held. The differences the exchange implies
// are named where they are expected: duration units arrive as exchange codes, the calendar is called
// Standard, ids are renumbered (resources compared by name), a double quote in a task name comes back
// as an apostrophe, the project's duration unit comes back as a code, and the holidays are
// the calendar's non-working exceptions plus its days off.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "export/codes.h"
#include "export/exporter.h"
#include "export/recordsets/assignment_set.h"
#include "export/recordsets/cal_holidays.h"
#include "export/recordsets/cal_work_set.h"
#include "export/recordsets/calendar_set.h"
#include "export/recordsets/project_set.h"
#include "export/recordsets/resource_set.h"
#include "export/recordsets/task_info_set.h"
#include "export/recordsets/task_link_set.h"
#include "import/exchange_tables.h"
#include "tests/import/import_db.h"

namespace {

using zemra::odbc::CDatabase;
using zemra::odbc::CTime;
using zemra::exporting::CAssignmentSet;
using zemra::exporting::CCalHolidays;
using zemra::exporting::CCalWorkSet;
using zemra::exporting::CCalendarSet;
using zemra::exporting::CProjectSet;
using zemra::exporting::CResourceSet;
using zemra::exporting::CTaskInfoSet;
using zemra::exporting::CTaskLinkSet;
using zemra::exporting::DurationUnitsCode;
using zemra::exporting::Exporter;
using zemra::exporting::LinkTypeCode;
using zemra::importing::Importer;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::CreateSchemaDb;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::TestDb;
using zemra::schema::SchemaKind;

// A date as text; a missing one (read as 1 January 1970) as "none".
std::string D(const CTime& t) {
  if (t == CTime() || (t.GetYear() == 1970 && t.GetMonth() == 1 && t.GetDay() == 1)) return "none";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(),
                t.GetHour(), t.GetMinute(), t.GetSecond());
  return buf;
}

std::string F(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

// Opens set on db with filter, calls f for each row, closes it.
template <class Set, class F>
void ForEach(CDatabase& db, const std::string& filter, F f) {
  Set set(&db);
  set.m_strFilter = filter;
  set.Open();
  for (; !set.IsEOF(); set.MoveNext()) f(set);
  set.Close();
}

struct ProjectContent {
  std::vector<std::string> project;
  std::multiset<std::string> tasks, links, assignments, resources, work, holidays;
  std::string calendarName;
};

std::string Join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "|") + p;
  return out;
}

// What the sample project should look like after the round trip, worked out from the sample itself.
ProjectContent Expected(CDatabase& db, long projectId) {
  ProjectContent c;
  long calId = 0;
  ForEach<CProjectSet>(db, "proj_id = " + std::to_string(projectId), [&](CProjectSet& s) {
    // The export writes the unit's code as DurationEnteredIn; the import turns it back into a unit
    // (hours, days and elapsed days come back as they were, other units as days).
    c.project = {s.m_proj_name, D(s.m_start_date), D(s.m_finish_date), s.m_subject,
                 std::to_string(s.m_version),
                 zemra::importing::exchange::DurationUnitFromCode(std::to_string(DurationUnitsCode(s.m_duration_units)))};
    calId = s.m_cal_id;
  });
  std::map<long, std::string> resourceName;
  ForEach<CResourceSet>(db, "", [&](CResourceSet& s) {
    resourceName[s.m_res_id] = s.m_res_name;
    c.resources.insert(Join({s.m_res_name, F(s.m_rate < 0 ? 0 : s.m_rate),
                             F(s.m_overtime_rate < 0 ? 0 : s.m_overtime_rate), D(s.m_available_from),
                             D(s.m_available_to), s.m_skills}));
  });
  const std::string project = "proj_id = " + std::to_string(projectId);
  ForEach<CTaskInfoSet>(db, project, [&](CTaskInfoSet& s) {
    std::string name = s.m_task_name;
    for (char& ch : name) {
      if (ch == '"') ch = '\'';
    }
    c.tasks.insert(Join({std::to_string(s.m_task_id), name, D(s.m_start_date), D(s.m_finish_date),
                         F(s.m_cost < 0 ? 0 : s.m_cost), std::to_string(s.m_duration),
                         std::to_string(DurationUnitsCode(s.m_duration_units)), D(s.m_actual_start),
                         D(s.m_actual_finish), F(s.m_actual_cost < 0 ? 0 : s.m_actual_cost),
                         D(s.m_created_on),
                         std::to_string(s.m_percent_complete > 100 ? 0 : s.m_percent_complete),
                         std::to_string(s.m_task_level)}));
  });
  ForEach<CTaskLinkSet>(db, project, [&](CTaskLinkSet& s) {
    c.links.insert(Join({std::to_string(s.m_task_id), std::to_string(s.m_pred_id),
                         zemra::importing::exchange::kLinkTypeNames[LinkTypeCode(s.m_pred_type)],
                         std::to_string(s.m_time_lag)}));
  });
  ForEach<CAssignmentSet>(db, project, [&](CAssignmentSet& s) {
    c.assignments.insert(Join({std::to_string(s.m_task_id), resourceName[s.m_res_id], D(s.m_start_date),
                               D(s.m_finish_date), D(s.m_actual_start), D(s.m_actual_finish),
                               std::to_string(s.m_confirmed_flag ? 1 : 0)}));
  });
  const std::string calendar = "cal_id = " + std::to_string(calId);
  bool first = true;
  std::string firstDay, firstWorking;
  ForEach<CCalWorkSet>(db, calendar, [&](CCalWorkSet& s) {
    const std::string working = std::to_string(s.m_working ? 1 : 0);
    if (first) {
      firstDay = std::to_string(s.m_day);
      firstWorking = working;
      first = false;
    }
    c.work.insert(Join({std::to_string(s.m_day), working, D(s.m_first_start), D(s.m_first_finish),
                        D(s.m_second_start), D(s.m_second_finish), D(s.m_third_start),
                        D(s.m_third_finish)}));
    if (!s.m_working) c.holidays.insert(Join({std::to_string(s.m_day), "none", "none", working}));
  });
  // Only non-working exceptions come back, each with the day of its calendar's first day row.
  ForEach<CCalHolidays>(db, calendar, [&](CCalHolidays& s) {
    if (!s.m_working) c.holidays.insert(Join({firstDay, D(s.m_from_date), D(s.m_to_date), firstWorking}));
  });
  c.calendarName = "Standard";
  return c;
}

// What the product database holds for project projectId, in the same form.
ProjectContent Imported(CDatabase& db, long projectId) {
  ProjectContent c;
  long calId = 0;
  ForEach<CProjectSet>(db, "proj_id = " + std::to_string(projectId), [&](CProjectSet& s) {
    c.project = {s.m_proj_name, D(s.m_start_date), D(s.m_finish_date), s.m_subject,
                 std::to_string(s.m_version), s.m_duration_units};
    calId = s.m_cal_id;
  });
  std::map<long, std::string> resourceName;
  ForEach<CResourceSet>(db, "", [&](CResourceSet& s) {
    resourceName[s.m_res_id] = s.m_res_name;
    c.resources.insert(Join({s.m_res_name, F(s.m_rate), F(s.m_overtime_rate), D(s.m_available_from),
                             D(s.m_available_to), s.m_skills}));
  });
  const std::string project = "proj_id = " + std::to_string(projectId);
  ForEach<CTaskInfoSet>(db, project, [&](CTaskInfoSet& s) {
    c.tasks.insert(Join({std::to_string(s.m_task_id), s.m_task_name, D(s.m_start_date),
                         D(s.m_finish_date), F(s.m_cost), std::to_string(s.m_duration), s.m_duration_units,
                         D(s.m_actual_start), D(s.m_actual_finish), F(s.m_actual_cost),
                         D(s.m_created_on), std::to_string(s.m_percent_complete),
                         std::to_string(s.m_task_level)}));
  });
  ForEach<CTaskLinkSet>(db, project, [&](CTaskLinkSet& s) {
    c.links.insert(Join({std::to_string(s.m_task_id), std::to_string(s.m_pred_id), s.m_pred_type,
                         std::to_string(s.m_time_lag)}));
  });
  ForEach<CAssignmentSet>(db, project, [&](CAssignmentSet& s) {
    c.assignments.insert(Join({std::to_string(s.m_task_id), resourceName[s.m_res_id], D(s.m_start_date),
                               D(s.m_finish_date), D(s.m_actual_start), D(s.m_actual_finish),
                               std::to_string(s.m_confirmed_flag ? 1 : 0)}));
  });
  const std::string calendar = "cal_id = " + std::to_string(calId);
  ForEach<CCalendarSet>(db, calendar, [&](CCalendarSet& s) { c.calendarName = s.m_cal_name; });
  ForEach<CCalWorkSet>(db, calendar, [&](CCalWorkSet& s) {
    c.work.insert(Join({std::to_string(s.m_day), std::to_string(s.m_working ? 1 : 0), D(s.m_first_start),
                        D(s.m_first_finish), D(s.m_second_start), D(s.m_second_finish),
                        D(s.m_third_start), D(s.m_third_finish)}));
  });
  ForEach<CCalHolidays>(db, calendar, [&](CCalHolidays& s) {
    c.holidays.insert(Join({std::to_string(s.m_day), D(s.m_from_date), D(s.m_to_date),
                            std::to_string(s.m_working ? 1 : 0)}));
  });
  return c;
}

class RoundTrip : public testing::TestWithParam<Backend> {};

TEST_P(RoundTrip, SampleProjectComesBackWhole) {
  TestDb sample = CreateSchemaDb(GetParam(), SchemaKind::kProduct, true);
  TestDb exchangeDb = CreateSchemaDb(GetParam(), SchemaKind::kExchange);
  TestDb product = CreateSchemaDb(GetParam(), SchemaKind::kProduct);
  const long sampleProject = std::stol(QueryRows(sample, "SELECT MIN(proj_id) FROM project")[0][0]);
  // A project planned in hours: a unit that the duration number (85) would have turned into days.
  Exec(sample, "UPDATE project SET duration_units = 'h' WHERE proj_id = " + std::to_string(sampleProject));

  Exporter exporter;
  ASSERT_EQ(exporter.ExportData(sample.dsn, sample.uid, sample.pwd, exchangeDb.dsn, exchangeDb.uid,
                                exchangeDb.pwd, sampleProject),
            0);
  const long exchangeProject =
      std::stol(QueryRows(exchangeDb, "SELECT MIN(ProjectID) FROM project_information")[0][0]);

  Importer importer;
  ASSERT_EQ(importer.ImportToORLO(exchangeDb.dsn, exchangeDb.uid, exchangeDb.pwd, product.dsn,
                                  product.uid, product.pwd, exchangeProject),
            0);
  EXPECT_EQ(importer.ZARareID(), 1);

  CDatabase source, target;
  source.OpenDataSource(sample.Login(), CDatabase::noOdbcDialog);
  target.OpenDataSource(product.Login(), CDatabase::noOdbcDialog);
  ProjectContent want = Expected(source, sampleProject);
  ProjectContent got = Imported(target, importer.ZARareID());
  ASSERT_FALSE(want.tasks.empty());
  ASSERT_FALSE(want.links.empty());
  ASSERT_FALSE(want.assignments.empty());
  ASSERT_FALSE(want.resources.empty());
  ASSERT_FALSE(want.holidays.empty());
  EXPECT_EQ(got.project, want.project);
  EXPECT_EQ(got.resources, want.resources);
  EXPECT_EQ(got.tasks, want.tasks);
  EXPECT_EQ(got.links, want.links);
  EXPECT_EQ(got.assignments, want.assignments);
  EXPECT_EQ(got.calendarName, want.calendarName);
  EXPECT_EQ(got.work.size(), 7u);
  EXPECT_EQ(got.work, want.work);
  EXPECT_EQ(got.holidays, want.holidays);
  // A missing date stays missing: NULL in the product database, not a text or a 1900 date.
  EXPECT_EQ(QueryRows(product, "SELECT COUNT(*) FROM task WHERE actual_finish IS NULL")[0][0],
            QueryRows(sample, "SELECT COUNT(*) FROM task WHERE actual_finish IS NULL AND proj_id=" +
                                  std::to_string(sampleProject))[0][0]);
}

INSTANTIATE_TEST_SUITE_P(Backends, RoundTrip, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
