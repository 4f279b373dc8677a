# The translated string tables: the translators' files (ssdzelvane_*.ts in
# this folder) become a generated C++ source of the application library at
# build time, so neither the libraries nor zelvane link Qt for them.
# docs/translations.md tells how to add a language or a string.
file(GLOB ZEL_TS_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/translations/ssdzelvane_*.ts)
set(ZEL_TRANSLATIONS_CPP ${CMAKE_BINARY_DIR}/generated/string_translations.cpp)
add_custom_command(
  OUTPUT ${ZEL_TRANSLATIONS_CPP}
  COMMAND ${CMAKE_COMMAND} -DTS_DIR=${CMAKE_SOURCE_DIR}/translations
          -DOUTPUT=${ZEL_TRANSLATIONS_CPP} -P ${CMAKE_SOURCE_DIR}/translations/ts_to_cpp.cmake
  DEPENDS ${ZEL_TS_FILES} ${CMAKE_SOURCE_DIR}/translations/ts_to_cpp.cmake
  COMMENT "Generating the translated string tables"
  VERBATIM)
target_sources(zel_app PRIVATE ${ZEL_TRANSLATIONS_CPP})
