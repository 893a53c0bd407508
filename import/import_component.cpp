// IImport methods and the library's entry points.
#include "import/import_component.h"

#include "frame/class_factory.h"
#include "frame/data_source_check.h"
#include "frame/text.h"
#include "import/import_result.h"

namespace zemra::importing {

using zemra::frame::ToNarrow;
using zemra::frame::ToWideResult;

namespace {

// A report list handed out as a new string; a string that cannot be made is a null text.
HRESULT GiveList(const std::string& list, BSTR* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = ToWideResult(list);
  return S_OK;
}

}  // namespace

// Does nothing; its result is written as 0 all the same, so an early-bound caller reads what a
// late-bound one sees rather than whatever its variable held.
STDMETHODIMP CImport::Import(BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, BSTR, INT* RetVal) {
  if (RetVal != nullptr) *RetVal = 0;
  return S_OK;
}

STDMETHODIMP CImport::ImportToORLO(BSTR MSDSN, BSTR MSUID, BSTR MSPWD, BSTR WQDSN, BSTR WQUID, BSTR WQPWD,
                                   LONG MSPROJID, INT* RetVal) {
  if (RetVal == nullptr) return E_POINTER;
  try {
    *RetVal = m_importer.ImportToORLO(ToNarrow(MSDSN), ToNarrow(MSUID), ToNarrow(MSPWD), ToNarrow(WQDSN),
                                      ToNarrow(WQUID), ToNarrow(WQPWD), MSPROJID);
  } catch (...) {
    *RetVal = kImportOtherFailure;
  }
  return S_OK;
}

STDMETHODIMP CImport::get_ZARareID(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = static_cast<LONG>(m_importer.ZARareID());
  return S_OK;
}

STDMETHODIMP CImport::get_DupResName(BSTR* pVal) { return GiveList(m_importer.DupResName(), pVal); }
STDMETHODIMP CImport::get_DupCalName(BSTR* pVal) { return GiveList(m_importer.DupCalName(), pVal); }
STDMETHODIMP CImport::get_NullCalName(BSTR* pVal) { return GiveList(m_importer.NullCalName(), pVal); }
STDMETHODIMP CImport::get_NullResName(BSTR* pVal) { return GiveList(m_importer.NullResName(), pVal); }

STDMETHODIMP CImport::IsODBCValid(BSTR DSN, BSTR UID, BSTR PWD, INT* Result) {
  return zemra::frame::IsODBCValid(DSN, UID, PWD, Result);
}

}  // namespace zemra::importing

// The library's exports stay global: the system looks them up by these names.
ZEMRA_COMPONENT_ENTRY_POINTS(zemra::importing::CImport)
