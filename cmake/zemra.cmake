# zemra_component(<Name> SOURCES <files...> [LIBS <targets...>])
# Makes one component library <Name>.so (ORLOExport.so, ...; <Name>.dll on Windows, see windows.cmake) from its folder: the sources, the
# frame and platform linked in statically, its version information in an ELF section of its own
# (readable without loading the file), and exactly the four entry points exported.
set(ZEMRA_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

function(zemra_component name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  string(TOUPPER ${name} ZEMRA_UPPER_NAME)
  set(ZEMRA_NAME ${name})
  if(WIN32)
    zemra_windows_component(${name} SOURCES ${ARG_SOURCES} LIBS ${ARG_LIBS})
    return()
  endif()
  set(version_source ${CMAKE_CURRENT_BINARY_DIR}/${name}_version_info.cpp)
  configure_file(${ZEMRA_CMAKE_DIR}/version_info.cpp.in ${version_source} @ONLY)
  add_library(${name} MODULE ${ARG_SOURCES} ${version_source})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${ZEMRA_CMAKE_DIR}/exports.map)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} zemra_frame)
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${ZEMRA_CMAKE_DIR}/exports.map -Wl,--no-undefined)
endfunction()

# zemra_share_error_info(<program>)
# Exports the runtime's three error-information functions from a program, so that the component
# libraries it loads leave their error objects with the program's copy: one error object per thread
# for the whole process, whose code stays loaded however the libraries come and go.
function(zemra_share_error_info target)
  if(NOT WIN32)
    target_link_options(${target} PRIVATE -Wl,--dynamic-list=${ZEMRA_CMAKE_DIR}/error_info.dynlist)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${ZEMRA_CMAKE_DIR}/error_info.dynlist)
  endif()
endfunction()
