// /chart: a project of a product or an exchange database as a Gantt chart. GET shows the form
// (data source, user, password, project number); POST reads the project's tasks and links, from the
// exchange tables when the data source has them, else from the product tables, and draws them.
// Credentials come in the POST body only, so they never stand in an address or a log line.
#include <iostream>
#include <memory>

#include "host/pages/body_route.h"
#include "host/pages/gantt_svg.h"
#include "host/pages/html.h"
#include "host/pages/request_body.h"
#include "host/pages/script_pages.h"
#include "platform/asp/string_dictionary.h"
#include "platform/odbc/connection_string.h"
#include "platform/odbc/database.h"
#include "platform/odbc/recordset.h"

namespace zemra::host::pages {

using zemra::odbc::BuildConnectionString;
using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::odbc::CRecordset;

namespace {

// Serves the form and the drawn chart at one address. A POST goes through ServeWithBody, which
// hands the page a reader; the page gathers the whole form, checks the project number and only
// then opens the database. ReadExchange is tried first and ReadProduct only when it returns false;
// both fill the same Project, so the drawing does not depend on the kind of database. A database
// error at any later step ends in one general message, and the form follows below the result.
const char kHtml[] = "text/html; charset=utf-8";
// The page's own limit, applied besides settings.maxBody, because the form is held in memory as a
// whole.
constexpr size_t kMaxForm = 64 * 1024;

// What either reader found. The name stays empty when the project has no header row, and the tasks
// keep the order of their query.
struct Project {
  std::string kind;  // "exchange" or "product"
  std::string name;
  std::vector<GanttTask> tasks;
  std::vector<GanttLink> links;
};

// The first field of that exact name wins; a missing field and an empty one both give "".
std::string Value(const asp::NamedTexts& form, const char* name) {
  for (const auto& [n, v] : form)
    if (n == name) return v;
  return "";
}

// The three texts are encoded because they stand inside quoted attributes. The password field gets
// no value, so a typed password is never sent back in the page.
std::string Form(const std::string& dsn, const std::string& uid, const std::string& project) {
  return "<form method=\"post\" action=\"/chart\">\n"
         "<label><span>Data source</span> <input type=\"text\" name=\"dsn\" value=\"" + asp::HtmlEncode(dsn) + "\"></label>\n"
         "<label><span>User</span> <input type=\"text\" name=\"uid\" value=\"" + asp::HtmlEncode(uid) + "\"></label>\n"
         "<label><span>Password</span> <input type=\"password\" name=\"pwd\" autocomplete=\"off\"></label>\n"
         "<label><span>Project number</span> <input type=\"text\" name=\"project\" value=\"" + asp::HtmlEncode(project) +
         "\"></label>\n<p><button type=\"submit\">Draw</button></p>\n</form>\n";
}

// Rows of one query as texts (NULL as "").
std::vector<std::vector<std::string>> Rows(CDatabase& db, const std::string& sql) {
  CRecordset rs(&db);
  rs.Open(CRecordset::forwardOnly, sql.c_str());
  std::vector<std::vector<std::string>> rows;
  // The recordset stands on its first row after Open, so the end is tested before each read and an
  // empty result gives no rows.
  while (!rs.IsEOF()) {
    // One cell per selected column, which lets callers index a row by the position in their SELECT
    // without checking its size.
    std::vector<std::string> row(static_cast<size_t>(rs.GetODBCFieldCount()));
    for (short i = 0; i < rs.GetODBCFieldCount(); ++i) rs.GetFieldValue(i, row[static_cast<size_t>(i)]);
    rows.push_back(std::move(row));
    rs.MoveNext();
  }
  return rows;
}

// Reads the leading digits and drops the rest: "45.5" gives 45, and the "" of a NULL gives 0.
long Number(const std::string& s) { return std::atol(s.c_str()); }

// The project number is a number by the time it reaches SQL text.
bool ReadExchange(CDatabase& db, long project, Project* out) {
  const std::string id = std::to_string(project);
  std::vector<std::vector<std::string>> header;
  // Only this first query decides whether the exchange tables exist. A failure in the later ones
  // passes to the caller, and since nothing is written to *out before this point, ReadProduct can
  // start from an empty Project.
  try {
    header = Rows(db, "SELECT ProjectName FROM Project_Information WHERE ProjectID = " + id);
  } catch (const CDBException&) {
    return false;  // no exchange tables here
  }
  out->kind = "exchange";
  // A missing project row still counts as an exchange database: the function returns true and the
  // product tables are not tried.
  if (!header.empty()) out->name = header[0][0];
  for (auto& r : Rows(db, "SELECT TaskUniqueID, Name, StartDate, FinishDate, OutlineLevel, PercentComplete FROM "
                          "Task_Information WHERE ProjectID = " + id + " ORDER BY TaskID, TaskUniqueID"))
    out->tasks.push_back({Number(r[0]), r[1], r[2], r[3], static_cast<int>(Number(r[4])), static_cast<int>(Number(r[5]))});
  for (auto& r : Rows(db, "SELECT PredecessorTaskUniqueID, SuccessorTaskUniqueID, LinkType FROM Task_Dependencies "
                          "WHERE ProjectID = " + id)) {
    // LinkType: 0 FF, 1 FS, 2 SF, 3 SS.
    const long type = Number(r[2]);
    // Type 1 and numbers outside the list become finish-to-start.
    LinkKind kind = type == 0 ? LinkKind::kFinishFinish : type == 2 ? LinkKind::kStartFinish
                  : type == 3 ? LinkKind::kStartStart : LinkKind::kFinishStart;
    out->links.push_back({Number(r[0]), Number(r[1]), kind});
  }
  return true;
}

// Called only after ReadExchange returned false. Nothing is caught here, so a database with
// neither set of tables ends in the page's error message.
void ReadProduct(CDatabase& db, long project, Project* out) {
  const std::string id = std::to_string(project);
  out->kind = "product";
  auto header = Rows(db, "SELECT proj_name FROM project WHERE proj_id = " + id);
  if (!header.empty()) out->name = header[0][0];
  for (auto& r : Rows(db, "SELECT task_id, task_name, start_date, finish_date, task_level, percent_complete FROM task "
                          "WHERE proj_id = " + id + " ORDER BY task_id"))
    out->tasks.push_back({Number(r[0]), r[1], r[2], r[3], static_cast<int>(Number(r[4])), static_cast<int>(Number(r[5]))});
  // task_id is the successor, pred_id its predecessor.
  for (auto& r : Rows(db, "SELECT pred_id, task_id, pred_type FROM task_link WHERE proj_id = " + id)) {
    // The type is compared as exact text; "FS" and anything unlisted become finish-to-start.
    LinkKind kind = r[2] == "FF" ? LinkKind::kFinishFinish : r[2] == "SS" ? LinkKind::kStartStart
                  : r[2] == "SF" ? LinkKind::kStartFinish : LinkKind::kFinishStart;
    out->links.push_back({Number(r[0]), Number(r[1]), kind});
  }
}

}  // namespace

void AddChartPage(httplib::Server& server, const PageSettings& settings) {
  server.Get("/chart", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(HtmlPage("Project chart", "<h1>Project chart</h1>\n" + Form("", "", "")), kHtml);
  });
  // The settings are captured by value because the handler is kept by the server and runs after
  // AddChartPage has returned.
  server.Post("/chart", [settings](const httplib::Request& request, httplib::Response& outer,
                                   const httplib::ContentReader& reader) {
    // Capturing by reference is enough here, as ServeWithBody runs the page before it returns.
    ServeWithBody(request, &reader, settings, outer,
                  [&](long totalBytes, const asp::BodyReader& read, httplib::Response& response) {
    // Tested before the buffer is sized from the declared length: 65536 bytes are accepted, 65537
    // refused.
    if (static_cast<uint64_t>(totalBytes) > kMaxForm) {
      SetRefusal(response, 413);
      return;
    }
    std::string body(static_cast<size_t>(totalBytes), '\0');
    long got = 0;
    // One read may bring fewer bytes than asked for, so the loop goes on until the declared length
    // is reached, or the body ends (0) or breaks off (-1).
    while (got < totalBytes) {
      const long n = read(reinterpret_cast<BYTE*>(&body[static_cast<size_t>(got)]), totalBytes - got);
      if (n <= 0) break;
      got += n;
    }
    // Cuts off the zero bytes that were never filled, so they do not end up in the last field.
    body.resize(static_cast<size_t>(got));
    const asp::NamedTexts form = asp::ParseUrlEncoded(body);
    const std::string dsn = Value(form, "dsn"), uid = Value(form, "uid"), projectText = Value(form, "project");
    const long project = std::atol(projectText.c_str());
    std::string page = "<h1>Project chart</h1>\n";
    // Only digits may pass, as the number becomes part of the SQL text; "-5" and "" are turned
    // away. Nine digits, at most 999999999, fit a long even where it has 32 bits.
    if (projectText.empty() || projectText.find_first_not_of("0123456789") != std::string::npos || projectText.size() > 9) {
      page += "<p class=\"failed\">The project number must be a number.</p>\n";
    } else {
      Project p;
      try {
        CDatabase db;
        // The password is taken straight from the form into the connection string and given to
        // neither the title nor the form.
        db.OpenEx(BuildConnectionString(dsn, uid, Value(form, "pwd")), CDatabase::noOdbcDialog);
        if (!ReadExchange(db, project, &p)) ReadProduct(db, project, &p);
        db.Close();
        // For example "Project 12: Bridge (exchange database plans)", or without the colon and
        // name when none was found.
        const std::string title = "Project " + std::to_string(project) + (p.name.empty() ? "" : ": " + p.name) +
                                  " (" + p.kind + " database " + dsn + ")";
        // An unknown project number also ends here, since its queries succeed but return no rows.
        if (p.tasks.empty())
          page += "<p class=\"failed\">" + asp::HtmlEncode(title) + " holds no tasks.</p>\n";
        else
          page += "<p id=\"summary\">" + std::to_string(p.tasks.size()) + " tasks, " + std::to_string(p.links.size()) +
                  " links.</p>\n" + GanttSvg(title, p.tasks, p.links);
      } catch (const CDBException&) {
        // The driver's text can name servers and users: it stays out of the page and the log.
        page += "<p class=\"failed\">The data source " + asp::HtmlEncode(dsn) + " cannot be read with these credentials.</p>\n";
      }
    }
    // The entries are shown again after success and failure alike, so the user can correct one
    // field; the password must be typed anew.
    page += Form(dsn, uid, projectText);
    response.set_content(HtmlPage("Project chart", page), kHtml);
                  });
  });
}

}  // namespace zemra::host::pages
