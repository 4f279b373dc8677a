# Brings the translators' files up to date with the English table, as Qt's
# lupdate would for a program that kept its texts in Qt:
#
#   cmake -P translations/sync_ts.cmake
#   cmake -DTABLE=<string_table.cpp> -DTS_DIR=<folder> -P translations/sync_ts.cmake
#
# For every string of app/dialog/string_table.cpp that a file lacks, a
# message is added before the end of the file, with the English as its
# source and an unfinished, empty translation. A message whose source is no
# longer the English text gets the new source and its translation is marked
# unfinished (the old text stays, for the translator to revise). Nothing
# else in the files changes. The translation test then names every string
# still to be translated.

cmake_minimum_required(VERSION 3.25)

get_filename_component(_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT TABLE)
  set(TABLE "${_root}/app/dialog/string_table.cpp")
endif()
if(NOT TS_DIR)
  set(TS_DIR "${_root}/translations")
endif()
set(_SEMI "@ZEL_SEMICOLON@")
set(_LB "@ZEL_LBRACKET@")
set(_RB "@ZEL_RBRACKET@")
set(_BS "@ZEL_BACKSLASH@")

function(_zel_protect text out)
  string(REPLACE ";" "${_SEMI}" text "${text}")
  string(REPLACE "[" "${_LB}" text "${text}")
  string(REPLACE "]" "${_RB}" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(_zel_unprotect text out)
  string(REPLACE "${_SEMI}" ";" text "${text}")
  string(REPLACE "${_LB}" "[" text "${text}")
  string(REPLACE "${_RB}" "]" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The English table: "    {id, "text"}," lines, C escapes undone, then
# written as XML text.
file(READ "${TABLE}" _table)
_zel_protect("${_table}" _table)
string(REPLACE "\n" ";" _lines "${_table}")
set(_ids "")
foreach(_line ${_lines})
  if(NOT _line MATCHES "^    {([0-9]+), \"(.*)\"},$")
    continue()
  endif()
  set(_id "${CMAKE_MATCH_1}")
  set(_text "${CMAKE_MATCH_2}")
  string(REPLACE "\\\\" "${_BS}" _text "${_text}")
  string(REPLACE "\\n" "\n" _text "${_text}")
  string(REPLACE "\\t" "\t" _text "${_text}")
  string(REPLACE "\\\"" "\"" _text "${_text}")
  string(REPLACE "${_BS}" "\\" _text "${_text}")
  string(REPLACE "&" "&amp;" _text "${_text}")
  string(REPLACE "<" "&lt;" _text "${_text}")
  string(REPLACE ">" "&gt;" _text "${_text}")
  list(APPEND _ids "${_id}")
  set(_english_${_id} "${_text}")
endforeach()
list(LENGTH _ids _count)
if(_count EQUAL 0)
  message(FATAL_ERROR "no English strings found in ${TABLE}")
endif()

file(GLOB _files "${TS_DIR}/ssdzelvane_*.ts")
foreach(_path ${_files})
  get_filename_component(_name "${_path}" NAME)
  file(READ "${_path}" _content)
  _zel_protect("${_content}" _content)
  string(REPLACE "</message>" ";" _chunks "${_content}")
  set(_out "")
  set(_present "")
  set(_revised 0)
  list(LENGTH _chunks _n)
  math(EXPR _last "${_n} - 1")
  set(_i 0)
  foreach(_chunk ${_chunks})
    if(_i LESS _last AND _chunk MATCHES "<message[^>]* id=\"zel-([0-9]+)\"")
      set(_id "${CMAKE_MATCH_1}")
      list(APPEND _present "${_id}")
      if(DEFINED _english_${_id} AND _chunk MATCHES "<source>([^<]*)</source>")
        if(NOT CMAKE_MATCH_1 STREQUAL _english_${_id})
          # Backslashes of the text would be read as references by the replace.
          string(REPLACE "\\" "\\\\" _replacement "${_english_${_id}}")
          string(REGEX REPLACE "<source>[^<]*</source>" "<source>${_replacement}</source>" _chunk "${_chunk}")
          string(REPLACE "<translation>" "<translation type=\"unfinished\">" _chunk "${_chunk}")
          math(EXPR _revised "${_revised} + 1")
        endif()
      endif()
    endif()
    if(_i LESS _last)
      string(APPEND _out "${_chunk}</message>")
    else()
      set(_tail "${_chunk}")
    endif()
    math(EXPR _i "${_i} + 1")
  endforeach()

  set(_added "")
  set(_new 0)
  foreach(_id ${_ids})
    if(NOT _id IN_LIST _present)
      string(APPEND _added "\n    <message id=\"zel-${_id}\">\n        <source>${_english_${_id}}</source>\n"
                           "        <translation type=\"unfinished\"></translation>\n    </message>")
      math(EXPR _new "${_new} + 1")
    endif()
  endforeach()
  # The new messages go after the last one, before the context closes.
  string(APPEND _out "${_added}${_tail}")
  _zel_unprotect("${_out}" _out)
  if(_new GREATER 0 OR _revised GREATER 0)
    file(WRITE "${_path}" "${_out}")
  endif()
  message(STATUS "${_name}: ${_new} added, ${_revised} with a new English source")
endforeach()
