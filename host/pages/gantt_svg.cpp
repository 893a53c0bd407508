// Drawing the Gantt chart.
#include "host/pages/gantt_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "host/pages/html.h"
#include "platform/com/civil_days.h"

namespace zemra::host::pages {

namespace {

constexpr double kRow = 26;        // row height
constexpr double kLabels = 260;    // width of the name column
constexpr double kIndent = 16;     // per outline level
constexpr double kChart = 620;     // width of the time axis
constexpr double kHeader = 50;     // the title and the date scale above the rows

// Rounds down to the whole day, so a time of day does not change the date shown.
std::string DateText(double day) {
  long y = 0;
  unsigned m = 0, d = 0;
  com::CivilFromDays(static_cast<long>(std::floor(day)), &y, &m, &d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04ld-%02u-%02u", y, m, d);
  return buf;
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

}  // namespace

// Leaves *days untouched on failure. "2024-03-04 12:00" gives that day's number plus 0.5; seconds
// are read but do not count.
bool DayNumber(const std::string& date, double* days) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  int n = std::sscanf(date.c_str(), "%d-%d-%d%*[ T]%d:%d:%d", &y, &mo, &d, &h, &mi, &s);
  // The exchange literals as SQLite keeps them: "03/04/2024 8:0:0".
  if (n < 3) n = std::sscanf(date.c_str(), "%d/%d/%d %d:%d:%d", &mo, &d, &y, &h, &mi, &s);
  if (n < 3 || mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1 || y > 9999) return false;
  *days = static_cast<double>(com::DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d))) +
          (n >= 5 ? (h * 60.0 + mi) / 1440.0 : 0.0);
  return true;
}

