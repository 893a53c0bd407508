// IFileUpload methods and the library's entry points. Running out of memory inside a method gives
// its not-found answer with status 1; a result text that cannot be made is a null text.
#include "upload/file_upload.h"

#include <new>

#include "frame/class_factory.h"
#include "frame/text.h"
#include "upload/request_body_source.h"

namespace {

using TextQuery = std::optional<std::string> (FormUpload::*)(const std::string&) const;

HRESULT Query(const FormUpload& upload, TextQuery query, BSTR name, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  try {
    std::optional<std::string> v = (upload.*query)(ToNarrow(name));
    if (v) *out = ToWideResult(*v);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return S_FALSE;
  }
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
  if (Value == nullptr) return E_POINTER;
  *Value = nullptr;
  try {
    // Straight from the stored value: a large field is not copied once more on its way out.
    if (const char* text = m_upload.ValueText(ToNarrow(Name))) *Value = ToWideResult(text);
    return S_OK;
  } catch (const std::bad_alloc&) {
    return S_FALSE;
  }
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
  if (FileSize == nullptr) return E_POINTER;
  try {
    long size = m_upload.GetFileSize(ToNarrow(Name));
    *FileSize = size > 0x7FFFFFFFL ? 0x7FFFFFFF : static_cast<LONG>(size);  // the interface's size is 32-bit
    return S_OK;
  } catch (const std::bad_alloc&) {
    *FileSize = -1;
    return S_FALSE;
  }
}

STDMETHODIMP CFileUpload::SaveFileAs(BSTR Name, BSTR FilePath, LONG* SaveFileAs) {
  if (SaveFileAs == nullptr) return E_POINTER;
  try {
    *SaveFileAs = static_cast<LONG>(m_upload.SaveFileAs(ToNarrow(Name), ToNarrow(FilePath)));
    return S_OK;
  } catch (const std::bad_alloc&) {
    *SaveFileAs = 0;
    return S_FALSE;
  }
}

STDMETHODIMP CFileUpload::SaveFileIn(BSTR Name, BSTR FilePath, LONG* SaveFileIn) {
  if (SaveFileIn == nullptr) return E_POINTER;
  try {
    *SaveFileIn = static_cast<LONG>(m_upload.SaveFileIn(ToNarrow(Name), ToNarrow(FilePath)));
    return S_OK;
  } catch (const std::bad_alloc&) {
    *SaveFileIn = 0;
    return S_FALSE;
  }
}

STDMETHODIMP CFileUpload::CheckAndSaveFileAs(BSTR Name, BSTR FilePath, INT* CheckSaveFileAs) {
  if (CheckSaveFileAs == nullptr) return E_POINTER;
  try {
    *CheckSaveFileAs = m_upload.CheckAndSaveFileAs(ToNarrow(Name), ToNarrow(FilePath));
    return S_OK;
  } catch (const std::bad_alloc&) {
    *CheckSaveFileAs = 0;
    return S_FALSE;
  }
}

STDMETHODIMP CFileUpload::CheckAndSaveFileIn(BSTR Name, BSTR FilePath, INT* SaveFileIn) {
  if (SaveFileIn == nullptr) return E_POINTER;
  try {
    *SaveFileIn = m_upload.CheckAndSaveFileIn(ToNarrow(Name), ToNarrow(FilePath));
    return S_OK;
  } catch (const std::bad_alloc&) {
    *SaveFileIn = 0;
    return S_FALSE;
  }
}

ZEMRA_COMPONENT_ENTRY_POINTS(CFileUpload)
