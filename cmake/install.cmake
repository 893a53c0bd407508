# Install rules: the program in bin/, the four component libraries in lib/zemra/ (where an installed
# zemra looks for them), the sample application and sample project in share/zemra/, the manual page,
# bash completion, the service unit and its settings file. With the prefix /usr (the package) the
# unit goes to /lib/systemd/system and the settings to /etc/zemra; any other prefix keeps them under
# itself, so `cmake --install build --prefix DIR` never writes outside DIR.
include(GNUInstallDirs)
set(ZEMRA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

if(TARGET zemra)
  install(TARGETS zemra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
foreach(component ORLOExport ORLOImport ZEMRAFileUpload ZEMRAMailComponent)
  if(TARGET ${component})
    install(TARGETS ${component} LIBRARY DESTINATION lib/zemra)
  endif()
endforeach()

# The sample application's pages, when the tree has them.
if(EXISTS ${PROJECT_SOURCE_DIR}/pages AND IS_DIRECTORY ${PROJECT_SOURCE_DIR}/pages)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/pages/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zemra/pages
          PATTERN CMakeLists.txt EXCLUDE PATTERN "*_test.*" EXCLUDE)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/schema/sample/product.sql DESTINATION ${CMAKE_INSTALL_DATADIR}/zemra/sample)

# Manual page and changelog compressed as Debian keeps them (no time stamp in the gzip header).
set(ZEMRA_MAN_GZ ${CMAKE_BINARY_DIR}/packaging/zemra.1.gz)
set(ZEMRA_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${ZEMRA_MAN_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${ZEMRA_PACKAGING_DIR}/zemra.1 > ${ZEMRA_MAN_GZ}
  DEPENDS ${ZEMRA_PACKAGING_DIR}/zemra.1 VERBATIM)
add_custom_command(OUTPUT ${ZEMRA_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${ZEMRA_PACKAGING_DIR}/changelog > ${ZEMRA_CHANGELOG_GZ}
  DEPENDS ${ZEMRA_PACKAGING_DIR}/changelog VERBATIM)
add_custom_target(zemra_install_files ALL DEPENDS ${ZEMRA_MAN_GZ} ${ZEMRA_CHANGELOG_GZ})
install(FILES ${ZEMRA_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZEMRA_PACKAGING_DIR}/zemra.bash-completion DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME zemra)
install(FILES ${ZEMRA_PACKAGING_DIR}/copyright ${ZEMRA_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zemra)

# Decided when installing, not when configuring: the package installs with the prefix /usr.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    set(zemra_unit_dir /lib/systemd/system)
    set(zemra_etc_dir /etc/zemra)
  else()
    set(zemra_unit_dir \"\${CMAKE_INSTALL_PREFIX}/lib/systemd/system\")
    set(zemra_etc_dir \"\${CMAKE_INSTALL_PREFIX}/etc/zemra\")
  endif()
  file(INSTALL DESTINATION \"\${zemra_unit_dir}\" TYPE FILE FILES \"${ZEMRA_PACKAGING_DIR}/zemra.service\")
  file(INSTALL DESTINATION \"\${zemra_etc_dir}\" TYPE FILE FILES \"${ZEMRA_PACKAGING_DIR}/serve.env\")
")

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
