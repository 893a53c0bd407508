// The web server's page objects as a page component sees them: the scripting context with its
// five getters, the request with its server variables, byte count and body reads, and the other
// four objects, which the components only hold.
#pragma once

#include "platform/com/unknown.h"
#include "platform/com/variant.h"

extern const IID IID_IScriptingContext;
extern const IID IID_IRequest;
extern const IID IID_IRequestDictionary;
extern const IID IID_IResponse;
extern const IID IID_IServer;
extern const IID IID_ISessionObject;
extern const IID IID_IApplicationObject;

struct IRequestDictionary : public IDispatch {
  // Returns the entry named by `var` (a text); an absent entry gives an empty variant.
  STDMETHOD(get_Item)(VARIANT var, VARIANT* pVariantReturn) = 0;
  STDMETHOD(get__NewEnum)(IUnknown** ppEnumReturn) = 0;
  STDMETHOD(get_Count)(int* cStrRet) = 0;
  STDMETHOD(get_Key)(VARIANT varKey, VARIANT* pvar) = 0;
};

struct IRequest : public IDispatch {
  STDMETHOD(get_Item)(BSTR bstrVar, IDispatch** ppObjReturn) = 0;
  STDMETHOD(get_QueryString)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_Form)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_Body)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_ServerVariables)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_ClientCertificate)(IRequestDictionary** ppDictReturn) = 0;
  STDMETHOD(get_Cookies)(IRequestDictionary** ppDictReturn) = 0;
  // The number of body bytes the client sent.
  STDMETHOD(get_TotalBytes)(long* pcbTotal) = 0;
  // Reads up to *pvarCountToRead bytes of the body into a new VT_ARRAY|VT_UI1 variant; the count
  // variant is updated to the number of bytes delivered.
  STDMETHOD(BinaryRead)(VARIANT* pvarCountToRead, VARIANT* pvarReturn) = 0;
};

struct IResponse : public IDispatch {};
struct IServer : public IDispatch {};
struct ISessionObject : public IDispatch {};
struct IApplicationObject : public IDispatch {};

struct IScriptingContext : public IDispatch {
  STDMETHOD(get_Request)(IRequest** ppRequest) = 0;
  STDMETHOD(get_Response)(IResponse** ppResponse) = 0;
  STDMETHOD(get_Server)(IServer** ppServer) = 0;
  STDMETHOD(get_Session)(ISessionObject** ppSession) = 0;
  STDMETHOD(get_Application)(IApplicationObject** ppApplication) = 0;
};
