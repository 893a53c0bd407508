# The Windows cross build (toolchain-mingw-x64.cmake, toolchain-mingw-x86.cmake): which folders are
# built, which sources stand in for the Linux ones in folders that have both, and how a component
# DLL is made (type library, resources, module definition file).
get_filename_component(ZEMRA_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

# The components and what they stand on; the host, the page host and the Linux tests are not built.
set(ZEMRA_WINDOWS_DIRS
    platform/settings platform/com platform/asp platform/odbc platform/net
    frame
    export import upload mail
    tests/windows)
set(ZEMRA_ODBC_LIB odbc32 CACHE STRING "The ODBC driver manager's library")

# GoogleTest built from Debian's sources for the Windows test programs. The unit test programs of
# the folders are Linux programs: their discovery is a no-op here and zemra_windows_finish() keeps
# them out of the default build.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
function(gtest_discover_tests)
endfunction()

# A host program of the build machine writes each component's IDL from the member tables.
include(ExternalProject)
set(ZEMRA_WRITE_IDL ${CMAKE_BINARY_DIR}/host-tools/write_idl)
ExternalProject_Add(zemra_write_idl
  SOURCE_DIR ${ZEMRA_ROOT}/frame/definitions/typelib
  BINARY_DIR ${CMAKE_BINARY_DIR}/host-tools
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  INSTALL_COMMAND ""
  BUILD_ALWAYS ON
  BUILD_BYPRODUCTS ${ZEMRA_WRITE_IDL})

# The widl of the mingw tools reads oaidl.idl from Wine's headers and stdole2.tlb from Wine's DLLs.
find_path(ZEMRA_WINE_IDL_DIR oaidl.idl PATHS /usr/include/wine/wine/windows NO_CMAKE_FIND_ROOT_PATH REQUIRED)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ZEMRA_WIDL_FLAGS --win64)
  set(ZEMRA_STDOLE_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
else()
  set(ZEMRA_WIDL_FLAGS --win32)
  set(ZEMRA_STDOLE_DIR /usr/lib/i386-linux-gnu/wine/i386-windows)
endif()

# zemra_windows_component(<Name> SOURCES ... LIBS ...): <Name>.dll with the four entry points of
# exports.def, its type library as resource 1 of type TYPELIB, its registration script as resource
# 102 of type REGISTRY, text resource 100 and the version information, linked statically against
# the C++ runtime.
function(zemra_windows_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  string(TOUPPER ${name} ZEMRA_UPPER_NAME)
  set(ZEMRA_NAME ${name})
  set(idl ${CMAKE_CURRENT_BINARY_DIR}/${name}.idl)
  set(ZEMRA_TLB ${CMAKE_CURRENT_BINARY_DIR}/${name}.tlb)
  add_custom_command(OUTPUT ${idl}
    COMMAND ${ZEMRA_WRITE_IDL} ${name} > ${idl}
    DEPENDS zemra_write_idl ${ZEMRA_WRITE_IDL} ${ZEMRA_ROOT}/frame/definitions/interface_tables.cpp ${ZEMRA_ROOT}/frame/definitions/identity.h
    COMMENT "Writing ${name}.idl")
  add_custom_command(OUTPUT ${ZEMRA_TLB}
    COMMAND ${ZEMRA_WIDL} ${ZEMRA_WIDL_FLAGS} -I${ZEMRA_WINE_IDL_DIR} -L${ZEMRA_STDOLE_DIR} -t -o ${ZEMRA_TLB} ${idl}
    DEPENDS ${idl}
    COMMENT "Compiling the type library of ${name}")
  set(ZEMRA_RGS ${CMAKE_CURRENT_BINARY_DIR}/${name}.rgs)
  add_custom_command(OUTPUT ${ZEMRA_RGS}
    COMMAND ${ZEMRA_WRITE_IDL} --rgs ${name} > ${ZEMRA_RGS}
    DEPENDS zemra_write_idl ${ZEMRA_WRITE_IDL} ${ZEMRA_ROOT}/frame/definitions/interface_tables.cpp ${ZEMRA_ROOT}/frame/definitions/identity.h
    COMMENT "Writing ${name}.rgs")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc)
  configure_file(${ZEMRA_ROOT}/cmake/version_info.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${ZEMRA_TLB};${ZEMRA_RGS}")
  add_library(${name} MODULE ${ARG_SOURCES} ${rc} ${ZEMRA_ROOT}/cmake/exports.def)
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zemra_frame)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
    # The entry points are stdcall (_DllGetClassObject@12); the .def file names them plainly.
    target_link_options(${name} PRIVATE -Wl,--enable-stdcall-fixup)
  endif()
endfunction()

# Sources that stand in for Linux ones, in folders whose CMakeLists.txt stays the Linux description.
function(zemra_windows_finish)
  set_property(TARGET zemra_asp PROPERTY SOURCES ${ZEMRA_ROOT}/platform/asp/page_objects.cpp)
  zemra_windows_swap(zemra_odbc platform/odbc dsn_profile.cpp dsn_profile_windows.cpp)
  zemra_windows_swap(zemra_odbc platform/odbc driver_text.cpp driver_text_windows.cpp)
  target_link_libraries(zemra_odbc PUBLIC advapi32)
  zemra_windows_swap(zemra_net platform/net tcp_connection.cpp tcp_connection_windows.cpp)
  target_link_libraries(zemra_net PUBLIC ws2_32)
  zemra_windows_swap(zemra_upload_core upload spool_file.cpp spool_file_windows.cpp)
  zemra_windows_swap(zemra_upload_core upload item_save.cpp item_save_windows.cpp)
  zemra_windows_swap(zemra_upload_core upload body_bytes_linux.cpp body_bytes_windows.cpp)
  # The byte search calls memmem, which the Windows C runtime does not have.
  target_sources(zemra_upload_core PRIVATE ${ZEMRA_ROOT}/platform/compat/memmem.cpp)
  target_compile_options(zemra_upload_core PRIVATE -include ${ZEMRA_ROOT}/platform/compat/memmem.h)
  # Only the components and the Windows test programs are made by default.
  foreach(dir ${ZEMRA_WINDOWS_DIRS})
    get_property(targets DIRECTORY ${ZEMRA_ROOT}/${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      get_target_property(windowsProgram ${target} ZEMRA_WINDOWS_PROGRAM)
      if(type STREQUAL "EXECUTABLE" AND NOT windowsProgram)
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
      endif()
    endforeach()
  endforeach()
endfunction()

# Replaces one source of a target (in `folder`, listed by name or by full path) by its Windows counterpart.
function(zemra_windows_swap target folder linuxName windowsName)
  get_target_property(sources ${target} SOURCES)
  list(FIND sources ${linuxName} at)
  if(at LESS 0)
    list(FIND sources ${ZEMRA_ROOT}/${folder}/${linuxName} at)
  endif()
  if(at LESS 0)
    message(FATAL_ERROR "${target} has no source ${linuxName} to replace for Windows")
  endif()
  list(REMOVE_AT sources ${at})
  list(APPEND sources ${ZEMRA_ROOT}/${folder}/${windowsName})
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
endfunction()
