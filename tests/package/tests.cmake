# The installed programs: the Debian package built by CPack, checked unpacked
# in a temporary root (never installed on this machine), and the window's
# launcher run with stand-ins for pkexec. Label "package".
set(ZEL_PACKAGE_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})

add_test(NAME package.launcher
         COMMAND bash ${ZEL_PACKAGE_TEST_DIR}/check-launcher.sh
                 ${CMAKE_SOURCE_DIR}/packaging/launcher/ssdzelvane-launch.in)
set_tests_properties(package.launcher PROPERTIES LABELS package TIMEOUT 60)

find_program(ZEL_DPKG_DEB dpkg-deb)
if(ZEL_DPKG_DEB)
  add_test(NAME package.deb
           COMMAND bash ${ZEL_PACKAGE_TEST_DIR}/check-package.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  set_tests_properties(package.deb PROPERTIES LABELS package TIMEOUT 600)
else()
  message(STATUS "package: dpkg-deb missing; the package test is not run")
endif()
