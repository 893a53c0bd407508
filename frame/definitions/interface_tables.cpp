// Member tables of the four interfaces: every member with its DISPID, parameters as declared
// (direction and automation type), help text, and the thunk that calls its method-table entry.
#include "frame/definitions/identity.h"
#include "frame/definitions/interfaces.h"

namespace zemra::frame {

using zemra::com::GuidFromString;
using zemra::com::InterfaceDesc;
using zemra::com::MemberDesc;
using zemra::com::ParamDesc;

namespace {

// Describes four COM interfaces as constant tables and supplies the functions that carry a call
// made with VARIANTs to the C++ methods. A member row ties a DISPID and an invoke kind to a
// parameter list and a thunk; the thunk unpacks the arguments, calls the method and packs its
// result. The descriptors at the end join each member table to its IID. A parameter list, the
// count in its row and the thunk's unpacking have to change together, because the thunks read the
// VARIANT union without looking at its type tag.
constexpr USHORT kIn = PARAMFLAG_FIN;
constexpr USHORT kNone = PARAMFLAG_NONE;  // declared without a direction: automation takes it as input
// Marks the last parameter as the one a script sees as the value of the call. It counts in the
// row's parameter number, but the thunks pass their own local for it and take nothing from the
// argument array.
constexpr USHORT kRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

// The setters overwrite r without clearing it, so r must not hold a text or object that still
// needs freeing. VT_INT and VT_I4 are different tags, and each result uses the one its parameter
// list declares.
void SetInt(VARIANT* r, INT v) {
  r->vt = VT_INT;
  r->intVal = v;
}
void SetLong(VARIANT* r, LONG v) {
  r->vt = VT_I4;
  r->lVal = v;
}
// Stores the pointer itself, not a copy: the text now belongs to the VARIANT, and whoever clears
// that VARIANT frees it. A null BSTR is valid here and counts as an empty text.
void SetText(VARIANT* r, BSTR v) {
  r->vt = VT_BSTR;
  r->bstrVal = v;
}

// ---- IExport
const ParamDesc kExportDataParams[] = {
    {OLESTR("SourceDSN"), VT_BSTR, kIn},      {OLESTR("SourceUID"), VT_BSTR, kIn},      {OLESTR("SourcePWD"), VT_BSTR, kIn},
    {OLESTR("DestinationDSN"), VT_BSTR, kIn}, {OLESTR("DestinationUID"), VT_BSTR, kIn}, {OLESTR("DestinationPWD"), VT_BSTR, kIn},
    {OLESTR("ProjectID"), VT_I4, kIn},        {OLESTR("Result"), VT_INT, kRet}};
// Used by both the export and the import table, so a change here alters the declared signature of
// IsODBCValid in both interfaces.
const ParamDesc kIsOdbcValidParams[] = {
    {OLESTR("DSN"), VT_BSTR, kIn}, {OLESTR("UID"), VT_BSTR, kIn}, {OLESTR("PWD"), VT_BSTR, kIn}, {OLESTR("Result"), VT_INT, kRet}};

// p has to be an IExport pointer that was turned into void*, since static_cast cannot adjust a
// pointer to some other base. The arguments stand in declared order, a[0] being SourceDSN and a[6]
// ProjectID; IDispatch delivers them last first, so they must be reversed and converted to the
// declared types before they get here.
HRESULT CallExportData(void* p, VARIANT* a, VARIANT* r) {
  INT result = 0;
  HRESULT hr = static_cast<IExport*>(p)->ExportData(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, a[3].bstrVal,
                                                    a[4].bstrVal, a[5].bstrVal, a[6].lVal, &result);
  // The result is stored even when hr is a failure; it is then 0 unless the method wrote something
  // else.
  SetInt(r, result);
  return hr;
}
HRESULT CallExportIsOdbcValid(void* p, VARIANT* a, VARIANT* r) {
  INT result = 0;
  HRESULT hr = static_cast<IExport*>(p)->IsODBCValid(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, &result);
  SetInt(r, result);
  return hr;
}

// The number after the parameter list is typed by hand and includes the return value: ExportData
// has seven inputs and one result, hence 8.
const MemberDesc kExportMembers[] = {
    {1, OLESTR("ExportData"), INVOKE_FUNC, kExportDataParams, 8, OLESTR("method ExportData"), CallExportData},
    {2, OLESTR("IsODBCValid"), INVOKE_FUNC, kIsOdbcValidParams, 4, OLESTR("method IsODBCValid"), CallExportIsOdbcValid},
};

// ---- IImport
const ParamDesc kImportParams[] = {
    {OLESTR("MSDSN"), VT_BSTR, kIn}, {OLESTR("MSUID"), VT_BSTR, kIn}, {OLESTR("MSPWD"), VT_BSTR, kIn},    {OLESTR("WQDSN"), VT_BSTR, kIn},
    {OLESTR("WQUID"), VT_BSTR, kIn}, {OLESTR("WQPWD"), VT_BSTR, kIn}, {OLESTR("MSPROJID"), VT_BSTR, kIn}, {OLESTR("RetVal"), VT_INT, kRet}};
// Differs from the list above in one place: MSPROJID is a number here and a text there. That is
// why Import and ImportToORLO cannot share a list.
const ParamDesc kImportToOrloParams[] = {
    {OLESTR("MSDSN"), VT_BSTR, kIn}, {OLESTR("MSUID"), VT_BSTR, kIn}, {OLESTR("MSPWD"), VT_BSTR, kIn},  {OLESTR("WQDSN"), VT_BSTR, kIn},
    {OLESTR("WQUID"), VT_BSTR, kIn}, {OLESTR("WQPWD"), VT_BSTR, kIn}, {OLESTR("MSPROJID"), VT_I4, kIn}, {OLESTR("RetVal"), VT_INT, kRet}};
const ParamDesc kGetLongParams[] = {{OLESTR("pVal"), VT_I4, kRet}};
// The new value of a property has no parameter name, so the name is null; code that walks these
// lists has to allow for that.
const ParamDesc kPutLongParams[] = {{nullptr, VT_I4, kIn}};
const ParamDesc kGetTextParams[] = {{OLESTR("pVal"), VT_BSTR, kRet}};
const ParamDesc kPutTextParams[] = {{nullptr, VT_BSTR, kIn}};

IImport* AsImport(void* p) { return static_cast<IImport*>(p); }

// Reads a[6] as a text, in line with VT_BSTR for MSPROJID in kImportParams.
HRESULT CallImport(void* p, VARIANT* a, VARIANT* r) {
  INT result = 0;
  HRESULT hr = AsImport(p)->Import(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, a[3].bstrVal, a[4].bstrVal,
                                   a[5].bstrVal, a[6].bstrVal, &result);
  SetInt(r, result);
  return hr;
}
HRESULT CallImportToOrlo(void* p, VARIANT* a, VARIANT* r) {
  INT result = 0;
  // Here a[6] is read through lVal, because this list declares MSPROJID as VT_I4; reading bstrVal
  // would take the number for a pointer.
  HRESULT hr = AsImport(p)->ImportToORLO(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, a[3].bstrVal, a[4].bstrVal,
                                         a[5].bstrVal, a[6].lVal, &result);
  SetInt(r, result);
  return hr;
}
HRESULT CallGetZaRareId(void* p, VARIANT*, VARIANT* r) {
  LONG v = 0;
  HRESULT hr = AsImport(p)->get_ZARareID(&v);
  SetLong(r, v);
  return hr;
}
// A property put yields only the HRESULT, so the result VARIANT is left untouched; a[0] is the new
// value.
HRESULT CallPutZaRareId(void* p, VARIANT* a, VARIANT*) { return AsImport(p)->put_ZARareID(a[0].lVal); }

// Makes a getter and a setter thunk for one text property; DupResName, for example, yields
// CallGetDupResName and CallPutDupResName, the names the member table uses. The getter passes the
// returned BSTR on to r, while the setter only lends a[0], which stays the caller's under the COM
// rules for input texts.
#define ZEMRA_TEXT_PROPERTY_THUNKS(Prop)                                                    \
  HRESULT CallGet##Prop(void* p, VARIANT*, VARIANT* r) {                                    \
    BSTR v = nullptr;                                                                       \
    HRESULT hr = AsImport(p)->get_##Prop(&v);                                               \
    SetText(r, v);                                                                          \
    return hr;                                                                              \
  }                                                                                         \
  HRESULT CallPut##Prop(void* p, VARIANT* a, VARIANT*) { return AsImport(p)->put_##Prop(a[0].bstrVal); }
ZEMRA_TEXT_PROPERTY_THUNKS(DupResName)
ZEMRA_TEXT_PROPERTY_THUNKS(DupCalName)
ZEMRA_TEXT_PROPERTY_THUNKS(NullCalName)
ZEMRA_TEXT_PROPERTY_THUNKS(NullResName)
#undef ZEMRA_TEXT_PROPERTY_THUNKS

HRESULT CallImportIsOdbcValid(void* p, VARIANT* a, VARIANT* r) {
  INT result = 0;
  HRESULT hr = AsImport(p)->IsODBCValid(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, &result);
  SetInt(r, result);
  return hr;
}

// Getter and setter of a property share one DISPID and differ in the invoke kind, so a lookup
// needs both: 3 with INVOKE_PROPERTYGET reads ZARareID, 3 with INVOKE_PROPERTYPUT writes it. The
// thirteen rows therefore cover eight DISPIDs.
const MemberDesc kImportMembers[] = {
    {1, OLESTR("Import"), INVOKE_FUNC, kImportParams, 8, OLESTR("method Import"), CallImport},
    {2, OLESTR("ImportToORLO"), INVOKE_FUNC, kImportToOrloParams, 8, OLESTR("method ImportToORLO"), CallImportToOrlo},
    {3, OLESTR("ZARareID"), INVOKE_PROPERTYGET, kGetLongParams, 1, OLESTR("property ZARareID"), CallGetZaRareId},
    {3, OLESTR("ZARareID"), INVOKE_PROPERTYPUT, kPutLongParams, 1, OLESTR("property ZARareID"), CallPutZaRareId},
    {4, OLESTR("DupResName"), INVOKE_PROPERTYGET, kGetTextParams, 1, OLESTR("property DupResName"), CallGetDupResName},
    {4, OLESTR("DupResName"), INVOKE_PROPERTYPUT, kPutTextParams, 1, OLESTR("property DupResName"), CallPutDupResName},
    {5, OLESTR("DupCalName"), INVOKE_PROPERTYGET, kGetTextParams, 1, OLESTR("property DupCalName"), CallGetDupCalName},
    {5, OLESTR("DupCalName"), INVOKE_PROPERTYPUT, kPutTextParams, 1, OLESTR("property DupCalName"), CallPutDupCalName},
    {6, OLESTR("NullCalName"), INVOKE_PROPERTYGET, kGetTextParams, 1, OLESTR("property NullCalName"), CallGetNullCalName},
    {6, OLESTR("NullCalName"), INVOKE_PROPERTYPUT, kPutTextParams, 1, OLESTR("property NullCalName"), CallPutNullCalName},
    {7, OLESTR("NullResName"), INVOKE_PROPERTYGET, kGetTextParams, 1, OLESTR("property NullResName"), CallGetNullResName},
    {7, OLESTR("NullResName"), INVOKE_PROPERTYPUT, kPutTextParams, 1, OLESTR("property NullResName"), CallPutNullResName},
    {8, OLESTR("IsODBCValid"), INVOKE_FUNC, kIsOdbcValidParams, 4, OLESTR("method IsODBCValid"), CallImportIsOdbcValid},
};

// ---- page hooks, shared by the two page components
const ParamDesc kOnStartPageParams[] = {{OLESTR("piUnk"), VT_UNKNOWN, kIn}};

template <class I>
HRESULT CallOnStartPage(void* p, VARIANT* a, VARIANT*) {
  return static_cast<I*>(p)->OnStartPage(a[0].punkVal);
}
template <class I>
HRESULT CallOnEndPage(void* p, VARIANT*, VARIANT*) {
  return static_cast<I*>(p)->OnEndPage();
}

// ---- IFileUpload
IFileUpload* AsUpload(void* p) { return static_cast<IFileUpload*>(p); }

// Makes the parameter list and the thunk for a method that takes a name and returns a text.
// GetFileName, for instance, yields kGetFileNameParams and CallGetFileName. ResultName is an
// argument of its own because it is the declared name of the return value, not that of the method.
#define ZEMRA_NAME_TO_TEXT(Method, ResultName)                                             \
  const ParamDesc k##Method##Params[] = {{OLESTR("Name"), VT_BSTR, kIn}, {ResultName, VT_BSTR, kRet}}; \
  HRESULT Call##Method(void* p, VARIANT* a, VARIANT* r) {                                   \
    BSTR v = nullptr;                                                                       \
    HRESULT hr = AsUpload(p)->Method(a[0].bstrVal, &v);                                     \
    SetText(r, v);                                                                          \
    return hr;                                                                              \
  }
