// `zemra serve --pages DIR`: the folder's .asp files run as script pages, everything else in it is
// served as a static file with its content type; nothing outside the folder, and no page source.
#pragma once

#include <string>
#include <vector>

#include <httplib.h>

#include "host/command_options.h"
#include "host/pages/page_settings.h"

namespace zemra::host::pages {

// The script pages' settings, each with its default here.
struct ScriptPageOptions {
  std::string dir;                  // the site; empty: no script pages
  long scriptTimeoutSeconds = 90;   // Server.ScriptTimeout's default
  std::string language = "VBScript";  // of a page without a LANGUAGE directive
  bool detailedErrors = false;      // error pages show the message to clients on loopback
  double sessionMinutes = 20;       // Session.Timeout's default
  size_t maxSessions = 10000;       // live sessions at most; the least recently used goes first
};

// The options of the script pages, each taking a value: --pages DIR, --script-timeout SECONDS,
// --script-language NAME and --page-errors detailed|plain. `zemra serve` reads them with its own.
extern const std::vector<std::string> kScriptPageOptions;

// Fills `options` from what the command line gave (every value of a repeated option is checked, the
// last one counts). False with `error` for a bad value.
bool ReadScriptPageOptions(const CommandOptions& given, ScriptPageOptions* options, std::string* error);

// Adds /chart: a project of a product or exchange database as a Gantt chart (chart_page.cpp).
void AddChartPage(httplib::Server& server, const PageSettings& settings);

// Serves the site on every path but the built-in pages'. False with `error` when DIR is no folder.
bool AddScriptPages(httplib::Server& server, const ScriptPageOptions& options, const PageSettings& settings,
                    std::string* error);

}  // namespace zemra::host::pages
