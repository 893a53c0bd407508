// What the import tests share: an empty exchange and an empty product database per test, rows of an
// exchange project written column by column, a small standard project, and a snapshot of every
// product table to show that a failed import left the product database as it was.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "import/importer.h"
#include "tests/support/test_db.h"

// Column name and SQL literal, in insert order.
using Cols = std::vector<std::pair<std::string, std::string>>;
using Rows = std::vector<std::vector<std::string>>;

struct ImportDbs {
  zemra::test::TestDb exchange;
  zemra::test::TestDb product;
};

// Fresh exchange and product schemas on backend; on PostgreSQL each with a login of its own.
ImportDbs CreateImportDbs(zemra::test::Backend backend);

// Inserts one row; cols give column names and SQL literals.
void InsertRow(const zemra::test::TestDb& db, const std::string& table, const Cols& cols);
// base with each override replacing the column of the same name (or appended).
Cols With(Cols base, const Cols& overrides);
// SQL literal of text, apostrophes doubled.
std::string Lit(const std::string& text);

// Default rows of exchange project 1; numbers as decimal literals, dates as ISO literals.
Cols ProjectRow(int projectId = 1);
Cols CalendarRow(int uniqueId, const std::string& name, int projectId = 1);
Cols WorkRow(int uniqueId, int calendarId, int day, int working, int projectId = 1);
Cols ExceptionRow(int uniqueId, int calendarId, int working, int projectId = 1);
Cols ResourceRow(int uniqueId, int resourceId, const std::string& name, int projectId = 1);
Cols TaskRow(int uniqueId, int taskId, const std::string& name, int projectId = 1);
Cols LinkRow(int uniqueId, int predecessor, int successor, int linkType, int projectId = 1);
Cols AssignmentRow(int uniqueId, int taskUid, int resourceUid, int projectId = 1);

// Project 1: header, calendar "Standard" (uid 1) with seven days (1 and 7 not working), one holiday
// and one working exception, resources Ann (ResourceID 5, uid 1) and Bob (9, uid 2), tasks 1 to 3
// (uids 11 to 13), links 1->2 (FS) and 2->3 (SS, lag 480), assignments of Ann to 1 and Bob to 2.
void WriteSmallProject(const zemra::test::TestDb& exchange);

// A product database that already holds project 7 with calendar 3 "Office", resource 4 "Zed" and
// one task, so that new numbers start at 8, 4 and 5.
void SeedProduct(const zemra::test::TestDb& product);

// Every row of every product table, each table's rows sorted.
std::vector<Rows> ProductSnapshot(const zemra::test::TestDb& product);

// Runs one import of projectId from dbs.exchange into dbs.product on importer.
int Import(zemra::importing::Importer& importer, const ImportDbs& dbs, long projectId = 1);

// Rows of sql, sorted.
Rows Sorted(const zemra::test::TestDb& db, const std::string& sql);
