// zemra serve: the page host. An HTTP server whose pages create page components by ProgID and hand
// them a scripting context over the live request, as the web server of the application does.
#pragma once

#include <string>
#include <vector>

namespace zemra::host {

// Runs `zemra serve [--listen HOST:PORT] [--upload-dir DIR] [--max-body BYTES]` until SIGINT or
// SIGTERM; returns 0 after a clean stop or for --help, 1 when the server cannot run, 2 for bad arguments.
int RunServe(const std::vector<std::string>& args);
extern const char* const kServeUsage;  // for --help

}  // namespace zemra::host
