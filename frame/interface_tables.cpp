// Member tables of the four interfaces: every member with its DISPID, parameters as declared
// (direction and automation type), help text, and the thunk that calls its method-table entry.
#include "frame/identity.h"
#include "frame/interfaces.h"

namespace {

// Turns a call by name into a call through the method table. A member row ties a name and DISPID
// to a parameter table and a thunk; the thunk takes the object, the arguments in declared order
// and a result VARIANT, reads each argument from the union field its type calls for, makes the
// call and stores the result. Thunks check neither the argument count nor the vt tags, so both
// must already fit the parameter table. The same rows feed the IDL writer, so parameter table,
// thunk and interface declaration have to change together.
constexpr USHORT kIn = PARAMFLAG_FIN;
// In the IDL such a parameter gets no attribute: FilePath comes out as "BSTR FilePath", not "[in]
// BSTR FilePath".
constexpr USHORT kNone = PARAMFLAG_NONE;  // declared without a direction: automation takes it as input
// The type listed beside this flag is the one pointed to; the IDL writer adds the star. VT_INT
// with kRet and the name Result becomes "[out, retval] int* Result".
constexpr USHORT kRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;

// The tag and the union field must be set as a pair, and the tag must equal the type in the
// result's table row. Whatever r held before is overwritten without being cleared, so r has to
// arrive empty.
void SetInt(VARIANT* r, INT v) {
  r->vt = VT_INT;
  r->intVal = v;
}
void SetLong(VARIANT* r, LONG v) {
  r->vt = VT_I4;
  r->lVal = v;
}
// Stores the pointer itself, not a copy. The string then belongs to the VARIANT, and a thunk must
// not free it afterwards.
void SetText(VARIANT* r, BSTR v) {
  r->vt = VT_BSTR;
  r->bstrVal = v;
}

// ---- IExport
const ParamDesc kExportDataParams[] = {
    {u"SourceDSN", VT_BSTR, kIn},      {u"SourceUID", VT_BSTR, kIn},      {u"SourcePWD", VT_BSTR, kIn},
    {u"DestinationDSN", VT_BSTR, kIn}, {u"DestinationUID", VT_BSTR, kIn}, {u"DestinationPWD", VT_BSTR, kIn},
    {u"ProjectID", VT_I4, kIn},        {u"Result", VT_INT, kRet}};
// Shared by the IExport and IImport rows, so a change here alters both interfaces.
const ParamDesc kIsOdbcValidParams[] = {
    {u"DSN", VT_BSTR, kIn}, {u"UID", VT_BSTR, kIn}, {u"PWD", VT_BSTR, kIn}, {u"Result", VT_INT, kRet}};

// The table has eight entries but only a[0] to a[6] are read: the eighth is the return value,
// which goes out through r.
HRESULT CallExportData(void* p, VARIANT* a, VARIANT* r) {
  // Starting at zero gives r a defined value even when the method fails without writing its
  // result; r is filled whatever hr says.
  INT result = 0;
  HRESULT hr = static_cast<IExport*>(p)->ExportData(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, a[3].bstrVal,
                                                    a[4].bstrVal, a[5].bstrVal, a[6].lVal, &result);
  SetInt(r, result);
  return hr;
}
// Cannot serve IImport too, although the parameters are the same: IsODBCValid is the second method
// of IExport but the thirteenth of IImport, so the call goes through a different slot.
HRESULT CallExportIsOdbcValid(void* p, VARIANT* a, VARIANT* r) {
  INT result = 0;
  HRESULT hr = static_cast<IExport*>(p)->IsODBCValid(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, &result);
  SetInt(r, result);
  return hr;
}

// Rows stand in the order of the interface declaration, because the IDL is written in row order
// and that order sets the method-table slots of the type library. The parameter count is typed by
// hand and includes the return value, so ExportData has 7 inputs + 1 = 8; too high a count would
// make the IDL writer read past the array.
const MemberDesc kExportMembers[] = {
    {1, u"ExportData", INVOKE_FUNC, kExportDataParams, 8, u"method ExportData", CallExportData},
    {2, u"IsODBCValid", INVOKE_FUNC, kIsOdbcValidParams, 4, u"method IsODBCValid", CallExportIsOdbcValid},
};

// ---- IImport
const ParamDesc kImportParams[] = {
    {u"MSDSN", VT_BSTR, kIn}, {u"MSUID", VT_BSTR, kIn}, {u"MSPWD", VT_BSTR, kIn},    {u"WQDSN", VT_BSTR, kIn},
    {u"WQUID", VT_BSTR, kIn}, {u"WQPWD", VT_BSTR, kIn}, {u"MSPROJID", VT_BSTR, kIn}, {u"RetVal", VT_INT, kRet}};
// Differs from kImportParams only in MSPROJID, VT_I4 instead of VT_BSTR. The thunk accordingly
// reads a[6].lVal where CallImport reads a[6].bstrVal.
const ParamDesc kImportToOrloParams[] = {
    {u"MSDSN", VT_BSTR, kIn}, {u"MSUID", VT_BSTR, kIn}, {u"MSPWD", VT_BSTR, kIn},  {u"WQDSN", VT_BSTR, kIn},
    {u"WQUID", VT_BSTR, kIn}, {u"WQPWD", VT_BSTR, kIn}, {u"MSPROJID", VT_I4, kIn}, {u"RetVal", VT_INT, kRet}};
const ParamDesc kGetLongParams[] = {{u"pVal", VT_I4, kRet}};
// The new value of a property has no name, and the IDL writer leaves it out: the parameter is
// written as "[in] long".
const ParamDesc kPutLongParams[] = {{nullptr, VT_I4, kIn}};
const ParamDesc kGetTextParams[] = {{u"pVal", VT_BSTR, kRet}};
const ParamDesc kPutTextParams[] = {{nullptr, VT_BSTR, kIn}};

// A cast from void* adjusts nothing, so p must have been an IImport pointer when it became void*.
// The address of an implementing object with several bases could differ and lead to the wrong
// method table.
IImport* AsImport(void* p) { return static_cast<IImport*>(p); }

HRESULT CallImport(void* p, VARIANT* a, VARIANT* r) {
  INT result = 0;
  HRESULT hr = AsImport(p)->Import(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, a[3].bstrVal, a[4].bstrVal,
                                   a[5].bstrVal, a[6].bstrVal, &result);
  SetInt(r, result);
  return hr;
}
HRESULT CallImportToOrlo(void* p, VARIANT* a, VARIANT* r) {
  INT result = 0;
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
// A put has no return value, so r is left untouched.
HRESULT CallPutZaRareId(void* p, VARIANT* a, VARIANT*) { return AsImport(p)->put_ZARareID(a[0].lVal); }

// Makes the get and put thunks of one text property: DupResName yields CallGetDupResName and
// CallPutDupResName, the names used in the rows below. A getter that sets nothing leaves a null
// BSTR, which automation treats as an empty string. The put passes on the argument's own string,
// which stays the caller's, so a setter that keeps the text needs its own copy.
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

// A property has two rows with the same DISPID and name, told apart only by their kind: DISPID 3
// reads ZARareID with INVOKE_PROPERTYGET and sets it with INVOKE_PROPERTYPUT. A lookup by DISPID
// alone would not be enough.
const MemberDesc kImportMembers[] = {
    {1, u"Import", INVOKE_FUNC, kImportParams, 8, u"method Import", CallImport},
    {2, u"ImportToORLO", INVOKE_FUNC, kImportToOrloParams, 8, u"method ImportToORLO", CallImportToOrlo},
    {3, u"ZARareID", INVOKE_PROPERTYGET, kGetLongParams, 1, u"property ZARareID", CallGetZaRareId},
    {3, u"ZARareID", INVOKE_PROPERTYPUT, kPutLongParams, 1, u"property ZARareID", CallPutZaRareId},
    {4, u"DupResName", INVOKE_PROPERTYGET, kGetTextParams, 1, u"property DupResName", CallGetDupResName},
    {4, u"DupResName", INVOKE_PROPERTYPUT, kPutTextParams, 1, u"property DupResName", CallPutDupResName},
    {5, u"DupCalName", INVOKE_PROPERTYGET, kGetTextParams, 1, u"property DupCalName", CallGetDupCalName},
    {5, u"DupCalName", INVOKE_PROPERTYPUT, kPutTextParams, 1, u"property DupCalName", CallPutDupCalName},
    {6, u"NullCalName", INVOKE_PROPERTYGET, kGetTextParams, 1, u"property NullCalName", CallGetNullCalName},
    {6, u"NullCalName", INVOKE_PROPERTYPUT, kPutTextParams, 1, u"property NullCalName", CallPutNullCalName},
    {7, u"NullResName", INVOKE_PROPERTYGET, kGetTextParams, 1, u"property NullResName", CallGetNullResName},
    {7, u"NullResName", INVOKE_PROPERTYPUT, kPutTextParams, 1, u"property NullResName", CallPutNullResName},
    {8, u"IsODBCValid", INVOKE_FUNC, kIsOdbcValidParams, 4, u"method IsODBCValid", CallImportIsOdbcValid},
};

// ---- page hooks, shared by the two page components
const ParamDesc kOnStartPageParams[] = {{u"piUnk", VT_UNKNOWN, kIn}};

// A template because the two page interfaces declare the hook separately and share no base that
// has it. The pointer is passed without an added reference, so a component that keeps it beyond
// the call must take its own.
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

// Makes both the parameter table and the thunk of a method that looks up one text by name;
// GetFileName yields kGetFileNameParams and CallGetFileName. The result's name is passed
// separately because it can't always be formed from the method's: GetContentSubType returns
// ContentSubtype.
#define ZEMRA_NAME_TO_TEXT(Method, ResultName)                                             \
  const ParamDesc k##Method##Params[] = {{u"Name", VT_BSTR, kIn}, {ResultName, VT_BSTR, kRet}}; \
  HRESULT Call##Method(void* p, VARIANT* a, VARIANT* r) {                                   \
    BSTR v = nullptr;                                                                       \
    HRESULT hr = AsUpload(p)->Method(a[0].bstrVal, &v);                                     \
    SetText(r, v);                                                                          \
    return hr;                                                                              \
  }
ZEMRA_NAME_TO_TEXT(GetFileName, u"FileName")
ZEMRA_NAME_TO_TEXT(GetContentType, u"ContentType")
ZEMRA_NAME_TO_TEXT(GetContentSubType, u"ContentSubtype")
ZEMRA_NAME_TO_TEXT(GetEncType, u"EncType")
ZEMRA_NAME_TO_TEXT(GetCharSet, u"CharSet")
ZEMRA_NAME_TO_TEXT(GetValue, u"Value")
ZEMRA_NAME_TO_TEXT(GetFilePath, u"FilePath")
ZEMRA_NAME_TO_TEXT(GetFileType, u"FileType")
#undef ZEMRA_NAME_TO_TEXT

const ParamDesc kGetItemCountParams[] = {{u"ItemCount", VT_INT, kRet}};
HRESULT CallGetItemCount(void* p, VARIANT*, VARIANT* r) {
  INT v = 0;
  HRESULT hr = AsUpload(p)->GetItemCount(&v);
  SetInt(r, v);
  return hr;
}
// The size is a signed 32-bit LONG, so the largest value that can be returned is 2147483647.
const ParamDesc kGetFileSizeParams[] = {{u"Name", VT_BSTR, kIn}, {u"FileSize", VT_I4, kRet}};
HRESULT CallGetFileSize(void* p, VARIANT* a, VARIANT* r) {
  LONG v = 0;
  HRESULT hr = AsUpload(p)->GetFileSize(a[0].bstrVal, &v);
  SetLong(r, v);
  return hr;
}

// ResultVt, ResultType and Setter describe one type three times and must agree: VT_I4 with LONG
// and SetLong, or VT_INT with INT and SetInt. A mismatch would give the VARIANT a tag other than
// the one the parameter table announces.
#define ZEMRA_SAVE_METHOD(Method, ResultName, ResultVt, ResultType, Setter)                          \
  const ParamDesc k##Method##Params[] = {                                                           \
      {u"Name", VT_BSTR, kIn}, {u"FilePath", VT_BSTR, kNone}, {ResultName, ResultVt, kRet}};        \
  HRESULT Call##Method(void* p, VARIANT* a, VARIANT* r) {                                           \
    ResultType v = 0;                                                                               \
    HRESULT hr = AsUpload(p)->Method(a[0].bstrVal, a[1].bstrVal, &v);                               \
    Setter(r, v);                                                                                   \
    return hr;                                                                                      \
  }
