// `zemra init-db`: opens the data source with the user and password given apart and creates the
// schema that the back end behind it needs, from the DDL built into the program.
#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "host/command_options.h"
#include "host/component_failure.h"
#include "host/data_sources.h"
#include "host/db_commands.h"
#include "platform/odbc/database.h"
#include "platform/settings/setting_reader.h"
#include "schema/schema.h"

namespace zemra::host {

using zemra::odbc::CDBException;
using zemra::odbc::CDatabase;
using zemra::schema::CreateSchema;
using zemra::schema::LoadSample;
using zemra::schema::SchemaKind;

// RunInitDb checks the whole command line first, then that the data source exists, and only then
// connects, so a usage error never touches a database. Schema and sample go through one CDatabase,
// and failures come back as exceptions that are turned into exit statuses by how far the work had
// got.
const char kInitDbUsage[] =
    "usage: zemra init-db --kind product|exchange [--sample] DSN [UID [PWD]]\n"
    "  creates the product or exchange schema through the data source; --sample also loads the\n"
    "  sample project (product only); a PWD not given comes from ZEMRA_DB_PWD\n";

namespace {

int Usage() {
  std::cerr << kInitDbUsage;
  return 2;
}

}  // namespace

int RunInitDb(const std::vector<std::string>& args) {
  CommandOptions options;
  OptionRules rules;
  rules.valued = {"--kind"};
  rules.flags = {"--sample"};
  rules.words = true;  // DSN [UID [PWD]]
  if (!ParseCommandOptions(args, "init-db", rules, &options)) return Usage();
  if (options.help) {
    std::cout << kInitDbUsage;
    return 0;
  }
  const std::string kindText = options.Get("--kind");
  const bool sample = options.Has("--sample");
  const std::vector<std::string>& positional = options.words;
  // The kind has no default and must match exactly, and one to three words must remain: DSN, then
  // user, then password.
  if ((kindText != "product" && kindText != "exchange") || positional.empty() ||
      positional.size() > 3)
    return Usage();
  SchemaKind kind = kindText == "product" ? SchemaKind::kProduct : SchemaKind::kExchange;
  if (sample && kind != SchemaKind::kProduct) {
    std::cerr << "init-db: --sample goes with --kind product\n";
    return 2;
  }
  const std::string& dsn = positional[0];
  std::string uid = positional.size() > 1 ? positional[1] : "";
  std::string pwd;
  // A third word wins even when it is empty: DSN UID "" logs in with an empty password and does
  // not consult ZEMRA_DB_PWD.
  if (positional.size() > 2) {
    pwd = positional[2];
  } else {
    pwd = zemra::settings::TextSetting("ZEMRA_DB_PWD", "");
  }

  // Checked ahead of the connection so that an absent data source gets its own message, yet the
  // same exit status as a failed login.
  if (std::string missing = MissingDataSource(dsn); !missing.empty()) {
    std::cerr << "init-db: " << missing << "\n";
    return kExitCannotConnect;
  }
  // Set only once OpenDataSource has returned, it lets the handler tell a refused connection from
  // a statement that failed later.
  bool opened = false;
  try {
    CDatabase db;
    db.OpenDataSource(dsn, uid, pwd, CDatabase::noOdbcDialog);
    opened = true;
    CreateSchema(db, kind);
    // Must follow CreateSchema, whose tables the sample rows go into.
    if (sample) LoadSample(db);
    db.Close();
  } catch (const CDBException& e) {
    std::cerr << "init-db: " << dsn << ": " << e.m_strSqlState << " " << e.m_strError << "\n";
    return opened ? kExitWriteRefused : kExitCannotConnect;
  } catch (const std::runtime_error& e) {
    std::cerr << "init-db: " << dsn << ": " << e.what() << "\n";
    return 1;
  }
  std::cout << "init-db: " << kindText << " schema created in " << dsn
            << (sample ? " with the sample project" : "") << "\n";
  return 0;
}

}  // namespace zemra::host
