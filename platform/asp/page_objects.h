// The web server's page objects as a page component sees them: the scripting context with its
// five getters, the request with its collections, byte count and body reads, and the response,
// server, session and application. Identifiers and vtable layouts are the web server's own, so a
// component built here works against the real server's objects; the Windows build checks both
// against the SDK's declaration of the same interfaces.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// Declares, without implementing them, the COM interfaces through which a page component reaches
// its page objects. Control starts at IScriptingContext, whose getters hand out the other objects,
// some of which hand out dictionaries in turn. The interfaces derive from IDispatch, so callers
// can also go by name. The order of declarations is the vtable layout, and the usual COM ownership
// applies: texts passed in are borrowed, texts and interfaces returned belong to the caller.
extern const IID IID_IStringList;
extern const IID IID_IRequestDictionary;
extern const IID IID_IRequest;
extern const IID IID_IReadCookie;
extern const IID IID_IWriteCookie;
extern const IID IID_IResponse;
extern const IID IID_IVariantDictionary;
extern const IID IID_ISessionObject;
extern const IID IID_IApplicationObject;
extern const IID IID_IASPError;
extern const IID IID_IServer;
extern const IID IID_IScriptingContext;

// IUnknown's three slots and IDispatch's four come first, so get_Item is at index 7 and
// get__NewEnum at 9. Inserting or reordering a method shifts the later slots under components
// already built.
struct IStringList : public IDispatch {
  STDMETHOD(get_Item)(VARIANT i, VARIANT* pVariantReturn) = 0;
  STDMETHOD(get_Count)(int* cStrRet) = 0;
  // The enumerator comes as IUnknown; a caller queries it for IEnumVARIANT to walk the entries.
  STDMETHOD(get__NewEnum)(IUnknown** ppEnumReturn) = 0;
};

struct IRequestDictionary : public IDispatch {
  // Returns the entry named by `Var` (a text); an absent entry gives an empty variant.
  STDMETHOD(get_Item)(VARIANT Var, VARIANT* pVariantReturn) = 0;
  // Comes before get_Count here, the reverse of IStringList, so the two interfaces do not match
  // slot for slot.
  STDMETHOD(get__NewEnum)(IUnknown** ppEnumReturn) = 0;
  STDMETHOD(get_Count)(int* cStrRet) = 0;
  STDMETHOD(get_Key)(VARIANT VarKey, VARIANT* pvar) = 0;
};

struct IRequest : public IDispatch {
  // The entry comes back as a bare IDispatch, so the caller has to query for the interface it
  // needs.
  STDMETHOD(get_Item)(BSTR bstrVar, IDispatch** ppObjReturn) = 0;
  STDMETHOD(get_QueryString)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_Form)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_Body)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_ServerVariables)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_ClientCertificate)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_Cookies)(IRequestDictionary** ppDictReturn) = 0;
  // The number of body bytes the client sent.
  STDMETHOD(get_TotalBytes)(LONG* pcbTotal) = 0;
  // Reads up to *pvarCountToRead bytes of the body into a new VT_ARRAY|VT_UI1 variant; the count
  // variant is updated to the number of bytes delivered.
  STDMETHOD(BinaryRead)(VARIANT* pvarCountToRead, VARIANT* pvarReturn) = 0;
};

// Index 8 is get_HasKeys, where IRequestDictionary has get__NewEnum. A pointer to one cannot stand
// in for the other, although both start with get_Item.
struct IReadCookie : public IDispatch {
  STDMETHOD(get_Item)(VARIANT Var, VARIANT* pVariantReturn) = 0;
  STDMETHOD(get_HasKeys)(VARIANT_BOOL* pfHasKeys) = 0;
  STDMETHOD(get__NewEnum)(IUnknown** ppEnumReturn) = 0;
  STDMETHOD(get_Count)(int* cStrRet) = 0;
  STDMETHOD(get_Key)(VARIANT VarKey, VARIANT* pvar) = 0;
};

// The write side of a cookie: apart from HasKeys and the enumerator there are only puts, so a
// value cannot be read back through these slots.
struct IWriteCookie : public IDispatch {
  STDMETHOD(put_Item)(VARIANT key, BSTR bstrValue) = 0;
  STDMETHOD(put_Expires)(DATE dtExpires) = 0;
  STDMETHOD(put_Domain)(BSTR bstrDomain) = 0;
  STDMETHOD(put_Path)(BSTR bstrPath) = 0;
  STDMETHOD(put_Secure)(VARIANT_BOOL fSecure) = 0;
  STDMETHOD(get_HasKeys)(VARIANT_BOOL* pfHasKeys) = 0;
  STDMETHOD(get__NewEnum)(IUnknown** ppEnumReturn) = 0;
};