ZEMRA_NAME_TO_TEXT(GetFileName, OLESTR("FileName"))
ZEMRA_NAME_TO_TEXT(GetContentType, OLESTR("ContentType"))
ZEMRA_NAME_TO_TEXT(GetContentSubType, OLESTR("ContentSubtype"))
ZEMRA_NAME_TO_TEXT(GetEncType, OLESTR("EncType"))
ZEMRA_NAME_TO_TEXT(GetCharSet, OLESTR("CharSet"))
ZEMRA_NAME_TO_TEXT(GetValue, OLESTR("Value"))
ZEMRA_NAME_TO_TEXT(GetFilePath, OLESTR("FilePath"))
ZEMRA_NAME_TO_TEXT(GetFileType, OLESTR("FileType"))
#undef ZEMRA_NAME_TO_TEXT

const ParamDesc kGetItemCountParams[] = {{OLESTR("ItemCount"), VT_INT, kRet}};
HRESULT CallGetItemCount(void* p, VARIANT*, VARIANT* r) {
  INT v = 0;
  HRESULT hr = AsUpload(p)->GetItemCount(&v);
  SetInt(r, v);
  return hr;
}
const ParamDesc kGetFileSizeParams[] = {{OLESTR("Name"), VT_BSTR, kIn}, {OLESTR("FileSize"), VT_I4, kRet}};
HRESULT CallGetFileSize(void* p, VARIANT* a, VARIANT* r) {
  // A file size is declared VT_I4, so it goes through LONG and SetLong, while the item count above
  // is VT_INT and goes through SetInt.
  LONG v = 0;
  HRESULT hr = AsUpload(p)->GetFileSize(a[0].bstrVal, &v);
  SetLong(r, v);
  return hr;
}

