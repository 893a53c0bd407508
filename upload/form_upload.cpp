// Spooling one request body: chunks of at most kReadChunk bytes go to a fresh spool file, the file is
// mapped back as the body buffer, scanned, and deleted (the mapping outlives the name). A failure
// leaves the file for inspection, unless the host scoped the spool file to the request.
#include "upload/form_upload.h"

#include <algorithm>
#include <new>
#include <vector>

#include "platform/mime/delimiter.h"
#include "upload/multipart_scan.h"
#include "upload/spool_file.h"

namespace zemra::upload {

namespace {

// Returns the text with ASCII letters in upper case; other bytes stay as they are.
std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  }
  return text;
}

// Copies the body into the spool file; false when a read fails or gives nothing, or a write fails.
bool CopyBody(BodySource& request, long total, SpoolFile* spool) {
  std::vector<unsigned char> chunk;
  chunk.reserve(static_cast<size_t>(std::min(total, FormUpload::kReadChunk)));
  long remaining = total;
  while (remaining > 0) {
    const long want = std::min(remaining, FormUpload::kReadChunk);
    chunk.clear();
    if (!request.Read(want, &chunk) || chunk.empty()) return false;
    const size_t got = std::min(chunk.size(), static_cast<size_t>(want));
    if (!spool->Write(chunk.data(), got)) return false;
    // Counting what arrived rather than what was asked keeps a short read from losing the body's end.
    remaining -= static_cast<long>(got);
  }
  return true;
}

}  // namespace

int FormUpload::Start(BodySource& request) {
  End();  // a second start on one object must not mix two bodies
  m_noUpload = true;
  try {
    const std::string contentType = request.ServerVariable("CONTENT_TYPE");
    const std::string method = request.ServerVariable("REQUEST_METHOD");
    if (UpperAscii(method) != "POST") return 0;
    const std::string delimiter = mime::BuildDelimiter(contentType);

    long total = 0;
    if (!request.TotalBytes(&total)) return 1;
    if (total <= 0) return 0;
    m_noUpload = false;

    SpoolFile spool;
    const bool requestScoped = request.ServerVariable(kSpoolScopeVariable) == "request";
    // Removes the spool file on every way out of this call once it is no longer needed.
    struct SpoolGuard {
      SpoolFile& spool;
      bool remove;
      ~SpoolGuard() {
        if (remove) spool.Remove();
      }
    } guard{spool, requestScoped};
    if (!spool.Create(SpoolDirectory())) return 1;
    if (!CopyBody(request, total, &spool)) return 1;
    BodyBytes body;
    if (!spool.Map(&body)) return 1;
    if (Scan(std::move(body), delimiter) != 0) return 1;
    guard.remove = true;
    return 0;
  } catch (const std::bad_alloc&) {
    return 1;
  }
}

int FormUpload::Parse(std::unique_ptr<unsigned char[]> body, size_t length, const std::string& delimiter) {
  return Scan(BodyBytes::FromMemory(std::move(body), length), delimiter);
}

int FormUpload::Scan(BodyBytes body, const std::string& delimiter) {
  m_body = std::move(body);
  m_noUpload = false;
  const ScanResult result = ScanMultipart(m_body.Data(), m_body.Size(), delimiter,
                                          MaxPartHeaderBytes(),
                                          &m_itemTable);
  // The scan has read every page; the saves read only the parts they write, or none at all.
  m_body.ReleasePages();
  return result == ScanResult::kComplete ? 0 : 1;
}

void FormUpload::End() {
  m_itemTable.clear();
  m_itemTable.shrink_to_fit();
  m_body.Reset();
}

const UploadItem* FormUpload::FindItem(const std::string& name) const {
  auto normalise = [](const std::string& text) {
    const char* kSpace = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return std::string();
    const size_t last = text.find_last_not_of(kSpace);
    return UpperAscii(text.substr(first, last - first + 1));
  };
  const std::string wanted = normalise(name);
  for (const UploadItem& item : m_itemTable) {
    if (normalise(item.Name) == wanted) return &item;
  }
  return nullptr;
}

const UploadItem* FormUpload::FindFile(const std::string& name) const {
  const UploadItem* item = FindItem(name);
  return item != nullptr && item->FileName ? item : nullptr;
}

const UploadItem* FormUpload::FindPlain(const std::string& name) const {
  const UploadItem* item = FindItem(name);
  return item != nullptr && !item->FileName ? item : nullptr;
}

}  // namespace zemra::upload
