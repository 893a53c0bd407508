// The text of one mail as it goes out after DATA: the plain layout, or the multipart layout
// that carries the body and a file as a second part.
#pragma once

#include <string>

#include "mail/message_stamp.h"

namespace zemra::mail {

// Returns the whole message, every line ended by CR LF: the plain layout when attachment is
// empty, else the multipart layout with the file as a second part (its text lines, or its bytes
// in base64 when it is no text), with the stamp's Date and Message-ID. Never fails: an unreadable
// file gives an empty second part.
std::string ComposeMessage(const std::string& subject, const std::string& fromName,
                           const std::string& fromAddress, const std::string& recipientAddress,
                           const std::string& mailText, const std::string& signature,
                           const std::string& copyWrite, const std::string& attachment,
                           const MessageStamp& stamp);

// Returns the file name part of the path: what follows its last "/" or "\", the whole text when
// it has neither, empty when it ends with one. No folder of the server reaches the message.
std::string AttachmentName(const std::string& attachment);

// Returns the content of the regular file at path as lines each ended by CR LF (a CR before
// an LF is dropped, a last line without LF counts), followed by one more CR LF; empty when the
// path names no readable regular file.
std::string AttachmentText(const std::string& path);

}  // namespace zemra::mail
