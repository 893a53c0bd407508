// What the host reads after a component call that returned a failure result: the reason the
// component left in the thread's error information, its line for a person and the exit status.
#pragma once

#include <optional>
#include <string>

#include "frame/failure_kind.h"

namespace zemra::host {

// The exit statuses of the commands.
constexpr int kExitFailed = 1;          // any other failure
constexpr int kExitUsage = 2;           // unknown command or option, missing or malformed argument
constexpr int kExitNoSuchProject = 3;   // export, import: nothing copied, no such project in the source
constexpr int kExitCannotConnect = 4;   // a database or mail server not reached, or the login refused
constexpr int kExitWriteRefused = 5;    // the database refused a write
constexpr int kExitServerRefused = 6;   // the mail server refused the mail

struct ComponentFailure {
  std::string source;       // the component's ProgID
  std::string description;  // the step and the reason, as the component put it
  zemra::frame::FailureKind kind = zemra::frame::FailureKind::kNone;
};

// Takes the calling thread's error information (it is cleared); nothing when there is none.
std::optional<ComponentFailure> TakeComponentFailure();

// "result N: <meaning>: <reason>" for a failed job ("<label> N: ..."); the meaning is not repeated
// when the reason already starts with it, and the line ends with the meaning when there is no reason.
std::string FailureLine(const char* label, int code, const std::string& meaning,
                        const std::optional<ComponentFailure>& failure);

// The exit status for a failure of that kind (kExitFailed for kOther and kNone).
int ExitStatusFor(const std::optional<ComponentFailure>& failure);

}  // namespace zemra::host