// ResponseSlots overrides these one by one, so a changed signature here breaks its build, while a
// changed order compiles and goes unnoticed there.
struct IResponse : public IDispatch {
  STDMETHOD(get_Buffer)(VARIANT_BOOL* fIsBuffering) = 0;
  STDMETHOD(put_Buffer)(VARIANT_BOOL fIsBuffering) = 0;
  STDMETHOD(get_ContentType)(BSTR* pbstrContentTypeRet) = 0;
  STDMETHOD(put_ContentType)(BSTR bstrContentType) = 0;
  // Unlike put_Expires, which takes a LONG, this returns a VARIANT, so callers check vt before
  // reading a number.
  STDMETHOD(get_Expires)(VARIANT* pvarExpiresMinutesRet) = 0;
  STDMETHOD(put_Expires)(LONG lExpiresMinutes) = 0;
  STDMETHOD(get_ExpiresAbsolute)(VARIANT* pvarExpiresRet) = 0;
  STDMETHOD(put_ExpiresAbsolute)(DATE dtExpires) = 0;
  STDMETHOD(get_Cookies)(IRequestDictionary** ppCookies) = 0;
  STDMETHOD(get_Status)(BSTR* pbstrStatusRet) = 0;
  STDMETHOD(put_Status)(BSTR bstrStatus) = 0;
  // Value first, name second, the reverse of AddHeader. Both take two BSTRs, so exchanging the two
  // declarations would still compile and turn names into values.
  STDMETHOD(Add)(BSTR bstrHeaderValue, BSTR bstrHeaderName) = 0;
  STDMETHOD(AddHeader)(BSTR bstrHeaderName, BSTR bstrHeaderValue) = 0;
  STDMETHOD(AppendToLog)(BSTR bstrLogEntry) = 0;
  STDMETHOD(BinaryWrite)(VARIANT varInput) = 0;
  STDMETHOD(Clear)() = 0;
  STDMETHOD(End)() = 0;
  STDMETHOD(Flush)() = 0;
  STDMETHOD(Redirect)(BSTR bstrURL) = 0;
  STDMETHOD(Write)(VARIANT varText) = 0;
  STDMETHOD(WriteBlock)(SHORT iBlockNumber) = 0;
  // VARIANT_TRUE is -1, so callers test against VARIANT_FALSE rather than compare with 1.
  STDMETHOD(IsClientConnected)(VARIANT_BOOL* pfIsClientConnected) = 0;
  STDMETHOD(get_CharSet)(BSTR* pbstrCharSetRet) = 0;
  STDMETHOD(put_CharSet)(BSTR bstrCharSet) = 0;
  STDMETHOD(Pics)(BSTR bstrHeaderValue) = 0;
  STDMETHOD(get_CacheControl)(BSTR* pbstrCacheControl) = 0;
  STDMETHOD(put_CacheControl)(BSTR bstrCacheControl) = 0;
};

struct IVariantDictionary : public IDispatch {
  STDMETHOD(get_Item)(VARIANT VarKey, VARIANT* pvar) = 0;
  STDMETHOD(put_Item)(VARIANT VarKey, VARIANT var) = 0;
  // Has the same parameters as put_Item but a slot of its own, so the compiler would not notice if
  // the two changed places.
  STDMETHOD(putref_Item)(VARIANT VarKey, VARIANT var) = 0;
  STDMETHOD(get_Key)(VARIANT VarKey, VARIANT* pvar) = 0;
  STDMETHOD(get_Count)(int* cStrRet) = 0;
  STDMETHOD(get__NewEnum)(IUnknown** ppEnumReturn) = 0;
  STDMETHOD(Remove)(VARIANT VarKey) = 0;
  STDMETHOD(RemoveAll)() = 0;
};

