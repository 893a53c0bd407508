// The reason behind a component's failure code: the error information a component leaves on its
// thread whenever a call ends in a failure result (or in success that did nothing: kNothingFound) (source: the ProgID; description: the step and
// the peer's own words; help context: the FailureKind). The result codes stay the answer; this is
// what a person reads next to them. Every call clears it first, so a success leaves none behind.
#pragma once

#include <initializer_list>
#include <string>

#include "frame/failure_kind.h"

namespace zemra::frame {

// The text with every occurrence of each non-empty secret (each run of them) replaced by "****".
std::string MaskSecrets(std::string text, std::initializer_list<const std::string*> secrets);

// Sets this thread's error information to source progId and the description "step: detail" (just
// step when detail is empty), the secrets masked in both. Never throws; when memory runs out the
// thread is left without error information.
void SetFailureInfo(const char* progId, const std::string& step, const std::string& detail, FailureKind kind,
                    std::initializer_list<const std::string*> secrets = {});

// Leaves this thread without error information.
void ClearFailureInfo();

}  // namespace zemra::frame
