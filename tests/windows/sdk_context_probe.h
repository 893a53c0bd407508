// A scripting context built from the SDK's declaration of the web server's interfaces, for a test
// whose own file holds the tree's declaration of them (the two cannot meet in one file).
#pragma once

#include <windows.h>
#include <unknwn.h>

class SdkContextProbe {
 public:
  SdkContextProbe();
  ~SdkContextProbe();
  SdkContextProbe(const SdkContextProbe&) = delete;
  SdkContextProbe& operator=(const SdkContextProbe&) = delete;

  // The context, borrowed: the probe keeps its reference.
  IUnknown* Context() const;
  // References to the five page objects held by others than the context.
  ULONG HeldPageObjects() const;
  // References to the context itself held by others than the probe.
  ULONG ContextHeld() const;
  // Makes get_<name> fail with `failure`.
  void FailGetter(const wchar_t* name, HRESULT failure);

 private:
  struct Impl;
  Impl* m_impl;
};
