# The Debian package, made by CPack's DEB generator from the install rules above:
#   cmake --build build -j4 && cpack --config build/CPackConfig.cmake -B build/package
# The maintainer scripts in packaging/deb register the libraries in the system registry, create the
# service user and its folders, and undo the registration on removal.
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE ZEMRA_DEB_ARCH
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zemra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zemra maintainers <maintainers@zemra.example.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "project-management server components with their host program")
set(CPACK_PACKAGE_DESCRIPTION
    "Four server-side components of a project-management web application: a project\n"
    "export into a project-exchange database and an import back (over ODBC), a\n"
    "multipart/form-data upload, and an SMTP mail sender, with the small automation\n"
    "runtime they need. The zemra program registers, describes and calls them, runs\n"
    "the export and import from the command line and serves pages, also as a\n"
    "system service.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Whatever prefix the build was configured for, the package installs into /usr.
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZEMRA_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zemra.example.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the shared libraries the files link: the driver manager's tools and the two ODBC drivers,
# adduser for the service user. A TLS library that the mail component links comes in through the
# shared-library dependencies; one it loads at run time goes into this list.
set(ZEMRA_DEB_DEPENDS "adduser, unixodbc, libsqliteodbc, odbc-postgresql")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ZEMRA_DEB_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/deb/postinst
    ${PROJECT_SOURCE_DIR}/packaging/deb/prerm
    ${PROJECT_SOURCE_DIR}/packaging/deb/postrm
    ${PROJECT_SOURCE_DIR}/packaging/deb/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only what the install rules put there belongs to the package, not the folders above it.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