ZEMRA_SAVE_METHOD(SaveFileAs, u"SaveFileAs", VT_I4, LONG, SetLong)
ZEMRA_SAVE_METHOD(SaveFileIn, u"SaveFileIn", VT_I4, LONG, SetLong)
ZEMRA_SAVE_METHOD(CheckAndSaveFileAs, u"CheckSaveFileAs", VT_INT, INT, SetInt)
ZEMRA_SAVE_METHOD(CheckAndSaveFileIn, u"SaveFileIn", VT_INT, INT, SetInt)
#undef ZEMRA_SAVE_METHOD

const MemberDesc kFileUploadMembers[] = {
    {kDispidOnStartPage, u"OnStartPage", INVOKE_FUNC, kOnStartPageParams, 1, nullptr, CallOnStartPage<IFileUpload>},
    {kDispidOnEndPage, u"OnEndPage", INVOKE_FUNC, nullptr, 0, nullptr, CallOnEndPage<IFileUpload>},
    {1, u"GetFileName", INVOKE_FUNC, kGetFileNameParams, 2, u"method GetFileName", CallGetFileName},
    {2, u"GetContentType", INVOKE_FUNC, kGetContentTypeParams, 2, u"method GetContentType", CallGetContentType},
    {3, u"GetContentSubType", INVOKE_FUNC, kGetContentSubTypeParams, 2, u"method GetContentSubType",
     CallGetContentSubType},
    {4, u"GetEncType", INVOKE_FUNC, kGetEncTypeParams, 2, u"method GetEncType", CallGetEncType},
    {5, u"GetCharSet", INVOKE_FUNC, kGetCharSetParams, 2, u"method GetCharSet", CallGetCharSet},
    {6, u"GetValue", INVOKE_FUNC, kGetValueParams, 2, u"method GetValue", CallGetValue},
    {7, u"GetItemCount", INVOKE_FUNC, kGetItemCountParams, 1, u"method GetItemCount", CallGetItemCount},
    {8, u"SaveFileAs", INVOKE_FUNC, kSaveFileAsParams, 3, u"method SaveFileAs", CallSaveFileAs},
    {9, u"SaveFileIn", INVOKE_FUNC, kSaveFileInParams, 3, u"method SaveFileIn", CallSaveFileIn},
    {10, u"GetFileSize", INVOKE_FUNC, kGetFileSizeParams, 2, u"method GetFileSize", CallGetFileSize},
    {11, u"GetFilePath", INVOKE_FUNC, kGetFilePathParams, 2, u"method GetFilePath", CallGetFilePath},
    {12, u"GetFileType", INVOKE_FUNC, kGetFileTypeParams, 2, u"method GetFileType", CallGetFileType},
    {13, u"CheckAndSaveFileAs", INVOKE_FUNC, kCheckAndSaveFileAsParams, 3, u"method CheckAndSaveFileAs",
     CallCheckAndSaveFileAs},
    {14, u"CheckAndSaveFileIn", INVOKE_FUNC, kCheckAndSaveFileInParams, 3, u"method CheckAndSaveFileIn",
     CallCheckAndSaveFileIn},
};

