// The standard interfaces, declared with the COM method-table order: a class made only of pure
// virtual methods and no virtual destructor has exactly that layout under the Itanium C++ ABI.
#pragma once

#ifdef _WIN32
#include "platform/com/guid.h"
#include "platform/com/windows/sdk.h"
#else

#include "platform/com/guid.h"
#include "platform/com/types.h"

// Pointers to these types are all that the interfaces below need, so incomplete declarations
// suffice. platform/com/variant.h completes VARIANT, DISPPARAMS and EXCEPINFO after including this
// header, which keeps the includes free of a cycle.
struct ITypeInfo;
struct VARIANT;
struct DISPPARAMS;
struct EXCEPINFO;

// The other interfaces derive from this one, so these three methods fill the first three slots of
// their tables too. Reordering them or adding a virtual method here would shift every later slot
// and break callers built against the standard layout.
struct IUnknown {
  // By the COM contract a successful call hands back a reference already counted for the caller,
  // who must Release it.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) = 0;
  STDMETHOD_(ULONG, AddRef)() = 0;
  STDMETHOD_(ULONG, Release)() = 0;
};

// Each flag is a separate bit, so a caller can combine them: a method call that may also read a
// property passes 0x1 | 0x2 = 0x3.
constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;
constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
// A property put passes its new value as a named argument that carries this id in
// rgdispidNamedArgs.
constexpr DISPID DISPID_PROPERTYPUT = -3;
constexpr LCID LOCALE_USER_DEFAULT = 0x400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x800;

// With the three inherited slots numbered 0 to 2, these methods take slots 3 to 6, which puts
// Invoke in slot 6.
struct IDispatch : public IUnknown {
  STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) = 0;
  STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) = 0;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) = 0;
  STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                    VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) = 0;
};

struct IClassFactory : public IUnknown {
  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObject) = 0;
  STDMETHOD(LockServer)(BOOL fLock) = 0;
};

struct ISupportErrorInfo : public IUnknown {
  STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid) = 0;
};

// Declared ahead because IConnectionPoint and its container refer to each other.
struct IConnectionPointContainer;

struct IEnumConnections : public IUnknown {};

// Advise gives out a cookie that the caller has to keep, since Unadvise identifies the connection
// by that number and not by the sink pointer.
struct IConnectionPoint : public IUnknown {
  STDMETHOD(GetConnectionInterface)(IID* pIID) = 0;
  STDMETHOD(GetConnectionPointContainer)(IConnectionPointContainer** ppCPC) = 0;
  STDMETHOD(Advise)(IUnknown* pUnkSink, DWORD* pdwCookie) = 0;
  STDMETHOD(Unadvise)(DWORD dwCookie) = 0;
  STDMETHOD(EnumConnections)(IEnumConnections** ppEnum) = 0;
};

struct IEnumConnectionPoints : public IUnknown {
  STDMETHOD(Next)(ULONG cConnections, IConnectionPoint** ppCP, ULONG* pcFetched) = 0;
  STDMETHOD(Skip)(ULONG cConnections) = 0;
  STDMETHOD(Reset)() = 0;
  STDMETHOD(Clone)(IEnumConnectionPoints** ppEnum) = 0;
};

struct IConnectionPointContainer : public IUnknown {
  STDMETHOD(EnumConnectionPoints)(IEnumConnectionPoints** ppEnum) = 0;
  STDMETHOD(FindConnectionPoint)(REFIID riid, IConnectionPoint** ppCP) = 0;
};

// Only the shape matters here: nothing crosses a process, so no stream is ever written.
struct IStream : public IUnknown {};

struct IMarshal : public IUnknown {
  STDMETHOD(GetUnmarshalClass)(REFIID riid, void* pv, DWORD dwDestContext, void* pvDestContext,
                               DWORD mshlflags, CLSID* pCid) = 0;
  STDMETHOD(GetMarshalSizeMax)(REFIID riid, void* pv, DWORD dwDestContext, void* pvDestContext,
                               DWORD mshlflags, DWORD* pSize) = 0;
  STDMETHOD(MarshalInterface)(IStream* pStm, REFIID riid, void* pv, DWORD dwDestContext,
                              void* pvDestContext, DWORD mshlflags) = 0;
  STDMETHOD(UnmarshalInterface)(IStream* pStm, REFIID riid, void** ppv) = 0;
  STDMETHOD(ReleaseMarshalData)(IStream* pStm) = 0;
  STDMETHOD(DisconnectObject)(DWORD dwReserved) = 0;
};

// The four entry points of an in-process server library.
extern "C" {
// These are plain functions without an object argument, and the C linkage matches exports that are
// looked up by their unmangled names.
typedef HRESULT (*DllGetClassObjectFn)(REFCLSID rclsid, REFIID riid, void** ppv);
typedef HRESULT (*DllCanUnloadNowFn)();
typedef HRESULT (*DllRegisterServerFn)();
typedef HRESULT (*DllUnregisterServerFn)();
}

#endif  // _WIN32