// ResultVt, ResultType and Setter must all stand for the same type, either VT_I4, LONG and SetLong
// or VT_INT, INT and SetInt; otherwise the tag in the result would not match the declared one.
#define ZEMRA_SAVE_METHOD(Method, ResultName, ResultVt, ResultType, Setter)                          \
  const ParamDesc k##Method##Params[] = {                                                           \
      {OLESTR("Name"), VT_BSTR, kIn}, {OLESTR("FilePath"), VT_BSTR, kNone}, {ResultName, ResultVt, kRet}};        \
  HRESULT Call##Method(void* p, VARIANT* a, VARIANT* r) {                                           \
    ResultType v = 0;                                                                               \
    HRESULT hr = AsUpload(p)->Method(a[0].bstrVal, a[1].bstrVal, &v);                               \
    Setter(r, v);                                                                                   \
    return hr;                                                                                      \
  }
ZEMRA_SAVE_METHOD(SaveFileAs, OLESTR("SaveFileAs"), VT_I4, LONG, SetLong)
ZEMRA_SAVE_METHOD(SaveFileIn, OLESTR("SaveFileIn"), VT_I4, LONG, SetLong)
ZEMRA_SAVE_METHOD(CheckAndSaveFileAs, OLESTR("CheckSaveFileAs"), VT_INT, INT, SetInt)
ZEMRA_SAVE_METHOD(CheckAndSaveFileIn, OLESTR("SaveFileIn"), VT_INT, INT, SetInt)
#undef ZEMRA_SAVE_METHOD

