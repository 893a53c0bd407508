// The text of one mail as it goes out after DATA: the plain layout, or the multipart layout
// that carries the body and a file as a second part.
#pragma once

#include <string>

#include "mail/message_stamp.h"

namespace zemra::mail {

// Returns the whole message, every line ended by CR LF: the plain layout when attachment is
// empty, else the multipart layout with the file's bytes in base64 as a second part, under a
// boundary that no part holds, with the stamp's Date and Message-ID. Never fails: a file that
// cannot be read gives an empty second part.
std::string ComposeMessage(const std::string& subject, const std::string& fromName,
                           const std::string& fromAddress, const std::string& recipientAddress,
                           const std::string& mailText, const std::string& signature,
                           const std::string& copyWrite, const std::string& attachment,
                           const MessageStamp& stamp);

// Returns the file name part of the path by the platform's folder separators: what follows the
// last "/" (on Windows the last "/" or "\"), empty when it ends with one. No folder of the server
// reaches the message.
std::string AttachmentName(const std::string& attachment);

}  // namespace zemra::mail