// Names are plain BSTRs here, while IVariantDictionary takes its keys as VARIANTs.
struct ISessionObject : public IDispatch {
  STDMETHOD(get_SessionID)(BSTR* pbstrRet) = 0;
  STDMETHOD(get_Value)(BSTR bstrValue, VARIANT* pvar) = 0;
  STDMETHOD(put_Value)(BSTR bstrValue, VARIANT var) = 0;
  STDMETHOD(putref_Value)(BSTR bstrValue, VARIANT var) = 0;
  // Counts minutes, unlike the script time-out of IServer, which counts seconds.
  STDMETHOD(get_Timeout)(LONG* plvar) = 0;
  STDMETHOD(put_Timeout)(LONG lvar) = 0;
  STDMETHOD(Abandon)() = 0;
  STDMETHOD(get_CodePage)(LONG* plvar) = 0;
  STDMETHOD(put_CodePage)(LONG lvar) = 0;
  STDMETHOD(get_LCID)(LONG* plvar) = 0;
  STDMETHOD(put_LCID)(LONG lvar) = 0;
  STDMETHOD(get_StaticObjects)(IVariantDictionary** ppTaggedObjects) = 0;
  STDMETHOD(get_Contents)(IVariantDictionary** ppProperties) = 0;
};

// get_Value is at index 7 here but at 8 in ISessionObject, where get_SessionID comes first, so the
// two are not interchangeable despite their similar members.
struct IApplicationObject : public IDispatch {
  STDMETHOD(get_Value)(BSTR bstrValue, VARIANT* pvar) = 0;
  STDMETHOD(put_Value)(BSTR bstrValue, VARIANT var) = 0;
  STDMETHOD(putref_Value)(BSTR bstrValue, VARIANT var) = 0;
  // ApplicationState counts nested locks: after two Lock calls by one page, a single Unlock leaves
  // m_depth at 1 and the lock still held.
  STDMETHOD(Lock)() = 0;
  STDMETHOD(UnLock)() = 0;
  STDMETHOD(get_StaticObjects)(IVariantDictionary** ppProperties) = 0;
  STDMETHOD(get_Contents)(IVariantDictionary** ppProperties) = 0;
};

// Read-only, with getters alone; it is obtained from IServer::GetLastError.
struct IASPError : public IDispatch {
  STDMETHOD(get_ASPCode)(BSTR* pbstrASPCode) = 0;
  STDMETHOD(get_Number)(LONG* plNumber) = 0;
  STDMETHOD(get_Category)(BSTR* pbstrSource) = 0;
  STDMETHOD(get_File)(BSTR* pbstrFileName) = 0;
  STDMETHOD(get_Line)(LONG* plLineNumber) = 0;
  STDMETHOD(get_Description)(BSTR* pbstrDescription) = 0;
  STDMETHOD(get_ASPDescription)(BSTR* pbstrDescription) = 0;
  STDMETHOD(get_Column)(LONG* plColumn) = 0;
  STDMETHOD(get_Source)(BSTR* pbstrLineText) = 0;
};

struct IServer : public IDispatch {
  STDMETHOD(get_ScriptTimeout)(LONG* plTimeoutSeconds) = 0;
  STDMETHOD(put_ScriptTimeout)(LONG lTimeoutSeconds) = 0;
  // Returns IDispatch whatever the class, so a component that wants an early-bound interface
  // queries the new object for it.
  STDMETHOD(CreateObject)(BSTR bstrProgID, IDispatch** ppDispObject) = 0;
  STDMETHOD(HTMLEncode)(BSTR bstrIn, BSTR* pbstrEncoded) = 0;
  STDMETHOD(MapPath)(BSTR bstrLogicalPath, BSTR* pbstrPhysicalPath) = 0;
  STDMETHOD(URLEncode)(BSTR bstrIn, BSTR* pbstrEncoded) = 0;
  STDMETHOD(URLPathEncode)(BSTR bstrIn, BSTR* pbstrEncoded) = 0;
  STDMETHOD(Execute)(BSTR bstrLogicalPath) = 0;
  STDMETHOD(Transfer)(BSTR bstrLogicalPath) = 0;
  STDMETHOD(GetLastError)(IASPError** ppASPErrorObject) = 0;
};

// From this one pointer a component reaches the page objects; each getter hands over a reference
// that the caller releases.
struct IScriptingContext : public IDispatch {
  STDMETHOD(get_Request)(IRequest** ppRequest) = 0;
  STDMETHOD(get_Response)(IResponse** ppResponse) = 0;
  STDMETHOD(get_Server)(IServer** ppServer) = 0;
  STDMETHOD(get_Session)(ISessionObject** ppSession) = 0;
  STDMETHOD(get_Application)(IApplicationObject** ppApplication) = 0;
};