const MemberDesc kFileUploadMembers[] = {
    {kDispidOnStartPage, OLESTR("OnStartPage"), INVOKE_FUNC, kOnStartPageParams, 1, nullptr, CallOnStartPage<IFileUpload>},
    {kDispidOnEndPage, OLESTR("OnEndPage"), INVOKE_FUNC, nullptr, 0, nullptr, CallOnEndPage<IFileUpload>},
    {1, OLESTR("GetFileName"), INVOKE_FUNC, kGetFileNameParams, 2, OLESTR("method GetFileName"), CallGetFileName},
    {2, OLESTR("GetContentType"), INVOKE_FUNC, kGetContentTypeParams, 2, OLESTR("method GetContentType"), CallGetContentType},
    {3, OLESTR("GetContentSubType"), INVOKE_FUNC, kGetContentSubTypeParams, 2, OLESTR("method GetContentSubType"),
     CallGetContentSubType},
    {4, OLESTR("GetEncType"), INVOKE_FUNC, kGetEncTypeParams, 2, OLESTR("method GetEncType"), CallGetEncType},
    {5, OLESTR("GetCharSet"), INVOKE_FUNC, kGetCharSetParams, 2, OLESTR("method GetCharSet"), CallGetCharSet},
    {6, OLESTR("GetValue"), INVOKE_FUNC, kGetValueParams, 2, OLESTR("method GetValue"), CallGetValue},
    {7, OLESTR("GetItemCount"), INVOKE_FUNC, kGetItemCountParams, 1, OLESTR("method GetItemCount"), CallGetItemCount},
    {8, OLESTR("SaveFileAs"), INVOKE_FUNC, kSaveFileAsParams, 3, OLESTR("method SaveFileAs"), CallSaveFileAs},
    {9, OLESTR("SaveFileIn"), INVOKE_FUNC, kSaveFileInParams, 3, OLESTR("method SaveFileIn"), CallSaveFileIn},
    {10, OLESTR("GetFileSize"), INVOKE_FUNC, kGetFileSizeParams, 2, OLESTR("method GetFileSize"), CallGetFileSize},
    {11, OLESTR("GetFilePath"), INVOKE_FUNC, kGetFilePathParams, 2, OLESTR("method GetFilePath"), CallGetFilePath},
    {12, OLESTR("GetFileType"), INVOKE_FUNC, kGetFileTypeParams, 2, OLESTR("method GetFileType"), CallGetFileType},
    {13, OLESTR("CheckAndSaveFileAs"), INVOKE_FUNC, kCheckAndSaveFileAsParams, 3, OLESTR("method CheckAndSaveFileAs"),
     CallCheckAndSaveFileAs},
    {14, OLESTR("CheckAndSaveFileIn"), INVOKE_FUNC, kCheckAndSaveFileInParams, 3, OLESTR("method CheckAndSaveFileIn"),
     CallCheckAndSaveFileIn},
};

