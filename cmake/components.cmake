# The export deliverable, made here until its folder's build lists it.
if(TARGET zemra_export_core AND TARGET zemra_frame_db AND NOT TARGET ORLOExport)
  zemra_component(ORLOExport SOURCES ${PROJECT_SOURCE_DIR}/export/export_component.cpp
                  LIBS zemra_export_core zemra_frame_db)
endif()
