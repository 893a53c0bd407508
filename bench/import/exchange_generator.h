// Writes a generated project into an empty exchange database, in the shape of the export benchmark's
// project: tasks, two assignments per task, one link per task, 200 resources and a full calendar.
#pragma once

#include "platform/odbc/database.h"

namespace zemra::bench {

using zemra::odbc::CDatabase;

struct GeneratedSize {
  int tasks;
  int assignments;
  int links;
  int resources;
  int exceptions;
};

// The size for a scale: scale 1 is 20 000 tasks, 40 000 assignments, 20 000 links, 200 resources.
GeneratedSize SizeFor(double scale);

// Writes project 1 of that size into exchange (multi-row INSERTs, one transaction).
void GenerateExchange(CDatabase& exchange, const GeneratedSize& size);

// Product rows an import of that size writes.
long ProductRows(const GeneratedSize& size);

}  // namespace zemra::bench
