// IExport methods and the library's entry points.
#include "export/export_component.h"

#include "export/export_result.h"
#include "frame/class_factory.h"
#include "frame/data_source_check.h"
#include "frame/text.h"

namespace zemra::exporting {

using zemra::frame::ToNarrowWhole;

STDMETHODIMP CExport::ExportData(BSTR SourceDSN, BSTR SourceUID, BSTR SourcePWD, BSTR DestinationDSN,
                                 BSTR DestinationUID, BSTR DestinationPWD, LONG ProjectID, INT* Result) {
  if (Result == nullptr) return E_POINTER;
  try {
    // Whole texts: a NUL inside a login is refused by the opening, never cut off before it.
    *Result = m_exporter.ExportData(ToNarrowWhole(SourceDSN), ToNarrowWhole(SourceUID),
                                    ToNarrowWhole(SourcePWD), ToNarrowWhole(DestinationDSN),
                                    ToNarrowWhole(DestinationUID), ToNarrowWhole(DestinationPWD), ProjectID);
  } catch (...) {
    *Result = kExportDestinationFailed;  // the texts could not even be converted: nothing was opened or written
  }
  return S_OK;
}

STDMETHODIMP CExport::IsODBCValid(BSTR DSN, BSTR UID, BSTR PWD, INT* Result) {
  return zemra::frame::IsODBCValid(DSN, UID, PWD, Result);
}

}  // namespace zemra::exporting

// The library's exports stay global: the system looks them up by these names.
ZEMRA_COMPONENT_ENTRY_POINTS(zemra::exporting::CExport)
