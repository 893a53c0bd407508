// The Import class (ProgID ZEMRA.Import): IImport over the import core, the stub Import method, and
// the five properties, whose puts are ignored.
#pragma once

#include "frame/definitions/identity.h"
#include "frame/definitions/interfaces.h"
#include "import/importer.h"

namespace zemra::importing {

using zemra::com::InterfaceDesc;
using zemra::frame::ComponentIdentity;
using zemra::frame::kIImportDesc;
using zemra::frame::kImportIdentity;


// Puts a COM interface over one Importer: calls are passed on to m_importer, and the getters
// report what the imports run on this same object have left there. A caller therefore reads the
// number and the name lists after ImportToORLO, from the object that ran it.
class CImport : public IImport {
 public:
  using Interface = IImport;
  static const InterfaceDesc& Desc() { return kIImportDesc; }
  static const ComponentIdentity& Identity() { return kImportIdentity; }

  // Does nothing; RetVal is 0.
  STDMETHODIMP Import(BSTR MSDSN, BSTR MSUID, BSTR MSPWD, BSTR WQDSN, BSTR WQUID, BSTR WQPWD, BSTR MSPROJID,
                      INT* RetVal) override;
  // The outcome is in RetVal, not in the HRESULT: an exception becomes kImportOtherFailure there,
  // and the call still returns S_OK. Only a null RetVal gives E_POINTER, before anything is
  // imported.
  STDMETHODIMP ImportToORLO(BSTR MSDSN, BSTR MSUID, BSTR MSPWD, BSTR WQDSN, BSTR WQUID, BSTR WQPWD, LONG MSPROJID,
                            INT* RetVal) override;
  STDMETHODIMP get_ZARareID(LONG* pVal) override;
  STDMETHODIMP put_ZARareID(LONG) override { return S_OK; }
  STDMETHODIMP get_DupResName(BSTR* pVal) override;
  STDMETHODIMP put_DupResName(BSTR) override { return S_OK; }
  STDMETHODIMP get_DupCalName(BSTR* pVal) override;
  STDMETHODIMP put_DupCalName(BSTR) override { return S_OK; }
  STDMETHODIMP get_NullCalName(BSTR* pVal) override;
  STDMETHODIMP put_NullCalName(BSTR) override { return S_OK; }
  STDMETHODIMP get_NullResName(BSTR* pVal) override;
  STDMETHODIMP put_NullResName(BSTR) override { return S_OK; }
  STDMETHODIMP IsODBCValid(BSTR DSN, BSTR UID, BSTR PWD, INT* Result) override;

 private:
  // Held by value, so the report lists live exactly as long as the COM object.
  Importer m_importer;
};

}  // namespace zemra::importing
