// IExport methods and the library's entry points.
#include "export/export_component.h"

#include "export/export_result.h"
#include "frame/class_factory.h"
#include "frame/data_source_check.h"
#include "frame/database_failure.h"
#include "frame/error_info.h"
#include "frame/text.h"

namespace zemra::exporting {

using zemra::frame::FailureKind;
using zemra::frame::ToNarrowWhole;

namespace {

// Opening a database is a connection failure; a step's reading of the product tables is none of
// the named kinds; everything on the exchange side (new numbers, inserts, the commit) is a write.
FailureKind KindOf(int code) {
  if (code == kExportSourceOpenFailed) return FailureKind::kCannotConnect;
  if (code >= kExportProjectOpenFailed && code % 3 == 0) return FailureKind::kOther;
  return FailureKind::kWriteRefused;
}

}  // namespace

STDMETHODIMP CExport::ExportData(BSTR SourceDSN, BSTR SourceUID, BSTR SourcePWD, BSTR DestinationDSN,
                                 BSTR DestinationUID, BSTR DestinationPWD, LONG ProjectID, INT* Result) {
  if (Result == nullptr) return E_POINTER;
  zemra::frame::BeginDatabaseCall();
  std::string sourcePwd, destPwd;
  try {
    // Whole texts: a NUL inside a login is refused by the opening, never cut off before it.
    sourcePwd = ToNarrowWhole(SourcePWD);
    destPwd = ToNarrowWhole(DestinationPWD);
    *Result = m_exporter.ExportData(ToNarrowWhole(SourceDSN), ToNarrowWhole(SourceUID), sourcePwd, ToNarrowWhole(DestinationDSN),
                                    ToNarrowWhole(DestinationUID), destPwd, ProjectID);
  } catch (...) {
    *Result = kExportDestinationFailed;  // the texts could not even be converted: nothing was opened or written
  }
  if (*Result == kExportOk && !m_exporter.FoundProject())
    zemra::frame::SetFailureInfo(Identity().versionIndependentProgId,
                                 "no project " + std::to_string(ProjectID) + " in the product database",
                                 "nothing written", FailureKind::kNothingFound);
  else if (*Result != kExportOk)
    zemra::frame::SetDatabaseFailureInfo(Identity().versionIndependentProgId, ExportResultMeaning(*Result),
                                         KindOf(*Result), {&sourcePwd, &destPwd});
  return S_OK;
}

STDMETHODIMP CExport::IsODBCValid(BSTR DSN, BSTR UID, BSTR PWD, INT* Result) {
  return zemra::frame::IsODBCValid(Identity().versionIndependentProgId, DSN, UID, PWD, Result);
}

}  // namespace zemra::exporting

// The library's exports stay global: the system looks them up by these names.
ZEMRA_COMPONENT_ENTRY_POINTS(zemra::exporting::CExport)