// ---- IMailComponent
const ParamDesc kSendMailParams[] = {
    {OLESTR("GateWay"), VT_BSTR, kIn},         {OLESTR("RecipientAddress"), VT_BSTR, kNone}, {OLESTR("RecipientName"), VT_BSTR, kNone},
    {OLESTR("FromAddress"), VT_BSTR, kNone},   {OLESTR("FromName"), VT_BSTR, kNone},         {OLESTR("Subject"), VT_BSTR, kNone},
    {OLESTR("MailText"), VT_BSTR, kNone},      {OLESTR("Signature"), VT_BSTR, kNone},        {OLESTR("CopyWrite"), VT_BSTR, kNone},
    {OLESTR("Attachment"), VT_BSTR, kNone},    {OLESTR("MailStatus"), VT_I4, kRet}};
// The ten texts are a[0] to a[9]; the eleventh parameter in the list is the status, which comes
// back through r.
HRESULT CallSendMail(void* p, VARIANT* a, VARIANT* r) {
  LONG status = 0;
  HRESULT hr = static_cast<IMailComponent*>(p)->SendMail(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, a[3].bstrVal,
                                                         a[4].bstrVal, a[5].bstrVal, a[6].bstrVal, a[7].bstrVal,
                                                         a[8].bstrVal, a[9].bstrVal, &status);
  SetLong(r, status);
  return hr;
}

