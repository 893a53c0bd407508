// One part of a multipart/form-data body as the scan found it, and the ordered table of them.
// Texts are owned copies; positions are offsets into the body buffer, valid while that buffer lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zemra::upload {

struct UploadItem {
  std::string Name;                           // the form field's name; empty when the headers give none
  std::optional<std::string> FileName;        // last backslash piece of the sent file name; none = plain value
  std::optional<std::string> Value;           // a plain value's content bytes; none for a file
  size_t ContentStart = 0;                    // first content byte
  size_t ContentEnd = 0;                      // first byte of the next delimiter
  std::string EncType;                        // after the colon of Content-Transfer-Encoding, or empty
  size_t HeaderStart = 0;                     // first byte after the opening delimiter
  size_t HeaderEnd = 0;                       // first byte of the blank line that ends the headers
  std::optional<std::string> ContentType;     // first "/" piece after the colon of Content-Type
  std::optional<std::string> ContentSubType;  // second "/" piece of that text
  std::optional<std::string> CharSet;         // after the colon of a "Charset" piece, when not empty
  int64_t FileSize = -1;                      // bytes a save writes when the headers hold "filename"; else -1
};

// The parts of one body in body order; names need not be unique.
using ItemTable = std::vector<UploadItem>;

}  // namespace zemra::upload
