// The upload state of one page: spooling the request body (NoUpload, BodyBuffer, ItemTable), the
// items the scan found in it, and the queries and saving methods the page's script calls on them.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "upload/body_bytes.h"
#include "upload/body_source.h"
#include "upload/upload_item.h"

namespace zemra::upload {

class FormUpload {
 public:
  // Largest read asked of the request at once.
  static constexpr long kReadChunk = 100000;
  // A host that owns the spool file's lifetime sets this server variable to "request": the spool file
  // is then removed however Start ends. Without it a failed Start leaves the file for inspection.
  static constexpr const char* kSpoolScopeVariable = "ZEMRA_SPOOL_SCOPE";

  // The upload half of OnStartPage: spools the body, maps the spool file back and scans it. Returns 0,
  // or 1 when the request could not be spooled or memory ran out.
  int Start(BodySource& request);
  // Holds `body` as the body buffer and scans it, as Start does after the read-back. Returns 0, or 1
  // when memory ran out (the items made before stay).
  int Parse(std::unique_ptr<unsigned char[]> body, size_t length, const std::string& delimiter);
  // OnEndPage's release: drops the body buffer and every item.
  void End();

  // Returns the number of items (0 without an upload).
  int GetItemCount() const;
  // The text queries return nullopt for the "none" answer (a null text for the script).
  // Returns a file item's name without client folders.
  std::optional<std::string> GetFileName(const std::string& name) const;
  // Returns a file item's media type (" text" for text/plain), none when it gave no Content-Type.
  std::optional<std::string> GetContentType(const std::string& name) const;
  // Returns a file item's subtype ("plain"), none when missing.
  std::optional<std::string> GetContentSubType(const std::string& name) const;
  // Returns a file item's transfer encoding, "" when it named none.
  std::optional<std::string> GetEncType(const std::string& name) const;
  // Returns the charset, or "Us_Ascci" for an item that names none.
  std::optional<std::string> GetCharSet(const std::string& name) const;
  // Returns a plain value's text up to its first zero byte.
  std::optional<std::string> GetValue(const std::string& name) const;
  // As GetValue, without a copy: the stored value (zero-terminated; read it up to its first zero
  // byte), or null for the none answer. Valid until End.
  const char* ValueText(const std::string& name) const;
  // Returns the file name's extension, or the whole name when it has no ".".
  std::optional<std::string> GetFileType(const std::string& name) const;
  // Returns none for every argument.
  std::optional<std::string> GetFilePath(const std::string& name) const;
  // Returns the file's byte count, or -1 for no item or a plain value.
  long GetFileSize(const std::string& name) const;

  // Returns 1 when the file item was written to `path`, else 0.
  long SaveFileAs(const std::string& name, const std::string& path) const;
  // As SaveFileAs, into `folder` under the item's file name.
  long SaveFileIn(const std::string& name, const std::string& folder) const;
  // Returns 2 when `path` exists (whatever the item), else as SaveFileAs.
  int CheckAndSaveFileAs(const std::string& name, const std::string& path) const;
  // Returns 0 for no item or a plain value, 2 when the target exists, else as SaveFileIn.
  int CheckAndSaveFileIn(const std::string& name, const std::string& folder) const;

  // Returns the first item whose name equals `name` ignoring ASCII case and white space at the ends.
  const UploadItem* FindItem(const std::string& name) const;

  // Returns true while the object holds no upload.
  bool NoUpload() const { return m_noUpload; }
  // Returns the items in body order.
  const ItemTable& Items() const { return m_itemTable; }
  // Returns the body buffer (null before a body was read back) and its length.
  const unsigned char* BodyBuffer() const { return m_body.Data(); }
  size_t BodyLength() const { return m_body.Size(); }

 private:
  // Holds `body` as the body buffer and scans it; 0, or 1 when memory ran out.
  int Scan(BodyBytes body, const std::string& delimiter);
  // Returns the item only when it is a file (FileName present).
  const UploadItem* FindFile(const std::string& name) const;
  // Returns the item only when it is a plain value.
  const UploadItem* FindPlain(const std::string& name) const;

  bool m_noUpload = true;
  BodyBytes m_body;
  ItemTable m_itemTable;
};

}  // namespace zemra::upload
