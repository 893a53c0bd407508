// The multipart scan. A part's headers end at the first blank line before the next delimiter; a part
// without one, or with a header block longer than the bound, is passed over. File content starts right after that blank line, so a file that begins
// with empty lines keeps them; a plain value still passes over leading CR LF pairs.
#include "upload/multipart_scan.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "frame/settings.h"
#include "upload/find_bytes.h"
#include "upload/part_headers.h"

namespace zemra::upload {

namespace {

constexpr std::string_view kBlankLine = "\r\n\r\n";

// Returns the item for the part whose headers run from headerStart to headerEnd and whose content
// ends at contentEnd (the next delimiter).
UploadItem MakeItem(const unsigned char* body, size_t headerStart, size_t headerEnd, size_t contentEnd) {
  UploadItem item;
  item.HeaderStart = headerStart;
  item.HeaderEnd = headerEnd;
  item.ContentEnd = contentEnd;

  // The header block is text: a NUL in it ends it, as it would for any other text of the item.
  std::string_view headerText(reinterpret_cast<const char*>(body + headerStart), headerEnd - headerStart);
  headerText = headerText.substr(0, headerText.find('\0'));
  PartHeaders headers = ReadPartHeaders(headerText);

  item.FileName = LastBackslashPiece(headers.fileNameSent);
  SplitContentType(headers.contentType, &item.ContentType, &item.ContentSubType);
  item.Name = std::move(headers.name);
  item.EncType = std::move(headers.encoding);
  if (!headers.charSet.empty()) item.CharSet = std::move(headers.charSet);

  size_t contentStart = headerEnd + kBlankLine.size();
  if (!item.FileName) {
    contentStart = headerEnd;
    while (contentStart + 2 <= contentEnd && body[contentStart] == '\r' && body[contentStart + 1] == '\n') {
      contentStart += 2;
    }
  }
  item.ContentStart = contentStart;
  if (headers.holdsFileName) {
    const int64_t size = static_cast<int64_t>(contentEnd) - static_cast<int64_t>(contentStart) - 2;
    item.FileSize = size < 0 ? 0 : size;
  }
  if (!item.FileName) {
    item.Value = std::string(reinterpret_cast<const char*>(body + contentStart), contentEnd - contentStart);
  }
  return item;
}

}  // namespace

size_t MaxPartHeaderBytes() { return static_cast<size_t>(frame::ReadSetting(frame::kMaxPartHeaderSetting)); }

ScanResult ScanMultipart(const unsigned char* body, size_t length, const std::string& delimiter,
                         size_t maxHeaderBytes, ItemTable* items) {
  try {
    const BytePatternFinder finder(delimiter);
    const size_t delimiterLength = finder.Size();
    if (body == nullptr || delimiterLength == 0) return ScanResult::kComplete;
    const unsigned char* current = finder.Find(body, length);
    while (current != nullptr) {
      const size_t headerStart = static_cast<size_t>(current - body) + delimiterLength;
      const unsigned char* next = finder.Find(body + headerStart, length - headerStart);
      if (next == nullptr) break;
      const size_t contentEnd = static_cast<size_t>(next - body);

      // The blank line is looked for only where a header block of the allowed length can end.
      const size_t searched = std::min(contentEnd - headerStart, maxHeaderBytes + kBlankLine.size());
      const void* blank = memmem(body + headerStart, searched, kBlankLine.data(), kBlankLine.size());
      if (blank != nullptr) {
        const size_t headerEnd = static_cast<size_t>(static_cast<const unsigned char*>(blank) - body);
        items->push_back(MakeItem(body, headerStart, headerEnd, contentEnd));
      }
      // A closing delimiter is shorter than two delimiters, so nothing after it becomes a part.
      if (length - contentEnd < 2 * delimiterLength) break;
      current = next;
    }
    return ScanResult::kComplete;
  } catch (const std::bad_alloc&) {
    return ScanResult::kOutOfMemory;
  }
}

}  // namespace zemra::upload