std::string GanttSvg(const std::string& title, const std::vector<GanttTask>& tasks,
                     const std::vector<GanttLink>& links) {
  struct Row {
    bool dated = false;
    double start = 0, finish = 0;
  };
  std::vector<Row> rows(tasks.size());
  double first = 0, last = 0;
  bool any = false;
  for (size_t i = 0; i < tasks.size(); ++i) {
    Row& r = rows[i];
    // Both dates must be readable for a bar; one alone leaves the row undated and out of the axis
    // range.
    r.dated = DayNumber(tasks[i].start, &r.start) && DayNumber(tasks[i].finish, &r.finish);
    if (!r.dated) continue;
    if (r.finish < r.start) std::swap(r.start, r.finish);
    // 0.2 days is 4.8 hours. On an axis of 31 days, at 20 units a day, that makes a bar 4 units
    // wide.
    if (r.finish - r.start < 0.2) r.finish = r.start + 0.2;  // a milestone still shows
    // The first dated task sets the range by itself; comparing it with the initial 0 would stretch
    // the axis back to 1970.
    first = any ? std::min(first, r.start) : r.start;
    last = any ? std::max(last, r.finish) : r.finish;
    any = true;
  }
  first = std::floor(first);
  // At least one day wide, so the scale below never divides by zero, even when no task has a date.
  // Tasks from 10.5 to 14.25 give an axis from 10 to 15, 124 units a day, with day 12 at x = 508.
  last = std::max(std::ceil(last), first + 1);
  const double scale = kChart / (last - first);
  auto x = [&](double day) { return kLabels + (day - first) * scale; };
  const double height = kHeader + kRow * static_cast<double>(tasks.size()) + 10;
  const double width = kLabels + kChart + 20;

  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"gantt\" width=\"" + Num(width) +
                    "\" height=\"" + Num(height) + "\" viewBox=\"0 0 " + Num(width) + " " + Num(height) +
                    "\" font-family=\"sans-serif\" font-size=\"12\" role=\"img\" aria-label=\"" + asp::HtmlEncode(title) +
                    "\">\n<defs><marker id=\"arrow\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" "
                    "markerHeight=\"7\" orient=\"auto\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"#444\"/></marker></defs>\n"
                    "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  // The date scale: a line per week (or per day for short projects) with its date.
  const double step = (last - first) > 21 ? 7 : 1;
  // A span of 21 days still gets a line per day, 22 in all; 22 days get weekly lines at 0, 7, 14
  // and 21 from the first day.
  for (double day = first; day <= last + 0.001; day += step) {
    svg += "<line x1=\"" + Num(x(day)) + "\" y1=\"" + Num(kHeader - 8) + "\" x2=\"" + Num(x(day)) + "\" y2=\"" +
           Num(height - 10) + "\" stroke=\"#e2e2e2\"/>\n<text x=\"" + Num(x(day) + 2) + "\" y=\"" +
           Num(kHeader - 12) + "\" fill=\"#555\" font-size=\"10\">" + DateText(day).substr(5) + "</text>\n";
  }
  svg += "<text x=\"4\" y=\"15\" font-weight=\"bold\">" + asp::HtmlEncode(title) + "</text>\n";

  std::map<long, size_t> rowOf;
  // Links name tasks by id, while positions go by row. If an id occurs twice, its last row
  // receives the arrows.
  for (size_t i = 0; i < tasks.size(); ++i) rowOf[tasks[i].id] = i;
  for (size_t i = 0; i < tasks.size(); ++i) {
    const GanttTask& t = tasks[i];
    const double top = kHeader + kRow * static_cast<double>(i);
    // Derived from the order alone: levels 1, 2, 2, 1 make only the first task a summary. The last
    // task never is one.
    const bool summary = i + 1 < tasks.size() && tasks[i + 1].level > t.level;
    // Levels 0 and 1 both start at 4, level 3 at 36.
    const double indent = 4 + kIndent * std::max(0, t.level - 1);
    svg += "<text class=\"task\" x=\"" + Num(indent) + "\" y=\"" + Num(top + 17) + "\"" +
           (summary ? " font-weight=\"bold\"" : "") + ">" + asp::HtmlEncode(t.name) + "</text>\n";
    // The name is already written, so an undated task keeps its labelled row.
    if (!rows[i].dated) continue;
    const double x0 = x(rows[i].start), x1 = x(rows[i].finish);
    if (summary) {
      svg += "<path class=\"summary\" d=\"M" + Num(x0) + "," + Num(top + 16) + " V" + Num(top + 7) + " H" + Num(x1) +
             " V" + Num(top + 16) + "\" fill=\"none\" stroke=\"#222\" stroke-width=\"3\"/>\n";
      continue;
    }
    // Keeps the shaded part inside the bar: 120 is drawn and labelled as 100.
    const int percent = std::clamp(t.percent, 0, 100);
    svg += "<rect class=\"bar\" x=\"" + Num(x0) + "\" y=\"" + Num(top + 5) + "\" width=\"" + Num(x1 - x0) +
           "\" height=\"16\" rx=\"3\" fill=\"#9ec5ec\" stroke=\"#3d74b0\"/>\n";
    if (percent > 0)
      svg += "<rect class=\"done\" x=\"" + Num(x0) + "\" y=\"" + Num(top + 5) + "\" width=\"" +
             Num((x1 - x0) * percent / 100.0) + "\" height=\"16\" rx=\"3\" fill=\"#3d74b0\"/>\n";
    svg += "<text x=\"" + Num(x1 + 4) + "\" y=\"" + Num(top + 17) + "\" fill=\"#555\" font-size=\"10\">" +
           std::to_string(percent) + "%</text>\n";
  }
  // Links come after all the bars, so the arrows lie on top of them.
  for (const GanttLink& link : links) {
    auto a = rowOf.find(link.from), b = rowOf.find(link.to);
    if (a == rowOf.end() || b == rowOf.end() || !rows[a->second].dated || !rows[b->second].dated) continue;
    const Row& p = rows[a->second];
    const Row& s = rows[b->second];
    const bool fromFinish = link.kind == LinkKind::kFinishStart || link.kind == LinkKind::kFinishFinish;
    const bool toStart = link.kind == LinkKind::kFinishStart || link.kind == LinkKind::kStartStart;
    const double xa = x(fromFinish ? p.finish : p.start), xb = x(toStart ? s.start : s.finish);
    const double ya = kHeader + kRow * static_cast<double>(a->second) + 13;
    const double yb = kHeader + kRow * static_cast<double>(b->second) + 13;
    // A stub of 8 units leaves the bar, the line crosses over halfway between the rows, and a
    // second stub enters the other bar horizontally, which also turns the arrowhead. From a finish
    // at 400 in row 0 to a start at 450 in row 1, the path runs M400,63 H408 V76 H442 V89 H450.
    const double out = fromFinish ? xa + 8 : xa - 8;
    const double in = toStart ? xb - 8 : xb + 8;
    svg += "<path class=\"link\" d=\"M" + Num(xa) + "," + Num(ya) + " H" + Num(out) + " V" + Num((ya + yb) / 2) + " H" +
           Num(in) + " V" + Num(yb) + " H" + Num(xb) + "\" fill=\"none\" stroke=\"#444\" marker-end=\"url(#arrow)\"/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace zemra::host::pages
