# The translators' files are Qt Linguist files that Qt's own compiler reads
# without complaint (a file that only our generator accepts would not open in
# the translators' tools). Where lrelease is missing the check is skipped.
find_program(ZEL_LRELEASE NAMES lrelease lrelease-qt6 HINTS /usr/lib/qt6/bin /usr/lib/qt6/libexec)
if(ZEL_LRELEASE)
  foreach(ts ${ZEL_TS_FILES})
    get_filename_component(name ${ts} NAME_WE)
    add_test(NAME Translations.LinguistReads.${name}
             COMMAND ${ZEL_LRELEASE} -idbased -silent ${ts} -qm ${CMAKE_CURRENT_BINARY_DIR}/${name}.qm)
  endforeach()
endif()

# The files are in step with the English table: the update script, run on a
# copy of them, finds nothing to add or revise.
set(_sync_copy ${CMAKE_CURRENT_BINARY_DIR}/translations-sync)
add_test(NAME Translations.InStepWithTheEnglishTable
         COMMAND ${CMAKE_COMMAND} -DTS_DIR=${_sync_copy} -P ${CMAKE_SOURCE_DIR}/translations/sync_ts.cmake)
add_test(NAME Translations.InStepWithTheEnglishTable.copy
         COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/translations ${_sync_copy})
set_tests_properties(Translations.InStepWithTheEnglishTable.copy PROPERTIES FIXTURES_SETUP translations_sync_copy)
set_tests_properties(Translations.InStepWithTheEnglishTable PROPERTIES
  FIXTURES_REQUIRED translations_sync_copy
  PASS_REGULAR_EXPRESSION "ssdzelvane_zh_TW.ts: 0 added, 0 with a new English source"
  FAIL_REGULAR_EXPRESSION "[1-9][0-9]* added|[1-9][0-9]* with a new")
