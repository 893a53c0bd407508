// The Export class (ProgID ZEMRA.Export): IExport over the export core. It converts texts at the
// interface and lets no exception out; everything else happens in Exporter.
#pragma once

#include "export/exporter.h"
#include "frame/definitions/identity.h"
#include "frame/definitions/interfaces.h"

namespace zemra::exporting {

using zemra::com::InterfaceDesc;
using zemra::frame::ComponentIdentity;
using zemra::frame::kExportIdentity;
using zemra::frame::kIExportDesc;


class CExport : public IExport {
 public:
  using Interface = IExport;
  static const InterfaceDesc& Desc() { return kIExportDesc; }
  static const ComponentIdentity& Identity() { return kExportIdentity; }

  STDMETHODIMP ExportData(BSTR SourceDSN, BSTR SourceUID, BSTR SourcePWD, BSTR DestinationDSN, BSTR DestinationUID,
                          BSTR DestinationPWD, LONG ProjectID, INT* Result) override;
  STDMETHODIMP IsODBCValid(BSTR DSN, BSTR UID, BSTR PWD, INT* Result) override;

 private:
  Exporter m_exporter;
};

}  // namespace zemra::exporting
