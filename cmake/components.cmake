# The four deliverables, each made from its folder's component class and core library.
if(TARGET zemra_export_core AND TARGET zemra_frame_db)
  zemra_component(ORLOExport SOURCES ${PROJECT_SOURCE_DIR}/export/export_component.cpp
                  LIBS zemra_export_core zemra_frame_db)
endif()
if(TARGET zemra_import_core AND TARGET zemra_frame_db)
  zemra_component(ORLOImport SOURCES ${PROJECT_SOURCE_DIR}/import/import_component.cpp
                  LIBS zemra_import_core zemra_frame_db)
endif()
if(TARGET zemra_upload_core)
  zemra_component(ZEMRAFileUpload SOURCES ${PROJECT_SOURCE_DIR}/upload/file_upload.cpp
                  ${PROJECT_SOURCE_DIR}/upload/request_body_source.cpp LIBS zemra_upload_core)
endif()
if(TARGET zemra_mail_core)
  zemra_component(ZEMRAMailComponent SOURCES ${PROJECT_SOURCE_DIR}/mail/mail_component.cpp LIBS zemra_mail_core)
endif()
