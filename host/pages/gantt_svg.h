// A project as an SVG Gantt chart: one row per task with its name indented by outline level, a bar on
// a time axis from start to finish with the completed part shaded, summary tasks as brackets, and
// each link as an arrow between the ends it ties (finish to start, start to start, ...).
#pragma once

#include <string>
#include <vector>

namespace zemra::host::pages {

struct GanttTask {
  long id = 0;
  std::string name;
  std::string start;   // "YYYY-MM-DD[ HH:MM[:SS]]" or "MM/DD/YYYY H:M:S", as the databases give dates
  std::string finish;
  int level = 1;       // outline level, 1 = top
  int percent = 0;     // complete, 0 to 100
};

enum class LinkKind { kFinishStart, kStartStart, kFinishFinish, kStartFinish };

struct GanttLink {
  long from = 0;  // predecessor task id
  long to = 0;    // successor task id
  LinkKind kind = LinkKind::kFinishStart;
};

// The chart as a standalone <svg> element (texts escaped); tasks without a readable date get a row
// and no bar, links to tasks not shown are left out.
std::string GanttSvg(const std::string& title, const std::vector<GanttTask>& tasks,
                     const std::vector<GanttLink>& links);

// Days since 1970-01-01 (with the time of day as a fraction) of a database date; false when unreadable.
bool DayNumber(const std::string& date, double* days);

}  // namespace zemra::host::pages
