# `cmake --install` in the Linux file-system layout, and the Debian package
# that CPack builds from it (docs/install.md). Included at the end of the
# top-level CMakeLists.txt, once every program target exists.
include(GNUInstallDirs)

set(ZEL_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ZEL_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The programs. The tests, benchmarks and the update server stay in the build.
foreach(program zelvane SSDZelvane ZelvaneSysTray)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

# Files that name where the window is installed (the launcher and the polkit
# action, which must agree on its path to the byte) are filled in at install
# time, from the prefix the installation really uses: `cmake --install
# --prefix`, or /usr for the package.
function(zel_install_configured source destination permissions)
  get_filename_component(name ${source} NAME_WE)
  get_filename_component(ext ${source} EXT)
  string(REGEX REPLACE "\\.in$" "" ext "${ext}")
  install(CODE "
    set(ZEL_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    configure_file(\"${source}\" \"${ZEL_PACKAGING_OUT}/install-time/${name}${ext}\" @ONLY)
    file(INSTALL \"${ZEL_PACKAGING_OUT}/install-time/${name}${ext}\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\"
         FILE_PERMISSIONS ${permissions})
  ")
endfunction()

zel_install_configured(${ZEL_PACKAGING_DIR}/launcher/ssdzelvane-launch.in ${CMAKE_INSTALL_BINDIR}
  "OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE")
zel_install_configured(${ZEL_PACKAGING_DIR}/polkit/org.ssdzelvane.window.policy.in
  ${CMAKE_INSTALL_DATADIR}/polkit-1/actions "OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ")

# The menu entry and its icon: the drawing, and pictures of it in the sizes
# the desktops ask for, rendered at build time.
install(FILES ${ZEL_PACKAGING_DIR}/desktop/ssdzelvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZEL_PACKAGING_DIR}/icons/ssdzelvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
set(ZEL_ICON_SIZES 16 22 24 32 48 64 128 256)
find_program(ZEL_RSVG_CONVERT rsvg-convert)
if(ZEL_RSVG_CONVERT)
  set(_icons)
  foreach(size ${ZEL_ICON_SIZES})
    set(png ${ZEL_PACKAGING_OUT}/icons/${size}x${size}/ssdzelvane.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEL_PACKAGING_OUT}/icons/${size}x${size}
      COMMAND ${ZEL_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${ZEL_PACKAGING_DIR}/icons/ssdzelvane.svg
      DEPENDS ${ZEL_PACKAGING_DIR}/icons/ssdzelvane.svg
      COMMENT "Rendering the ${size}x${size} icon" VERBATIM)
    list(APPEND _icons ${png})
    install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(zel_icons ALL DEPENDS ${_icons})
else()
  message(WARNING "rsvg-convert (librsvg2-bin) not found: the icon is installed as SVG only")
endif()

# The manual pages, from packaging/man/ and the docs they name.
find_program(ZEL_LOWDOWN lowdown)
find_program(ZEL_GZIP gzip)
if(ZEL_LOWDOWN AND ZEL_GZIP)
  file(GLOB _man_heads CONFIGURE_DEPENDS ${ZEL_PACKAGING_DIR}/man/*.1.md)
  file(GLOB _docs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md)
  set(_pages)
  foreach(head ${_man_heads})
    get_filename_component(page ${head} NAME)
    # A page for each program this build installs.
    string(REGEX REPLACE "\\.1\\.md$" "" program "${page}")
    if(NOT TARGET ${program} AND NOT program STREQUAL "ssdzelvane-launch")
      continue()
    endif()
    string(REGEX REPLACE "\\.md$" ".gz" page "${page}")
    set(out ${ZEL_PACKAGING_OUT}/man/${page})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZEL_PACKAGING_OUT}/man
      COMMAND ${CMAKE_COMMAND} -DHEAD=${head} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${out}
              -DLOWDOWN=${ZEL_LOWDOWN} -DGZIP=${ZEL_GZIP} -DVERSION=${PROJECT_VERSION}
              -P ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
      DEPENDS ${head} ${_docs} ${CMAKE_SOURCE_DIR}/cmake/man_page.cmake
      COMMENT "Writing the manual page ${page}" VERBATIM)
    list(APPEND _pages ${out})
  endforeach()
  add_custom_target(zel_man_pages ALL DEPENDS ${_pages})
  install(FILES ${_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(WARNING "lowdown or gzip not found: no manual pages are built or installed")
endif()

# Shell completion.
install(FILES ${ZEL_PACKAGING_DIR}/completion/zelvane
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The systemd units: the monitoring service, the tray program's timer and
# service, and any unit added to packaging/systemd/ later.
file(GLOB ZEL_SYSTEMD_UNITS CONFIGURE_DEPENDS
     ${ZEL_PACKAGING_DIR}/systemd/*.service ${ZEL_PACKAGING_DIR}/systemd/*.timer)
set(ZEL_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING
    "Where the systemd units are installed, under the prefix")
install(FILES ${ZEL_SYSTEMD_UNITS} DESTINATION ${ZEL_SYSTEMD_UNIT_DIR})

# The documents the manual pages and the units point to.
set(ZEL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ssdzelvane)
install(FILES README.md docs/install.md docs/cli.md docs/desktop-program.md docs/monitor.md
              docs/trace-log.md docs/dvt-criteria.md docs/machine-format.md docs/update-server.md
              docs/log-decryption.md docs/linux-backend.md docs/tray-program.md docs/translations.md
        DESTINATION ${ZEL_DOC_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