// ---- IMailComponent
const ParamDesc kSendMailParams[] = {
    {u"GateWay", VT_BSTR, kIn},         {u"RecipientAddress", VT_BSTR, kNone}, {u"RecipientName", VT_BSTR, kNone},
    {u"FromAddress", VT_BSTR, kNone},   {u"FromName", VT_BSTR, kNone},         {u"Subject", VT_BSTR, kNone},
    {u"MailText", VT_BSTR, kNone},      {u"Signature", VT_BSTR, kNone},        {u"CopyWrite", VT_BSTR, kNone},
    {u"Attachment", VT_BSTR, kNone},    {u"MailStatus", VT_I4, kRet}};
// Ten inputs, a[0] to a[9], and the status as the eleventh entry. All ten are strings, so the
// compiler would not notice two of them swapped; the order has to be checked against the
// interface.
HRESULT CallSendMail(void* p, VARIANT* a, VARIANT* r) {
  LONG status = 0;
  HRESULT hr = static_cast<IMailComponent*>(p)->SendMail(a[0].bstrVal, a[1].bstrVal, a[2].bstrVal, a[3].bstrVal,
                                                         a[4].bstrVal, a[5].bstrVal, a[6].bstrVal, a[7].bstrVal,
                                                         a[8].bstrVal, a[9].bstrVal, &status);
  SetLong(r, status);
  return hr;
}

