// The FileUpload class (ProgID ZEMRA.FileUpload): the page hooks, whose start spools and scans the
// request body, and the item queries and saving methods over the upload core.
#pragma once

#include "frame/definitions/identity.h"
#include "frame/definitions/interfaces.h"
#include "frame/page_context.h"
#include "upload/form_upload.h"

namespace zemra::upload {

using zemra::com::InterfaceDesc;
using zemra::frame::ComponentIdentity;
using zemra::frame::PageContext;
using zemra::frame::kFileUploadIdentity;
using zemra::frame::kIFileUploadDesc;


class CFileUpload : public IFileUpload {
 public:
  using Interface = IFileUpload;
  static const InterfaceDesc& Desc() { return kIFileUploadDesc; }
  static const ComponentIdentity& Identity() { return kFileUploadIdentity; }

  // Takes the page objects, then spools and scans the body: S_OK, 1 when the upload half failed, or
  // the failing page call's code.
  STDMETHODIMP OnStartPage(IUnknown* piUnk) override;
  STDMETHODIMP OnEndPage() override;
  STDMETHODIMP GetFileName(BSTR Name, BSTR* FileName) override;
  STDMETHODIMP GetContentType(BSTR Name, BSTR* ContentType) override;
  STDMETHODIMP GetContentSubType(BSTR Name, BSTR* ContentSubtype) override;
  STDMETHODIMP GetEncType(BSTR Name, BSTR* EncType) override;
  STDMETHODIMP GetCharSet(BSTR Name, BSTR* CharSet) override;
  STDMETHODIMP GetValue(BSTR Name, BSTR* Value) override;
  STDMETHODIMP GetItemCount(INT* ItemCount) override;
  STDMETHODIMP SaveFileAs(BSTR Name, BSTR FilePath, LONG* SaveFileAs) override;
  STDMETHODIMP SaveFileIn(BSTR Name, BSTR FilePath, LONG* SaveFileIn) override;
  STDMETHODIMP GetFileSize(BSTR Name, LONG* FileSize) override;
  STDMETHODIMP GetFilePath(BSTR Name, BSTR* FilePath) override;
  STDMETHODIMP GetFileType(BSTR Name, BSTR* FileType) override;
  STDMETHODIMP CheckAndSaveFileAs(BSTR Name, BSTR FilePath, INT* CheckSaveFileAs) override;
  STDMETHODIMP CheckAndSaveFileIn(BSTR Name, BSTR FilePath, INT* SaveFileIn) override;

 private:
  PageContext m_page;
  FormUpload m_upload;
};

}  // namespace zemra::upload
