// The queries and saving methods of one upload. Each finds the first item of the name and answers
// from it as the scan left it; the not-found answers are none, -1 or 0, never an error.
#include "upload/form_upload.h"
#include "upload/item_save.h"

namespace zemra::upload {

namespace {

constexpr const char* kDefaultCharSet = "Us_Ascci";

}  // namespace

int FormUpload::GetItemCount() const { return static_cast<int>(m_itemTable.size()); }

std::optional<std::string> FormUpload::GetFileName(const std::string& name) const {
  const UploadItem* item = FindFile(name);
  return item ? item->FileName : std::nullopt;
}

std::optional<std::string> FormUpload::GetContentType(const std::string& name) const {
  const UploadItem* item = FindFile(name);
  return item ? item->ContentType : std::nullopt;
}

std::optional<std::string> FormUpload::GetContentSubType(const std::string& name) const {
  const UploadItem* item = FindFile(name);
  return item ? item->ContentSubType : std::nullopt;
}

std::optional<std::string> FormUpload::GetEncType(const std::string& name) const {
  const UploadItem* item = FindFile(name);
  if (item == nullptr) return std::nullopt;
  return item->EncType;
}

std::optional<std::string> FormUpload::GetCharSet(const std::string& name) const {
  const UploadItem* item = FindItem(name);
  if (item == nullptr) return std::nullopt;
  return item->CharSet ? *item->CharSet : std::string(kDefaultCharSet);
}

std::optional<std::string> FormUpload::GetValue(const std::string& name) const {
  const UploadItem* item = FindPlain(name);
  if (item == nullptr || !item->Value) return std::nullopt;
  return item->Value->substr(0, item->Value->find('\0'));
}

const char* FormUpload::ValueText(const std::string& name) const {
  const UploadItem* item = FindPlain(name);
  return item == nullptr || !item->Value ? nullptr : item->Value->c_str();
}

std::optional<std::string> FormUpload::GetFileType(const std::string& name) const {
  const UploadItem* item = FindFile(name);
  if (item == nullptr || item->FileName->empty()) return std::nullopt;
  const std::string& fileName = *item->FileName;
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? fileName : fileName.substr(dot + 1);
}

std::optional<std::string> FormUpload::GetFilePath(const std::string&) const { return std::nullopt; }

long FormUpload::GetFileSize(const std::string& name) const {
  const UploadItem* item = FindFile(name);
  return item ? static_cast<long>(item->FileSize) : -1;
}

long FormUpload::SaveFileAs(const std::string& name, const std::string& path) const {
  const UploadItem* item = FindFile(name);
  return item ? WriteItemContent(m_body, *item, path, SaveMode::kOverwrite) : 0;
}

long FormUpload::SaveFileIn(const std::string& name, const std::string& folder) const {
  const UploadItem* item = FindFile(name);
  if (item == nullptr) return 0;
  const std::string target = TargetInFolder(folder, *item->FileName);
  return target.empty() ? 0 : WriteItemContent(m_body, *item, target, SaveMode::kOverwrite);
}

int FormUpload::CheckAndSaveFileAs(const std::string& name, const std::string& path) const {
  // The existence test comes before the lookup: an existing path gives 2 even without an item.
  if (TargetExists(path)) return 2;
  const UploadItem* item = FindFile(name);
  // Created only if the name is still free when the file is made: of two saves racing for one name,
  // exactly one writes and the other reports 2.
  return item ? static_cast<int>(WriteItemContent(m_body, *item, path, SaveMode::kCreateNew)) : 0;
}

int FormUpload::CheckAndSaveFileIn(const std::string& name, const std::string& folder) const {
  const UploadItem* item = FindFile(name);
  if (item == nullptr) return 0;
  const std::string target = TargetInFolder(folder, *item->FileName);
  if (target.empty()) return 0;
  if (TargetExists(target)) return 2;
  return static_cast<int>(WriteItemContent(m_body, *item, target, SaveMode::kCreateNew));
}

}  // namespace zemra::upload