// The hooks have the same DISPIDs and parameter table as in IFileUpload, but their thunks are
// instantiated for this interface so that the call uses its method table.
const MemberDesc kMailMembers[] = {
    {kDispidOnStartPage, u"OnStartPage", INVOKE_FUNC, kOnStartPageParams, 1, nullptr, CallOnStartPage<IMailComponent>},
    {kDispidOnEndPage, u"OnEndPage", INVOKE_FUNC, nullptr, 0, nullptr, CallOnEndPage<IMailComponent>},
    {1, u"SendMail", INVOKE_FUNC, kSendMailParams, 11, u"method SendMail", CallSendMail},
};

// Takes the array by reference so that its length is deduced: 3 for kMailMembers, 16 for
// kFileUploadMembers. A plain pointer would not compile, and an added row is counted by itself.
template <size_t N>
constexpr UINT Count(const MemberDesc (&)[N]) {
  return static_cast<UINT>(N);
}

}  // namespace

// Read from the same identity strings that the IDL writer prints as uuid, so the two can't differ.
const IID IID_IExport = GuidFromString(kExportIdentity.iid);
const IID IID_IImport = GuidFromString(kImportIdentity.iid);
const IID IID_IFileUpload = GuidFromString(kFileUploadIdentity.iid);
const IID IID_IMailComponent = GuidFromString(kMailComponentIdentity.iid);

// Holds addresses, not copies, of the IID and the rows. All of them are statics and last as long
// as the library is loaded.
const InterfaceDesc kIExportDesc = {u"IExport", &IID_IExport, u"IExport Interface", kExportMembers,
                                    Count(kExportMembers)};
const InterfaceDesc kIImportDesc = {u"IImport", &IID_IImport, u"IImport Interface", kImportMembers,
                                    Count(kImportMembers)};
const InterfaceDesc kIFileUploadDesc = {u"IFileUpload", &IID_IFileUpload, u"IFileUpload Interface",
                                        kFileUploadMembers, Count(kFileUploadMembers)};
const InterfaceDesc kIMailComponentDesc = {u"IMailComponent", &IID_IMailComponent, u"IMailComponent Interface",
                                           kMailMembers, Count(kMailMembers)};
