// A whole small project imported into a product database that already holds another project: every
// product row the import writes, and the numbers it chooses.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/import/import_db.h"

namespace {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::importing::Importer;
using zemra::test::AllBackends;
using zemra::test::Backend;
using zemra::test::BackendName;
using zemra::test::Exec;
using zemra::test::QueryRows;
using zemra::test::WithBusyTimeout;

// Imports by calling Importer directly and compares the product tables with rows written out in
// full. SetUp gives each test fresh databases, with the small project on the exchange side and an
// older project on the product side, so new numbers follow the seeded ones: project 8, calendar 4,
// resources 5 and 6. Import returns the result code, while the chosen project number and the lists
// of refused names are read from the Importer afterwards. One Importer may run several imports in
// turn.
class ImportProject : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    dbs = CreateImportDbs(GetParam());
    WriteSmallProject(dbs.exchange);
    SeedProduct(dbs.product);
  }
  ImportDbs dbs;
};

// Amounts are compared by value, so that "50.5" and "50.50" count as equal.
double Num(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

TEST_P(ImportProject, WritesEveryRowUnderNewNumbers) {
  Importer importer;
  ASSERT_EQ(Import(importer, dbs), 0);
  EXPECT_EQ(importer.ZARareID(), 8);
  // The four lists joined are empty only if each of them is.
  EXPECT_EQ(importer.DupCalName() + importer.DupResName() + importer.NullCalName() +
                importer.NullResName(),
            "");

  EXPECT_EQ(QueryRows(dbs.product,
                      "SELECT proj_id,proj_name,start_date,finish_date,cal_id,subject,version,cost_units,"
                      "duration,duration_units,status,template FROM project WHERE proj_id=8"),
            (Rows{{"8", "Bridge", "2024-03-04 08:00:00", "2024-03-29 17:00:00", "4", "Build it", "2", "",
                   "0", "h", "0", "0"}}));
  EXPECT_EQ(Num(QueryRows(dbs.product, "SELECT cost FROM project WHERE proj_id=8")[0][0]), 0.0);

  EXPECT_EQ(Sorted(dbs.product, "SELECT cal_id,cal_name,shift FROM calendar"),
            (Rows{{"3", "Office", "1"}, {"4", "Standard", "1"}}));

  // All seven days of the calendar, not only the first row the reader returns.
  Rows week;
  // Days 1 and 7 are off and have no hours; the others have two shifts, and no day has a third.
  for (int day = 1; day <= 7; ++day) {
    bool off = day == 1 || day == 7;
    std::string n = std::to_string(day);
    if (off) {
      week.push_back({n, "0", "NULL", "NULL", "NULL", "NULL", "NULL", "NULL"});
    } else {
      week.push_back({n, "1", "2024-01-01 08:00:00", "2024-01-01 12:00:00", "2024-01-01 13:00:00",
                      "2024-01-01 17:00:00", "NULL", "NULL"});
    }
  }
  EXPECT_EQ(Sorted(dbs.product,
                   "SELECT day,working,first_start,first_finish,second_start,second_finish,third_start,"
                   "third_finish FROM calendar_work WHERE cal_id=4"),
            week);

  // Two non-working week days, and the one non-working exception with the day of its calendar's
  // first working-times row.
  EXPECT_EQ(Sorted(dbs.product,
                   "SELECT day,date,from_date,to_date,working FROM calendar_holidays WHERE cal_id=4"),
            (Rows{{"1", "NULL", "2024-03-15 00:00:00", "2024-03-15 23:59:00", "0"},
                  {"1", "NULL", "NULL", "NULL", "0"},
                  {"7", "NULL", "NULL", "NULL", "0"}}));
  // Only the exception has a from_date, so this picks its row and leaves out the two week days.
  EXPECT_EQ(QueryRows(dbs.product, "SELECT notes FROM calendar_holidays WHERE from_date IS NOT NULL"),
            (Rows{{"0"}}));

  EXPECT_EQ(Sorted(dbs.product,
                   "SELECT res_id,res_name,res_type_id,desig_id,dept_id,create_project,createpermit,"
                   "rate_units,available_from,available_to,email,skills,level_id FROM resource "
                   "WHERE res_id>4"),
            (Rows{{"5", "Ann", "1", "1", "1", "0", "0", "$", "2024-01-01 00:00:00",
                   "2024-12-31 00:00:00", " ", "welding", "1"},
                  {"6", "Bob", "1", "1", "1", "0", "0", "$", "2024-01-01 00:00:00",
                   "2024-12-31 00:00:00", " ", "welding", "1"}}));
  for (const auto& row : QueryRows(dbs.product, "SELECT rate,overtime_rate FROM resource WHERE res_id>4")) {
    EXPECT_EQ(Num(row[0]), 50.5);
    EXPECT_EQ(Num(row[1]), 75.0);
  }

  Rows tasks;
  // The size before each push gives the ids 1, 2 and 3; the exchange uids 11 to 13 do not appear
  // in the product rows.
  for (const char* name : {"Survey", "Foundations", "Deck"}) {
    tasks.push_back({std::to_string(tasks.size() + 1), name, "2024-03-04 08:00:00", "2024-03-08 17:00:00",
                     "4800", "7", "2024-03-04 09:00:00", "NULL", "2024-02-01 10:30:00", "", "40", "",
                     "0", "", "NULL", "1"});
  }
  EXPECT_EQ(Sorted(dbs.product,
                   "SELECT task_id,task_name,start_date,finish_date,duration,duration_units,actual_start,"
                   "actual_finish,created_on,notes,percent_complete,priority,parent_id,constraint_type,"
                   "constraint_date,task_level FROM task WHERE proj_id=8"),
            tasks);
  for (const auto& row : QueryRows(dbs.product, "SELECT cost,actual_cost FROM task WHERE proj_id=8")) {
    EXPECT_EQ(Num(row[0]), 1250.25);
    EXPECT_EQ(Num(row[1]), 100.0);
  }

  // A link is stored with its successor: 1->2 becomes task_id 2 with pred_id 1, and succ_id stays
  // 0.
  EXPECT_EQ(Sorted(dbs.product,
                   "SELECT task_id,pred_id,pred_type,time_lag,succ_id FROM task_link WHERE proj_id=8"),
            (Rows{{"2", "1", "FS", "0", "0"}, {"3", "2", "SS", "480", "0"}}));

  // Ann and Bob have uids 1 and 2 in the exchange database; the assignments must carry their new
  // product numbers 5 and 6.
  EXPECT_EQ(Sorted(dbs.product,
                   "SELECT task_id,res_id,percent_assigned,start_date,finish_date,actual_start,"
                   "actual_finish,confirmed_flag,mail_flag,assign_flag,assignment_date,assignedres_id "
                   "FROM assignment WHERE proj_id=8"),
            (Rows{{"1", "5", "0", "2024-03-04 08:00:00", "2024-03-08 17:00:00", "2024-03-04 09:00:00",
                   "NULL", "1", "0", "0", "NULL", "0"},
                  {"2", "6", "0", "2024-03-04 08:00:00", "2024-03-08 17:00:00", "2024-03-04 09:00:00",
                   "NULL", "1", "0", "0", "NULL", "0"}}));

  // The project that was there before is untouched.
  EXPECT_EQ(QueryRows(dbs.product, "SELECT proj_name,cal_id FROM project WHERE proj_id=7"),
            (Rows{{"Old", "3"}}));
  EXPECT_EQ(QueryRows(dbs.product, "SELECT COUNT(*) FROM task WHERE proj_id=7"), (Rows{{"1"}}));
}

TEST_P(ImportProject, EmptyProductDatabaseStartsEveryNumberAtOne) {
  // A pair of its own, because the product database from SetUp is already seeded.
  ImportDbs fresh = CreateImportDbs(GetParam());
  WriteSmallProject(fresh.exchange);
  Importer importer;
  ASSERT_EQ(Import(importer, fresh), 0);
  EXPECT_EQ(importer.ZARareID(), 1);
  EXPECT_EQ(QueryRows(fresh.product, "SELECT proj_id,cal_id FROM project"), (Rows{{"1", "1"}}));
  EXPECT_EQ(Sorted(fresh.product, "SELECT res_id,res_name FROM resource"),
            (Rows{{"1", "Ann"}, {"2", "Bob"}}));
}

TEST_P(ImportProject, UnknownProjectWritesNothingButTakesANumber) {
  Importer importer;
  EXPECT_EQ(importer.ZARareID(), -1);
  auto before = ProductSnapshot(dbs.product);
  // An unknown project also returns 0, so the return value alone does not prove a copy. The number
  // 8 is reported although no row bears it.
  ASSERT_EQ(Import(importer, dbs, 99), 0);
  EXPECT_EQ(importer.ZARareID(), 8);
  EXPECT_EQ(ProductSnapshot(dbs.product), before);
}

TEST_P(ImportProject, SameObjectImportsAgainUnderTheNextNumbers) {
  Importer importer;
  ASSERT_EQ(Import(importer, dbs), 0);
  // The second copy's names are taken now: refused, and the first copy stays.
  EXPECT_EQ(Import(importer, dbs), 87);
  EXPECT_EQ(importer.DupCalName(), "Standard,");
  // Renaming the first copy's calendar and resources frees "Standard", "Ann" and "Bob", so the
  // same exchange project can be imported once more.
  Exec(dbs.product, "UPDATE calendar SET cal_name='Standard 1' WHERE cal_id=4");
  Exec(dbs.product, "UPDATE resource SET res_name=res_name || '1' WHERE res_id>4");
  ASSERT_EQ(Import(importer, dbs), 0);
  // The refused attempt leaves no gap: the first copy has 8 and this one 9.
  EXPECT_EQ(importer.ZARareID(), 9);
  EXPECT_EQ(Sorted(dbs.product, "SELECT proj_id,cal_id FROM project WHERE proj_id>7"),
            (Rows{{"8", "4"}, {"9", "5"}}));
  // Resources 5 and 6 belong to the first copy, so the second one's are 7 and 8.
  EXPECT_EQ(Sorted(dbs.product, "SELECT task_id,res_id FROM assignment WHERE proj_id=9"),
            (Rows{{"1", "7"}, {"2", "8"}}));
}

TEST_P(ImportProject, CopiesOneStateOfTheExchangeDatabase) {
  // Another writer adds a task once the import is well under way (its calendar, header and
  // resources read). The import copies the database as its first read found it: on PostgreSQL the
  // new task commits but stays outside the import's snapshot; on SQLite the import's read lock
  // keeps the writer out until the import is done.
  Importer importer;
  // Two flags, because "the writer never ran" and "the writer was kept out" must not look the
  // same.
  bool tried = false, written = false;
  auto onExchange = [&](const std::string& sql) {
    // Acts once, on the first statement that names the task table; later ones pass straight
    // through.
    if (tried || sql.find("task_information") == std::string::npos) return;
    tried = true;
    try {
      CDatabase other;
      // The import waits inside this observer and cannot release its lock until the observer
      // returns, so a long busy timeout would only delay the expected failure on SQLite.
      other.OpenDataSource(WithBusyTimeout(dbs.exchange, 1).Login(), CDatabase::noOdbcDialog);
      std::string names, values;
      // The values are SQL literals already, so they are joined without further quoting.
      for (const auto& [name, value] : TaskRow(14, 4, "Late arrival")) {
        names += (names.empty() ? "" : ",") + name;
        values += (values.empty() ? "" : ",") + value;
      }
      other.ExecuteSQL("INSERT INTO task_information (" + names + ") VALUES (" + values + ")");
      // Reached only if the insert did not throw; a writer that was locked out ends in the empty
      // catch and leaves this false.
      written = true;
    } catch (const CDBException&) {
    }
  };
  importer.ObserveStatements(onExchange, [](const std::string&) {});
  ASSERT_EQ(Import(importer, dbs), 0);
  // On SQLite the next check expects false, which would also hold if the observer had never acted.
  ASSERT_TRUE(tried);
  EXPECT_EQ(written, GetParam() == Backend::kPostgres);
  // Both backends must give the same three tasks, whether or not the late one was committed.
  EXPECT_EQ(Sorted(dbs.product, "SELECT task_name FROM task WHERE proj_id=8"),
            (Rows{{"Deck"}, {"Foundations"}, {"Survey"}}));
}

INSTANTIATE_TEST_SUITE_P(Backends, ImportProject, testing::ValuesIn(AllBackends()), BackendName);

}  // namespace
