// zemra: the host program of the components. It registers, describes and calls them, creates the
// databases and DSNs they work on, runs the export, the import and a mail from the command line,
// and serves pages.
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "host/db_commands.h"
#include "host/export_command.h"
#include "host/host_commands.h"
#include "host/import_command.h"
#include "host/sendmail.h"
#include "host/serve_command.h"

namespace {

using zemra::host::RunCall;
using zemra::host::RunDsn;
using zemra::host::RunExport;
using zemra::host::RunImport;
using zemra::host::RunInfo;
using zemra::host::RunInitDb;
using zemra::host::RunRegister;
using zemra::host::RunSendMail;
using zemra::host::RunServe;
using zemra::host::RunUnregister;
using zemra::host::kCallUsage;
using zemra::host::kDsnUsage;
using zemra::host::kExportUsage;
using zemra::host::kImportUsage;
using zemra::host::kInfoUsage;
using zemra::host::kInitDbUsage;
using zemra::host::kRegisterUsage;
using zemra::host::kSendMailUsage;
using zemra::host::kServeUsage;
using zemra::host::kUnregisterUsage;

// The program's commands sit in one table that drives dispatch, the command list and the help
// texts. main takes the first word as the command name, settles version and help requests itself,
// looks up the rest with Find and passes the remaining words to the command's run function. What
// that function returns becomes the exit status of the process. Text that was asked for goes to
// standard output, while usage shown because of an error goes to standard error with status 2.
struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>&);  // the words after the name; returns the exit status
  const char* summary;                          // one line of the command list
  const char* usage;                            // the whole usage text: `zemra NAME --help` and `zemra help NAME`
};

// Adding a command takes one entry here, and the entries appear in the command list in this order.
// A summary may span lines, but it brings its own line break and indentation, because Usage adds
// only the leading "  zemra " and the final newline.
const Command kCommands[] = {
    {"register", RunRegister, "register [LIB...]                    register component libraries", kRegisterUsage},
    {"unregister", RunUnregister, "unregister [LIB...]                  remove their registration", kUnregisterUsage},
    {"info", RunInfo, "info [PROGID|LIB]                    identity, version and members of a component", kInfoUsage},
    {"call", RunCall,
     "call [--json] [--request FILE] [--var NAME=VALUE]... PROGID MEMBER [ARG...] [-- MEMBER [ARG...]]...\n"
     "                                       create one object and invoke its members by name",
     kCallUsage},
    {"init-db", RunInitDb, "init-db --kind product|exchange DSN [UID PWD]   create a schema through a DSN",
     kInitDbUsage},
    {"dsn", RunDsn,
     "dsn add NAME [--user|--system] --sqlite FILE | --postgresql \"host=... dbname=...\"\n"
     "                                       write a user or system DSN; dsn list: the DSNs found",
     kDsnUsage},
    {"export", RunExport,
     "export --source DSN [--source-user U --source-password P] --dest DSN [--dest-user U --dest-password P]"
     " --project N",
     kExportUsage},
    {"import", RunImport,
     "import --source DSN [--source-user U --source-password P] --dest DSN [--dest-user U --dest-password P]"
     " --project N",
     kImportUsage},
    {"sendmail", RunSendMail,
     "sendmail --gateway HOST --to ADDR [--to-name N] --from ADDR [--from-name N] [--subject S]\n"
     "         [--text T | --text-file F] [--signature S] [--copyright C] [--attach PATH]",
     kSendMailUsage},
    {"serve", RunServe, "serve [--listen 127.0.0.1:8080] [--upload-dir DIR] [--max-body BYTES]   serve pages",
     kServeUsage},
};

// The caller chooses the stream, so that a requested list can be piped while an error leaves
// standard output empty. help and version have no table entry, so their lines are written out by
// hand, and the exit statuses must be kept in step with what the commands return.
void Usage(std::ostream& out) {
  out << "usage: zemra COMMAND [ARGS]     (zemra help COMMAND, zemra COMMAND --help: its usage)\n";
  for (const Command& c : kCommands) out << "  zemra " << c.summary << "\n";
  out << "  zemra help [COMMAND]                 this list, or a command's usage\n"
         "  zemra version                        the program's version (also zemra --version)\n"
         "exit status: 0 done, 1 failed, 2 usage error, 3 export/import found no such project,\n"
         "  4 a database or mail server not reached or the login refused, 5 the database refused a write,\n"
         "  6 the mail server refused the mail\n";
}

int Version() {
  std::cout << "zemra " << ZEMRA_VERSION << "\n";
  return 0;
}

// Compares whole names, case included, so "Export" or "exp" finds nothing. The pointer refers into
// the static table and stays valid for the whole run; null means there is no such command.
const Command* Find(const std::string& name) {
  for (const Command& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

}  // namespace

int main(int argc, char** argv) {
  // This check must come first, because argv[1] and the range starting at argv + 2 exist only when
  // a word follows the program name.
  if (argc < 2) {
    Usage(std::cerr);
    return 2;
  }
  const std::string name = argv[1];
  // For "zemra export --project 1" this holds "--project" and "1"; with the command alone the
  // range is empty.
  std::vector<std::string> args(argv + 2, argv + argc);
  // The version and help words are settled before the table is searched, so an entry given one of
  // these names would never be reached.
  if (name == "--version" || name == "version") return Version();
  if (IsHelp(name) || name == "help") {
    // Only the word help takes a command name: "zemra help export" prints that command's usage,
    // while "zemra --help export" and "zemra help help" print the general list.
    if (name == "help" && !args.empty() && args[0] != "help") {
      const Command* c = Find(args[0]);
      if (c == nullptr) {
        std::cerr << "zemra: unknown command " << args[0] << "\n";
        Usage(std::cerr);
        return 2;
      }
      std::cout << c->usage;
      return 0;
    }
    Usage(std::cout);
    return 0;
  }
  const Command* c = Find(name);
  if (c == nullptr) {
    std::cerr << "zemra: unknown command " << name << "\n";
    Usage(std::cerr);
    return 2;
  }
  // Every command answers --help first thing; later words belong to the command (a member's
  // argument to `zemra call` may well be "--help").
  if (!args.empty() && IsHelp(args[0])) {
    // Answered from the table without calling run, so help needs no valid options, registry or
    // database.
    std::cout << c->usage;
    return 0;
  }
  return c->run(args);
}
