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
