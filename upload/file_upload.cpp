// IFileUpload methods and the library's entry points. Running out of memory inside a method gives
// its not-found answer with status 1; a result text that cannot be made is a null text.
#include "upload/file_upload.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "frame/class_factory.h"
#include "frame/error_info.h"
#include "frame/text.h"
#include "upload/request_body_source.h"

namespace zemra::upload {

using zemra::frame::ToNarrow;
using zemra::frame::ToWideResult;

namespace {

// Stores what `answer` gives in *out and returns S_OK; when memory runs out on the way, stores
// `fallback` (the method's not-found answer) and returns S_FALSE. E_POINTER for a null `out`.
template <class T, class Answer>
HRESULT Answered(T* out, T fallback, Answer answer) {
  if (out == nullptr) return E_POINTER;
  try {
    *out = answer();
    return S_OK;
  } catch (const std::bad_alloc&) {
    *out = fallback;
    return S_FALSE;
  }
}

using TextQuery = std::optional<std::string> (FormUpload::*)(const std::string&) const;

// A text query's answer as a new wide string, null for the none answer.
HRESULT Query(const FormUpload& upload, TextQuery query, BSTR name, BSTR* out) {
  return Answered<BSTR>(out, nullptr, [&]() -> BSTR {
    std::optional<std::string> v = (upload.*query)(ToNarrow(name));
    return v ? ToWideResult(*v) : nullptr;
  });
}

// Runs one save and, unless it saved (1), leaves its reason in the error information: no such file
// item, the target that exists (2), or the system's reason why the file could not be written.
template <class T, class Save>
HRESULT Saved(const FormUpload& upload, BSTR name, BSTR target, T* out, Save save) {
  zemra::frame::ClearFailureInfo();
  errno = 0;
  HRESULT hr = Answered<T>(out, 0, save);
  const int why = errno;
  if (out == nullptr || *out == 1) return hr;
  try {
    const std::string item = ToNarrow(name);
    const UploadItem* found = upload.FindItem(item);
    std::string detail;
    if (found == nullptr || !found->FileName)
      detail = "no file item of that name";
    else if (*out == 2)
      detail = "the file exists";
    else
      detail = why != 0 ? std::strerror(why) : "the file could not be written";
    zemra::frame::SetFailureInfo(CFileUpload::Identity().versionIndependentProgId,
                                 "saving " + item + " to " + ToNarrow(target), detail,
                                 zemra::frame::FailureKind::kOther);
  } catch (...) {
    zemra::frame::ClearFailureInfo();
  }
  return hr;
}

}  // namespace

STDMETHODIMP CFileUpload::OnStartPage(IUnknown* piUnk) {
  HRESULT hr = m_page.Start(piUnk);
  if (FAILED(hr)) return hr;
  try {
    RequestBodySource source(m_page.Request());
    return m_upload.Start(source) == 0 ? S_OK : S_FALSE;
  } catch (...) {
    return S_FALSE;
  }
}

STDMETHODIMP CFileUpload::OnEndPage() {
  m_upload.End();
  m_page.End();
  return S_OK;
}

STDMETHODIMP CFileUpload::GetFileName(BSTR Name, BSTR* FileName) {
  return Query(m_upload, &FormUpload::GetFileName, Name, FileName);
}
STDMETHODIMP CFileUpload::GetContentType(BSTR Name, BSTR* ContentType) {
  return Query(m_upload, &FormUpload::GetContentType, Name, ContentType);
}
STDMETHODIMP CFileUpload::GetContentSubType(BSTR Name, BSTR* ContentSubtype) {
  return Query(m_upload, &FormUpload::GetContentSubType, Name, ContentSubtype);
}
STDMETHODIMP CFileUpload::GetEncType(BSTR Name, BSTR* EncType) {
  return Query(m_upload, &FormUpload::GetEncType, Name, EncType);
}
STDMETHODIMP CFileUpload::GetCharSet(BSTR Name, BSTR* CharSet) {
  return Query(m_upload, &FormUpload::GetCharSet, Name, CharSet);
}
STDMETHODIMP CFileUpload::GetValue(BSTR Name, BSTR* Value) {
  return Answered<BSTR>(Value, nullptr, [&]() -> BSTR {
    // Straight from the stored value: a large field is not copied once more on its way out.
    const char* text = m_upload.ValueText(ToNarrow(Name));
    return text != nullptr ? ToWideResult(text) : nullptr;
  });
}
STDMETHODIMP CFileUpload::GetFilePath(BSTR Name, BSTR* FilePath) {
  return Query(m_upload, &FormUpload::GetFilePath, Name, FilePath);
}
STDMETHODIMP CFileUpload::GetFileType(BSTR Name, BSTR* FileType) {
  return Query(m_upload, &FormUpload::GetFileType, Name, FileType);
}

STDMETHODIMP CFileUpload::GetItemCount(INT* ItemCount) {
  if (ItemCount == nullptr) return E_POINTER;
  *ItemCount = m_upload.GetItemCount();
  return S_OK;
}

STDMETHODIMP CFileUpload::GetFileSize(BSTR Name, LONG* FileSize) {
  return Answered<LONG>(FileSize, -1, [&] {
    const long size = m_upload.GetFileSize(ToNarrow(Name));
    return size > 0x7FFFFFFFL ? 0x7FFFFFFF : static_cast<LONG>(size);  // the interface's size is 32-bit
  });
}

STDMETHODIMP CFileUpload::SaveFileAs(BSTR Name, BSTR FilePath, LONG* SaveFileAs) {
  return Saved<LONG>(m_upload, Name, FilePath, SaveFileAs,
                     [&] { return static_cast<LONG>(m_upload.SaveFileAs(ToNarrow(Name), ToNarrow(FilePath))); });
}

STDMETHODIMP CFileUpload::SaveFileIn(BSTR Name, BSTR FilePath, LONG* SaveFileIn) {
  return Saved<LONG>(m_upload, Name, FilePath, SaveFileIn,
                     [&] { return static_cast<LONG>(m_upload.SaveFileIn(ToNarrow(Name), ToNarrow(FilePath))); });
}

STDMETHODIMP CFileUpload::CheckAndSaveFileAs(BSTR Name, BSTR FilePath, INT* CheckSaveFileAs) {
  return Saved<INT>(m_upload, Name, FilePath, CheckSaveFileAs,
                    [&] { return m_upload.CheckAndSaveFileAs(ToNarrow(Name), ToNarrow(FilePath)); });
}

STDMETHODIMP CFileUpload::CheckAndSaveFileIn(BSTR Name, BSTR FilePath, INT* SaveFileIn) {
  return Saved<INT>(m_upload, Name, FilePath, SaveFileIn,
                    [&] { return m_upload.CheckAndSaveFileIn(ToNarrow(Name), ToNarrow(FilePath)); });
}

}  // namespace zemra::upload

// The library's exports stay global: the system looks them up by these names.
ZEMRA_COMPONENT_ENTRY_POINTS(zemra::upload::CFileUpload)
