// The sendmail command: argument parsing, then one SendMail call through the mail component, created
// by ProgID and called by name as a page does; MailStatus becomes the exit status.
#include "host/sendmail.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "host/automation_client.h"
#include "host/command_options.h"

namespace {

const char kUsage[] =
    "usage: zemra sendmail --gateway HOST --to ADDR [--to-name N] --from ADDR [--from-name N]\n"
    "                      [--subject S] [--text T | --text-file F] [--signature S]\n"
    "                      [--copyright C] [--attach PATH]\n"
    "  the server's port comes from ZEMRA_SMTP_PORT (25), the time-out from ZEMRA_SMTP_TIMEOUT (60 s)\n";

int UsageError(const std::string& why) {
  std::fprintf(stderr, "zemra sendmail: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int RunSendMail(const std::vector<std::string>& args) {
  CommandOptions options;
  if (!ParseCommandOptions(args, "sendmail",
                           {"--gateway", "--to", "--to-name", "--from", "--from-name", "--subject", "--text",
                            "--text-file", "--signature", "--copyright", "--attach"},
                           {"--gateway", "--to", "--from"}, &options))
    return UsageError(options.error);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.Has("--text") && options.Has("--text-file")) return UsageError("--text and --text-file exclude each other");
  std::map<std::string, std::string>& values = options.values;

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
               "zemra sendmail: mail not sent (MailStatus 0): refused before sending (a line break in an address, "
               "the gateway, the subject, the sender name or the path), the gateway unreachable, or a reply "
               "other than the one expected\n");
  return 1;
}

const char* const kSendMailUsage = kUsage;
