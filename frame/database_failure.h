// The error information of a database component's failure: the step (its result code's meaning)
// and the SQLSTATE and text of the database error that ended it, any password masked.
#pragma once

#include <initializer_list>
#include <string>

#include "frame/failure_kind.h"

namespace zemra::frame {

// Sets this thread's error information for a failed step of progId from the last database error
// raised on this thread since the call began (none: the step alone). A connection or login error
// (SQLSTATE class 08 or 28, or the driver manager's IM) is kCannotConnect whatever kind says.
void SetDatabaseFailureInfo(const char* progId, const std::string& step, FailureKind kind,
                            std::initializer_list<const std::string*> secrets);

// Forgets the database errors raised so far on this thread and clears its error information: a
// database component's call starts with it.
void BeginDatabaseCall();

}  // namespace zemra::frame
