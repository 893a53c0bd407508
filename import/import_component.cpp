// IImport methods and the library's entry points.
#include "import/import_component.h"

#include "frame/class_factory.h"
#include "frame/data_source_check.h"
#include "frame/database_failure.h"
#include "frame/error_info.h"
#include "frame/text.h"
#include "import/import_result.h"
#include "platform/odbc/db_exception.h"

namespace zemra::importing {

using zemra::frame::ToNarrowWhole;
using zemra::frame::ToWideResult;

namespace {

using zemra::frame::FailureKind;

// Opening either database is a connection failure; the name checks and a failure that is no
// database error are none of the named kinds; a step that failed on the product side is a write.
FailureKind KindOf(int retVal) {
  switch (retVal) {
    case kImportExchangeOpenFailed:
    case kImportProductOpenFailed: return FailureKind::kCannotConnect;
    case kImportOtherFailure:
    case kImportResourceWithoutName:
    case kImportResourceNameTaken:
    case kImportCalendarWithoutName:
    case kImportCalendarNameTaken: return FailureKind::kOther;
    default: return FailureKind::kWriteRefused;
  }
}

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
  zemra::frame::BeginDatabaseCall();
  std::string exchangePwd, productPwd;
  try {
    // Whole texts: a NUL inside a login is refused by the opening, never cut off before it.
    exchangePwd = ToNarrowWhole(MSPWD);
    productPwd = ToNarrowWhole(WQPWD);
    *RetVal = m_importer.ImportToORLO(ToNarrowWhole(MSDSN), ToNarrowWhole(MSUID), exchangePwd, ToNarrowWhole(WQDSN),
                                      ToNarrowWhole(WQUID), productPwd, MSPROJID);
  } catch (...) {
    *RetVal = kImportOtherFailure;
  }
  if (*RetVal == kImportOk && !m_importer.FoundProject()) {
    zemra::frame::SetFailureInfo(Identity().versionIndependentProgId,
                                 "no project " + std::to_string(MSPROJID) + " in the exchange database",
                                 "nothing imported", FailureKind::kNothingFound);
  } else if (*RetVal != kImportOk) {
    // The name checks' codes are no database error: a database error met on the way is no reason.
    const FailureKind kind = KindOf(*RetVal);
    if (kind == FailureKind::kOther) zemra::odbc::ForgetLastDbException();
    zemra::frame::SetDatabaseFailureInfo(Identity().versionIndependentProgId, ImportResultMeaning(*RetVal), kind,
                                         {&exchangePwd, &productPwd});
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
  return zemra::frame::IsODBCValid(Identity().versionIndependentProgId, DSN, UID, PWD, Result);
}

}  // namespace zemra::importing

// The library's exports stay global: the system looks them up by these names.
ZEMRA_COMPONENT_ENTRY_POINTS(zemra::importing::CImport)
