// The host's "sendmail" command: one mail from the command line through the mail sender.
#pragma once

#include <string>
#include <vector>

namespace zemra::host {

// Runs `zemra sendmail` with args, the words after "sendmail". Returns 0 when the server took
// the mail or for --help, 1 when it was not sent or not accepted (the failed step is told on
// stderr), 2 when the arguments are wrong or the text file cannot be read.
int RunSendMail(const std::vector<std::string>& args);
extern const char* const kSendMailUsage;  // for --help and usage errors

}  // namespace zemra::host
