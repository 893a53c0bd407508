// The sendmail command: argument parsing, then one SendMail call through the mail component, created
// by ProgID and called by name as a page does; MailStatus becomes the exit status.
#include "host/sendmail.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "host/automation_client.h"
#include "host/command_options.h"
#include "host/component_failure.h"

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
    "  a password goes only in ZEMRA_SMTP_PASSWORD or a file, never on the command line;\n"
    "  exit status: 0 sent, 1 failed, 2 usage error or an attachment that cannot be read,\n"
    "  4 the server not reached, its TLS or the login refused, 6 the server refused the mail\n";

// The call is qualified because this one-argument overload hides the three-argument function of
// the enclosing namespace from unqualified lookup.
int UsageError(const std::string& why) { return zemra::host::UsageError("sendmail", why, kUsage); }

// Why the file cannot be attached, or "" when it is a regular file that can be read. The component
// attaches what it can read and leaves a page to check; a person on the command line is told before
// any connection is made.
std::string AttachmentProblem(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  struct stat st;
  std::string problem;
  char byte;
  if (fstat(fd, &st) != 0)
    problem = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    problem = "not a regular file";
  else if (read(fd, &byte, 1) < 0)
    problem = std::strerror(errno);
  close(fd);
  return problem;
}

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

  if (!values["--attach"].empty()) {
    const std::string problem = AttachmentProblem(values["--attach"]);
    if (!problem.empty()) return UsageError("cannot attach " + values["--attach"] + ": " + problem);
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
  const auto failure = TakeComponentFailure();
  if (status.vt == VT_I4 && status.lVal == 1) return 0;
  std::fprintf(stderr, "zemra sendmail: mail not sent (MailStatus 0): %s\n",
               failure && !failure->description.empty() ? failure->description.c_str() : "no reason given");
  return ExitStatusFor(failure);
}

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be local to this source file.
const char* const kSendMailUsage = kUsage;

}  // namespace zemra::host
