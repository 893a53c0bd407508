// libFuzzer target: the input's first line is a Content-Type (or, when it names no boundary, the boundary
// itself), the rest the body. Holds every filter of the byte search to the plain rule, scans the body,
// checks that every item stays inside it and that saved names stay inside their folder, and runs
// every query.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/mime/delimiter.h"
#include "upload/find_bytes.h"
#include "upload/form_upload.h"
#include "upload/item_save.h"

namespace {

using zemra::mime::BuildDelimiter;
using zemra::upload::BytePatternFinder;
using zemra::upload::FindBytesNoCase;
using zemra::upload::FormUpload;
using zemra::upload::TargetInFolder;
using zemra::upload::UploadItem;

void Check(bool condition) {
  if (!condition) std::abort();
}

void Query(const FormUpload& upload, const std::string& name) {
  const UploadItem* item = upload.FindItem(name);
  const auto fileName = upload.GetFileName(name);
  Check(fileName.has_value() == (item != nullptr && item->FileName.has_value()));
  upload.GetContentType(name);
  upload.GetContentSubType(name);
  upload.GetEncType(name);
  Check(upload.GetCharSet(name).has_value() == (item != nullptr));
  upload.GetValue(name);
  upload.GetFileType(name);
  Check(!upload.GetFilePath(name));
  const long size = upload.GetFileSize(name);
  Check(fileName ? size >= 0 : size == -1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* newline = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
  const size_t boundaryLength = newline ? static_cast<size_t>(newline - data) : 0;
  const std::string firstLine(reinterpret_cast<const char*>(data), boundaryLength);
  const std::string fromContentType = BuildDelimiter(firstLine);
  Check(fromContentType.empty() || (fromContentType.size() > 2 && fromContentType.rfind("--", 0) == 0));
  const std::string delimiter = fromContentType.empty() ? "--" + firstLine : fromContentType;
  const size_t bodyOffset = newline ? boundaryLength + 1 : 0;
  const size_t length = size - bodyOffset;

  // An exactly sized copy lets the address sanitizer catch any read past the body.
  std::unique_ptr<unsigned char[]> body(new unsigned char[length]);
  if (length > 0) std::memcpy(body.get(), data + bodyOffset, length);
  const unsigned char* start = body.get();
  // Every filter of the prepared search (AVX2 where the processor has it, SSE2, bytewise) gives the
  // plain rule's answer.
  const unsigned char* plain = FindBytesNoCase(start, length, delimiter);
  const BytePatternFinder finder(delimiter);
  Check(finder.Find(start, length) == plain);
  for (auto filter : {BytePatternFinder::Filter::kAvx2, BytePatternFinder::Filter::kSse2,
                      BytePatternFinder::Filter::kScalar})
    Check(finder.FindWith(filter, start, length) == plain);

  FormUpload upload;
  Check(upload.Parse(std::move(body), length, delimiter) == 0);
  for (const UploadItem& item : upload.Items()) {
    Check(item.HeaderStart <= item.HeaderEnd && item.HeaderEnd + 4 <= item.ContentEnd);
    Check(item.ContentStart <= item.ContentEnd && item.ContentEnd <= length);
    Check(item.FileName.has_value() != item.Value.has_value());
    if (item.FileName) {
      Check(item.FileSize == static_cast<int64_t>(item.ContentEnd - item.ContentStart) - 2 || item.FileSize == 0);
      const std::string target = TargetInFolder("/folder", *item.FileName);
      Check(target.empty() || (target.rfind("/folder/", 0) == 0 && target.find('/', 8) == std::string::npos &&
                               target != "/folder/." && target != "/folder/.."));
    }
    Query(upload, item.Name);
    Query(upload, " " + item.Name + "\t");
  }
  Query(upload, "a");
  upload.End();
  return 0;
}