// The page hooks carry no help text, and OnEndPage has neither parameters nor a result, hence the
// null list with count 0.
const MemberDesc kMailMembers[] = {
    {kDispidOnStartPage, OLESTR("OnStartPage"), INVOKE_FUNC, kOnStartPageParams, 1, nullptr, CallOnStartPage<IMailComponent>},
    {kDispidOnEndPage, OLESTR("OnEndPage"), INVOKE_FUNC, nullptr, 0, nullptr, CallOnEndPage<IMailComponent>},
    {1, OLESTR("SendMail"), INVOKE_FUNC, kSendMailParams, 11, OLESTR("method SendMail"), CallSendMail},
};

// Takes the array by reference so that its length is deduced: a new row is counted without further
// edits, and a plain pointer does not compile. kImportMembers gives 13.
template <size_t N>
constexpr UINT Count(const MemberDesc (&)[N]) {
  return static_cast<UINT>(N);
}

}  // namespace

}  // namespace zemra::frame

using zemra::com::GuidFromString;
using zemra::frame::kExportIdentity;
using zemra::frame::kImportIdentity;
using zemra::frame::kFileUploadIdentity;
using zemra::frame::kMailComponentIdentity;

// The IIDs come from the identity texts, so an identifier is written down in one place only. They
// stand outside the namespace, as the IID names of COM do.
const IID IID_IExport = GuidFromString(kExportIdentity.iid);
const IID IID_IImport = GuidFromString(kImportIdentity.iid);
const IID IID_IFileUpload = GuidFromString(kFileUploadIdentity.iid);
const IID IID_IMailComponent = GuidFromString(kMailComponentIdentity.iid);

namespace zemra::frame {

// Holds the address of the IID and not its value, so it does not matter which of the two is
// initialised first. The interface name and description repeat the identity's texts as OLESTR
// literals and have to be kept equal to them by hand.
const InterfaceDesc kIExportDesc = {OLESTR("IExport"), &IID_IExport, OLESTR("IExport Interface"), kExportMembers,
                                    Count(kExportMembers)};
const InterfaceDesc kIImportDesc = {OLESTR("IImport"), &IID_IImport, OLESTR("IImport Interface"), kImportMembers,
                                    Count(kImportMembers)};
const InterfaceDesc kIFileUploadDesc = {OLESTR("IFileUpload"), &IID_IFileUpload, OLESTR("IFileUpload Interface"),
                                        kFileUploadMembers, Count(kFileUploadMembers)};
const InterfaceDesc kIMailComponentDesc = {OLESTR("IMailComponent"), &IID_IMailComponent, OLESTR("IMailComponent Interface"),
                                           kMailMembers, Count(kMailMembers)};

}  // namespace zemra::frame
