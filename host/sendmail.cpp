// The sendmail command: argument parsing, then one SendMail call; the outcome becomes the exit
// status and, on failure, one line on stderr naming the step.
#include "host/sendmail.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "mail/send_mail.h"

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

// Returns the reply without its line end and with control bytes shown as "?": it is the
// server's text, and it should not drive the operator's terminal.
std::string Printable(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return text;
}

}  // namespace

int RunSendMail(const std::vector<std::string>& args) {
  static const char* const kOptions[] = {"--gateway", "--to",        "--to-name",   "--from",
                                         "--from-name", "--subject", "--text",      "--text-file",
                                         "--signature", "--copyright", "--attach"};
  std::map<std::string, std::string> values;
  std::size_t i = (!args.empty() && args[0] == "sendmail") ? 1 : 0;
  for (; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--help" || word == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    bool known = false;
    for (const char* option : kOptions) known = known || word == option;
    if (!known) return UsageError("unknown argument '" + word + "'");
    if (i + 1 >= args.size()) return UsageError(word + " needs a value");
    values[word] = args[++i];
  }
  for (const char* required : {"--gateway", "--to", "--from"}) {
    if (!values.count(required)) return UsageError(std::string(required) + " is missing");
  }
  if (values.count("--text") && values.count("--text-file")) {
    return UsageError("--text and --text-file exclude each other");
  }

  MailRequest request;
  request.gateWay = values["--gateway"];
  request.recipientAddress = values["--to"];
  request.recipientName = values["--to-name"];
  request.fromAddress = values["--from"];
  request.fromName = values["--from-name"];
  request.subject = values["--subject"];
  request.mailText = values["--text"];
  request.signature = values["--signature"];
  request.copyWrite = values["--copyright"];
  request.attachment = values["--attach"];
  if (values.count("--text-file")) {
    std::ifstream in(values["--text-file"], std::ios::binary);
    if (!in) return UsageError("cannot read " + values["--text-file"]);
    request.mailText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  const MailOutcome outcome = SendMail(request);
  if (outcome.mailStatus == 1) return 0;
  std::string line = std::string("zemra sendmail: mail not sent, failed at: ") + MailStepName(outcome.failedStep);
  const std::string reply = Printable(outcome.lastReply);
  if (!reply.empty()) line += " (" + reply + ")";
  std::fprintf(stderr, "%s\n", line.c_str());
  return 1;
}
