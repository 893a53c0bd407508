// Identity of the four components: names, ProgIDs, threading models, type libraries and their
// fixed identifiers. The GUIDs were made once and never change from build to build.
#pragma once

namespace zemra::frame {

struct ComponentIdentity {
  const char* library;                   // "ORLOExport": the library file is <library>.so
  const char* className;                 // "Export"
  const char* classDescription;          // "Export Class"
  const char* progId;                    // "ZEMRA.Export.1"
  const char* versionIndependentProgId;  // "ZEMRA.Export"
  const char* threadingModel;            // "Apartment" or "Both"
  const char* interfaceName;             // "IExport"
  const char* interfaceDescription;      // "IExport Interface"
  const char* typeLibrary;               // "ORLOEXPORTLib"
  const char* typeLibraryHelp;           // "ORLOExport 1.0 Type Library"
  const char* textResource100;           // "ORLOExport"
  bool aggregatesFreeThreadedMarshaler;
  bool pageHooks;
  bool writesRegistrationLog;  // only the mail component keeps a log of its registration
  const char* clsid;
  const char* iid;
  const char* libid;
};

inline constexpr ComponentIdentity kExportIdentity = {
    "ORLOExport", "Export", "Export Class", "ZEMRA.Export.1", "ZEMRA.Export", "Apartment", "IExport",
    "IExport Interface", "ORLOEXPORTLib", "ORLOExport 1.0 Type Library", "ORLOExport", true, false, false,
    "{B4A4F250-3E87-424D-A51D-4624117F5A59}", "{7A19CF78-4F93-49EC-9F1D-06D8FFC1DEB1}",
    "{39E4BC85-6505-4EAF-8AF6-D945D1A878C9}"};

inline constexpr ComponentIdentity kImportIdentity = {
    "ORLOImport", "Import", "Import Class", "ZEMRA.Import.1", "ZEMRA.Import", "Both", "IImport",
    "IImport Interface", "ORLOIMPORTLib", "ORLOImport 1.0 Type Library", "ORLOImport", true, false, false,
    "{29068AB3-24D1-45CD-A4C4-936E57EA1C35}", "{827AC7AB-36E8-4BB3-B5AD-D400D7EBB844}",
    "{B6676919-5F07-40D5-BC9B-9C8B1B07D0BF}"};

inline constexpr ComponentIdentity kFileUploadIdentity = {
    "ZEMRAFileUpload", "FileUpload", "FileUpload Class", "ZEMRA.FileUpload.1", "ZEMRA.FileUpload", "Apartment",
    "IFileUpload", "IFileUpload Interface", "ZEMRAFILEUPLOADLib", "ZEMRAFileUpload 1.0 Type Library",
    "ZEMRAFileUpload", true, true, false, "{533D2683-0C04-474B-9E01-03FEE1BC3234}",
    "{CD8DE540-0AE1-4DC8-AB21-7F57D729F420}", "{401C2112-5566-4EC6-BD20-3F8839320BA7}"};

inline constexpr ComponentIdentity kMailComponentIdentity = {
    "ZEMRAMailComponent", "MailComponent", "MailComponent Class", "ZEMRA.MailComponent.1", "ZEMRA.MailComponent",
    "Apartment", "IMailComponent", "IMailComponent Interface", "ZEMRAMAILCOMPONENTLib",
    "ZEMRAMailComponent 1.0 Type Library", "ZEMRAMailComponent", false, true, true,
    "{23E64ADA-9064-4AFB-866E-38C670F9EDF1}", "{265AE8AB-5065-4DF8-9722-F24734409E89}",
    "{3E27C236-5C44-4A18-948F-2DCB1779D928}"};

}  // namespace zemra::frame
