// The four component interfaces, dual: their method tables follow IDispatch's seven entries in
// the order given here, and their member tables (interface_tables.cpp) give the names, DISPIDs,
// parameters and help texts through which pages call them by name.
#pragma once

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"

extern const IID IID_IExport;
extern const IID IID_IImport;
extern const IID IID_IFileUpload;
extern const IID IID_IMailComponent;

struct IExport : public IDispatch {
  // IUnknown fills slots 0 to 2 and IDispatch 3 to 6, so this is slot 7 and IsODBCValid slot 8. A
  // method put in between would shift the later ones under clients already built.
  STDMETHOD(ExportData)(BSTR SourceDSN, BSTR SourceUID, BSTR SourcePWD, BSTR DestinationDSN,
                        BSTR DestinationUID, BSTR DestinationPWD, LONG ProjectID, INT* Result) = 0;
  STDMETHOD(IsODBCValid)(BSTR DSN, BSTR UID, BSTR PWD, INT* Result) = 0;
};

struct IImport : public IDispatch {
  // MSPROJID is text here but a LONG in ImportToORLO, so the two need separate parameter tables.
  STDMETHOD(Import)(BSTR MSDSN, BSTR MSUID, BSTR MSPWD, BSTR WQDSN, BSTR WQUID, BSTR WQPWD, BSTR MSPROJID,
                    INT* RetVal) = 0;
  STDMETHOD(ImportToORLO)(BSTR MSDSN, BSTR MSUID, BSTR MSPWD, BSTR WQDSN, BSTR WQUID, BSTR WQPWD, LONG MSPROJID,
                          INT* RetVal) = 0;
  // Each get and put pair takes two slots but shares one DISPID in the member table.
  STDMETHOD(get_ZARareID)(LONG* pVal) = 0;
  STDMETHOD(put_ZARareID)(LONG newVal) = 0;
  STDMETHOD(get_DupResName)(BSTR* pVal) = 0;
  STDMETHOD(put_DupResName)(BSTR newVal) = 0;
  STDMETHOD(get_DupCalName)(BSTR* pVal) = 0;
  STDMETHOD(put_DupCalName)(BSTR newVal) = 0;
  STDMETHOD(get_NullCalName)(BSTR* pVal) = 0;
  STDMETHOD(put_NullCalName)(BSTR newVal) = 0;
  STDMETHOD(get_NullResName)(BSTR* pVal) = 0;
  STDMETHOD(put_NullResName)(BSTR newVal) = 0;
  STDMETHOD(IsODBCValid)(BSTR DSN, BSTR UID, BSTR PWD, INT* Result) = 0;
};

struct IFileUpload : public IDispatch {
  STDMETHOD(OnStartPage)(IUnknown* piUnk) = 0;
  STDMETHOD(OnEndPage)() = 0;
  STDMETHOD(GetFileName)(BSTR Name, BSTR* FileName) = 0;
  STDMETHOD(GetContentType)(BSTR Name, BSTR* ContentType) = 0;
  STDMETHOD(GetContentSubType)(BSTR Name, BSTR* ContentSubtype) = 0;
  STDMETHOD(GetEncType)(BSTR Name, BSTR* EncType) = 0;
  STDMETHOD(GetCharSet)(BSTR Name, BSTR* CharSet) = 0;
  STDMETHOD(GetValue)(BSTR Name, BSTR* Value) = 0;
  STDMETHOD(GetItemCount)(INT* ItemCount) = 0;
  // The result is a LONG (VT_I4), while the CheckAndSave methods return an INT (VT_INT).
  STDMETHOD(SaveFileAs)(BSTR Name, BSTR FilePath, LONG* SaveFileAs) = 0;
  STDMETHOD(SaveFileIn)(BSTR Name, BSTR FilePath, LONG* SaveFileIn) = 0;
  STDMETHOD(GetFileSize)(BSTR Name, LONG* FileSize) = 0;
  STDMETHOD(GetFilePath)(BSTR Name, BSTR* FilePath) = 0;
  STDMETHOD(GetFileType)(BSTR Name, BSTR* FileType) = 0;
  STDMETHOD(CheckAndSaveFileAs)(BSTR Name, BSTR FilePath, INT* CheckSaveFileAs) = 0;
  STDMETHOD(CheckAndSaveFileIn)(BSTR Name, BSTR FilePath, INT* SaveFileIn) = 0;
};

struct IMailComponent : public IDispatch {
  STDMETHOD(OnStartPage)(IUnknown* piUnk) = 0;
  STDMETHOD(OnEndPage)() = 0;
  STDMETHOD(SendMail)(BSTR GateWay, BSTR RecipientAddress, BSTR RecipientName, BSTR FromAddress, BSTR FromName,
                      BSTR Subject, BSTR MailText, BSTR Signature, BSTR CopyWrite, BSTR Attachment,
                      LONG* MailStatus) = 0;
};

namespace zemra::frame {

using zemra::com::InterfaceDesc;

// Member tables, the source of dispatch and type information.
extern const InterfaceDesc kIExportDesc;
extern const InterfaceDesc kIImportDesc;
extern const InterfaceDesc kIFileUploadDesc;
extern const InterfaceDesc kIMailComponentDesc;

// Kept apart from the numbered methods, which start at 1. Being above 0x10000, it is written in
// hex in the IDL.
constexpr DISPID kDispidOnStartPage = 0x60020000;
constexpr DISPID kDispidOnEndPage = 0x60020001;

}  // namespace zemra::frame
