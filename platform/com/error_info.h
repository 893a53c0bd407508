// Error information: one error object per thread that a failing call leaves for its caller, with
// its source, description and help context. On Windows these are the platform's own declarations.
#pragma once

#ifdef _WIN32
#include "platform/com/windows/sdk.h"
#else

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

extern const IID IID_IErrorInfo;
extern const IID IID_ICreateErrorInfo;

// What a caller reads about the last failure on its thread.
struct IErrorInfo : public IUnknown {
  STDMETHOD(GetGUID)(GUID* pGUID) = 0;
  STDMETHOD(GetSource)(BSTR* pBstrSource) = 0;
  STDMETHOD(GetDescription)(BSTR* pBstrDescription) = 0;
  STDMETHOD(GetHelpFile)(BSTR* pBstrHelpFile) = 0;
  STDMETHOD(GetHelpContext)(DWORD* pdwHelpContext) = 0;
};

// What a failing callee fills in before it hands the object to SetErrorInfo.
struct ICreateErrorInfo : public IUnknown {
  STDMETHOD(SetGUID)(REFGUID rguid) = 0;
  STDMETHOD(SetSource)(LPOLESTR szSource) = 0;
  STDMETHOD(SetDescription)(LPOLESTR szDescription) = 0;
  STDMETHOD(SetHelpFile)(LPOLESTR szHelpFile) = 0;
  STDMETHOD(SetHelpContext)(DWORD dwHelpContext) = 0;
};

// The program exports these three names (see zemra_share_error_info in cmake/zemra.cmake); a
// component library's own copies then forward to the program's, so that every library of the
// process shares one error object per thread and the object's code never lives in a library that
// may be unloaded while the object is held.
extern "C" {
// Returns a new, empty error object.
HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo);
// Makes perrinfo (null: none) this thread's error object, replacing the previous one. reserved is 0.
HRESULT SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo);
// Hands this thread's error object to the caller and clears it: S_FALSE and null when there is none.
HRESULT GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo);
}

#endif  // _WIN32
