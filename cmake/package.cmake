# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh)
# writes ssdzelvane_<version>_<arch>.deb from the installation above.
set(ZEL_DEB_DIR ${ZEL_PACKAGING_DIR}/debian)

# Debian's own files in the package's documentation folder: the copyright
# statement and the changelog, gzipped without a name or time stamp.
install(FILES ${ZEL_DEB_DIR}/copyright DESTINATION ${ZEL_DOC_DIR})
if(ZEL_GZIP)
  set(_changelog ${ZEL_PACKAGING_OUT}/changelog.gz)
  add_custom_command(OUTPUT ${_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEL_PACKAGING_OUT}
    COMMAND sh -c "\"$1\" -9 -n -c \"$2\" > \"$3\"" sh ${ZEL_GZIP} ${ZEL_DEB_DIR}/changelog ${_changelog}
    DEPENDS ${ZEL_DEB_DIR}/changelog
    COMMENT "Compressing the package's changelog" VERBATIM)
  add_custom_target(zel_changelog ALL DEPENDS ${_changelog})
  install(FILES ${_changelog} DESTINATION ${ZEL_DOC_DIR})
endif()
# The tags lintian reports that are intended, each with its reason.
install(FILES ${ZEL_DEB_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ssdzelvane)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ssdzelvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "SSD Zelvane")
set(CPACK_PACKAGE_CONTACT "SSD Zelvane developers <developers@ssdzelvane.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ssdzelvane.org/")
# The libraries the programs link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened by name (libcurl.so.4) on the first HTTP request, so
# dpkg-shlibdeps cannot see it: the package names it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 (>= 7.68)")
# The window asks for root through pkexec; the man pages' index and the
# completion are welcome but not needed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "bash-completion")
# The synopsis, then the extended description: CPack indents each of its
# lines by one blank; "." is an empty line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "health, details and maintenance of SATA and NVMe SSDs")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "SSD Zelvane finds the machine's SATA and NVMe solid-state drives, reads
their identity and SMART health through the kernel's pass-through, and runs
self-tests, security erase, firmware updates, TRIM and a verification of a
drive against a criteria file.
.
It has a window (SSDZelvane, started from the menu through pkexec), a
command-line tool (zelvane), a monitoring service that warns in the journal
when a drive runs hot or wears out, and a timer for the scheduled TRIM.")
# The maintainer scripts: systemd learns of the units, and forgets them;
# services stop before their program goes and restart on an upgrade; a purge
# removes the settings and logs the programs wrote. They name the units of
# packaging/systemd/.
set(ZEL_UNITS)
set(ZEL_SERVICES)
foreach(unit ${ZEL_SYSTEMD_UNITS})
  get_filename_component(name ${unit} NAME)
  string(APPEND ZEL_UNITS " ${name}")
  if(name MATCHES "\\.service$")
    string(APPEND ZEL_SERVICES " ${name}")
  endif()
endforeach()
string(STRIP "${ZEL_UNITS}" ZEL_UNITS)
string(STRIP "${ZEL_SERVICES}" ZEL_SERVICES)
set(_scripts)
foreach(script postinst prerm postrm)
  configure_file(${ZEL_DEB_DIR}/${script}.in ${ZEL_PACKAGING_OUT}/debian/${script} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)
  list(APPEND _scripts ${ZEL_PACKAGING_OUT}/debian/${script})
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_scripts})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Only the programs and the files above; nothing of the build's own.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
