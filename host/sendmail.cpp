// The sendmail command: argument parsing, then one SendMail call through the mail component, created
// by ProgID and called by name as a page does; MailStatus becomes the exit status.
#include "host/sendmail.h"

#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "host/automation_client.h"
#include "host/command_options.h"

namespace zemra::host {

using zemra::com::CComVariant;

namespace {

const char kUsage[] =
    "usage: zemra sendmail --gateway HOST --to ADDR [--to-name N] --from ADDR [--from-name N]\n"
    "                      [--subject S] [--text T | --text-file F] [--signature S]\n"
    "                      [--copyright C] [--attach PATH]\n"
    "                      [--security none|starttls|tls] [--user U] [--password-file F] [--ca-file F]\n"
    "  the server's port comes from ZEMRA_SMTP_PORT (25), the time-out from ZEMRA_SMTP_TIMEOUT (60 s);\n"
    "  the four last options set ZEMRA_SMTP_SECURITY, ZEMRA_SMTP_USER, ZEMRA_SMTP_PASSWORD_FILE and\n"
    "  ZEMRA_SMTP_CA_FILE (--user also makes --gateway the login's one gateway, ZEMRA_SMTP_GATEWAY);\n"
    "  a password goes only in ZEMRA_SMTP_PASSWORD or a file, never on the command line\n";

int UsageError(const std::string& why) { return zemra::host::UsageError("sendmail", why, kUsage); }

}  // namespace

int RunSendMail(const std::vector<std::string>& args) {
  CommandOptions options;
  const OptionRules rules = {{"--gateway", "--to", "--to-name", "--from", "--from-name", "--subject", "--text",
                              "--text-file", "--signature", "--copyright", "--attach", "--security", "--user",
                              "--password-file", "--ca-file"},
                             {},
                             {"--gateway", "--to", "--from"}};
  if (!ParseCommandOptions(args, "sendmail", rules, &options)) return UsageError(options.error);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.Has("--text") && options.Has("--text-file")) return UsageError("--text and --text-file exclude each other");
  std::map<std::string, std::string> values;  // the last value of each option, "" for those not given
  for (const auto& [name, given] : options.values) values[name] = given.back();
  if (options.Has("--security") && values["--security"] != "none" && values["--security"] != "starttls" &&
      values["--security"] != "tls")
    return UsageError("--security takes none, starttls or tls");
  // The mail component reads its settings from the environment, as it does under a page's server.
  const std::pair<const char*, const char*> settings[] = {{"--security", "ZEMRA_SMTP_SECURITY"},
                                                          {"--user", "ZEMRA_SMTP_USER"},
                                                          {"--password-file", "ZEMRA_SMTP_PASSWORD_FILE"},
                                                          {"--ca-file", "ZEMRA_SMTP_CA_FILE"}};
  for (const auto& [option, variable] : settings) {
    if (options.Has(option)) setenv(variable, values[option].c_str(), 1);
  }
  // A password file named on the command line is meant to be used, whatever the environment holds.
  if (options.Has("--password-file")) unsetenv("ZEMRA_SMTP_PASSWORD");
  // The one who names both the login and the gateway on the command line sends the login there.
  if (options.Has("--user")) setenv("ZEMRA_SMTP_GATEWAY", values["--gateway"].c_str(), 1);

  std::string mailText = values["--text"];
  if (values.count("--text-file")) {
    std::ifstream in(values["--text-file"], std::ios::binary);
    if (!in) return UsageError("cannot read " + values["--text-file"]);
    mailText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  AutomationError error{S_OK, ""};
  auto mailer = DispatchObject::Create("ZEMRA.MailComponent", &error);
  if (!mailer) {
    std::fprintf(stderr, "zemra sendmail: %s (%s)\n", error.message.c_str(), HexHResult(error.hr).c_str());
    return 1;
  }
  // SendMail's parameters in declared order.
  const std::vector<CComVariant> arguments = {
      TextArgument(values["--gateway"]),   TextArgument(values["--to"]),   TextArgument(values["--to-name"]),
      TextArgument(values["--from"]),      TextArgument(values["--from-name"]), TextArgument(values["--subject"]),
      TextArgument(mailText),              TextArgument(values["--signature"]),
      TextArgument(values["--copyright"]), TextArgument(values["--attach"])};
  CComVariant status;
  if (FAILED(mailer->Call("SendMail", arguments, &status, &error))) {
    std::fprintf(stderr, "zemra sendmail: %s (%s)\n", error.message.c_str(), HexHResult(error.hr).c_str());
    return 1;
  }
  if (status.vt == VT_I4 && status.lVal == 1) return 0;
  std::fprintf(stderr,
               "zemra sendmail: mail not sent (MailStatus 0): refused before sending (an address holding a blank, "
               "an angle bracket or a control character, a line break in the gateway, the subject, the sender "
               "name or the path, or a login without TLS), the gateway unreachable, TLS or the login refused, "
               "or a reply other than the one expected\n");
  return 1;
}

const char* const kSendMailUsage = kUsage;

}  // namespace zemra::host
