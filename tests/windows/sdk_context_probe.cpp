// The probe over the SDK-built scripting context of the script tests.
#include "sdk_context_probe.h"

#include "context/sdk_page_objects.h"

using zemra::test::sdk_page::ServerContext;

// Defined here so that the header needs no SDK declaration of the page objects.
struct SdkContextProbe::Impl {
  ServerContext* context = new ServerContext;
};

SdkContextProbe::SdkContextProbe() : m_impl(new Impl) {}

SdkContextProbe::~SdkContextProbe() {
  // Gives up only the probe's own reference. Impl has no destructor to do this, so it must come
  // before the delete, which frees just the holder.
  m_impl->context->Release();
  delete m_impl;
}

IUnknown* SdkContextProbe::Context() const { return m_impl->context; }

ULONG SdkContextProbe::HeldPageObjects() const { return m_impl->context->HeldPageObjects(); }

ULONG SdkContextProbe::ContextHeld() const { return m_impl->context->Extra(); }

void SdkContextProbe::FailGetter(const wchar_t* name, HRESULT failure) { m_impl->context->FailGetter(name, failure); }
