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
#ifdef ZEMRA_HAVE_SERVE
#include "host/serve_command.h"
#endif

namespace {

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>&);
  const char* usage;
};

const Command kCommands[] = {
    {"register", RunRegister, "register LIB...                      register component libraries"},
    {"unregister", RunUnregister, "unregister LIB...                    remove their registration"},
    {"info", RunInfo, "info [PROGID|LIB]                    identity, version and members of a component"},
    {"call", RunCall,
     "call [--json] [--request FILE] [--var NAME=VALUE]... PROGID MEMBER [ARG...] [-- MEMBER [ARG...]]...\n"
     "                                       create one object and invoke its members by name"},
    {"init-db", RunInitDb, "init-db --kind product|exchange DSN [UID PWD]   create a schema through a DSN"},
    {"dsn", RunDsn, "dsn add NAME --sqlite FILE | --postgresql \"host=... dbname=...\"   write a user DSN"},
    {"export", RunExport,
     "export --source DSN [--source-user U --source-password P] --dest DSN [--dest-user U --dest-password P]"
     " --project N"},
    {"import", RunImport,
     "import --source DSN [--source-user U --source-password P] --dest DSN [--dest-user U --dest-password P]"
     " --project N"},
    {"sendmail", RunSendMail,
     "sendmail --gateway HOST --to ADDR [--to-name N] --from ADDR [--from-name N] [--subject S]\n"
     "         [--text T | --text-file F] [--signature S] [--copyright C] [--attach PATH]"},
#ifdef ZEMRA_HAVE_SERVE
    {"serve", RunServe, "serve [--listen 127.0.0.1:8080] [--upload-dir DIR] [--max-body BYTES]   serve pages"},
#endif
};

void Usage(std::ostream& out) {
  out << "usage: zemra COMMAND [ARGS]\n";
  for (const Command& c : kCommands) out << "  zemra " << c.usage << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    Usage(argc < 2 ? std::cerr : std::cout);
    return argc < 2 ? 2 : 0;
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  for (const Command& c : kCommands)
    if (argv[1] == std::string(c.name)) return c.run(args);
  std::cerr << "zemra: unknown command " << argv[1] << "\n";
  Usage(std::cerr);
  return 2;
}
