// Header fields whose text comes from the caller: the subject and the two address fields. Each
// keeps its lines within 78 characters where the text allows it and never past 998, and gives a
// reader back exactly the text that went in.
#pragma once

#include <string>
#include <string_view>

namespace zemra::mail {

// Returns the field name + ":" + text, folded at its blanks when longer than a line; as RFC 2047
// encoded words after "name: " when the text is not printable ASCII, holds "=?" (which a reader
// would decode) or cannot be folded into lines of 78. No line end after the last line.
std::string UnstructuredField(std::string_view name, std::string_view text);

// Returns the field name + ": " + the mailbox: `"Display" <address>` (the display name quoted,
// or as encoded words where it is not printable ASCII, holds "=?" or passes 998 characters), or
// `<address>` when the display name is empty. The address goes on a line of its own when it would
// not fit after the name.
std::string MailboxField(std::string_view name, std::string_view displayName, std::string_view address);

}  // namespace zemra::mail
