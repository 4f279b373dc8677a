# Turns the translators' files into the C++ table the program is built with.
#
#   cmake -DTS_DIR=<folder of ssdzelvane_*.ts> -DOUTPUT=<file.cpp> -P ts_to_cpp.cmake
#
# Each file is a Qt Linguist file (TS 2.1) whose messages are named by id
# ("zel-<string id>"), with the English text as <source> and the language's
# text as <translation>. The program must not link Qt, so instead of
# compiling the files to .qm catalogues this script writes them out as
# constant arrays (app/dialog/string_translations.h), sorted by id.
#
# What the script refuses, with the file and the message id named: a message
# without a numeric "zel-" id, an id given twice, plural forms, and an
# entity other than the five XML ones. Unfinished, vanished and obsolete
# translations are left out: the program shows English for them, and the
# string-table test names them.

cmake_minimum_required(VERSION 3.25)

if(NOT TS_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "ts_to_cpp.cmake: TS_DIR and OUTPUT must be given")
endif()

# CMake lists are separated by ';' and group on '[' and ']': those characters
# of the texts are hidden behind markers while the files are cut into lists.
set(_SEMI "@ZEL_SEMICOLON@")
set(_LB "@ZEL_LBRACKET@")
set(_RB "@ZEL_RBRACKET@")

function(_zel_fail file what)
  message(FATAL_ERROR "${file}: ${what}")
endfunction()

# XML text to the characters it stands for.
function(_zel_xml_text file id text out)
  set(rest "${text}")
  foreach(entity "&amp;" "&lt;" "&gt;" "&quot;" "&apos;")
    string(REPLACE "${entity}" "" rest "${rest}")
  endforeach()
  if(rest MATCHES "&")
    _zel_fail("${file}" "message zel-${id}: only the entities &amp; &lt; &gt; &quot; &apos; are understood")
  endif()
  string(REPLACE "&lt;" "<" text "${text}")
  string(REPLACE "&gt;" ">" text "${text}")
  string(REPLACE "&quot;" "\"" text "${text}")
  string(REPLACE "&apos;" "'" text "${text}")
  string(REPLACE "&amp;" "&" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Text as the inside of a C++ string literal (UTF-8 passes through).
function(_zel_cpp_literal text out)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(GLOB _files "${TS_DIR}/ssdzelvane_*.ts")
list(SORT _files)

set(_body "")
set(_index "")
set(_n 0)
foreach(_path ${_files})
  get_filename_component(_name "${_path}" NAME)
  file(READ "${_path}" _content)
  string(REPLACE ";" "${_SEMI}" _content "${_content}")
  string(REPLACE "[" "${_LB}" _content "${_content}")
  string(REPLACE "]" "${_RB}" _content "${_content}")

  if(NOT _content MATCHES "<TS[^>]* language=\"([^\"]+)\"")
    _zel_fail("${_name}" "the <TS> element has no language attribute")
  endif()
  set(_language "${CMAKE_MATCH_1}")

  string(REPLACE "</message>" ";" _messages "${_content}")
  list(REMOVE_AT _messages -1)  # what follows the last message
  set(_entries "")
  set(_ids "")
  foreach(_m ${_messages})
    if(NOT _m MATCHES "<message( [^>]*)?>")
      _zel_fail("${_name}" "a </message> without its <message>")
    endif()
    if(NOT _m MATCHES "<message[^>]* id=\"zel-([0-9]+)\"")
      _zel_fail("${_name}" "a message without an id of the form zel-<number>")
    endif()
    set(_id "${CMAKE_MATCH_1}")
    if(_id IN_LIST _ids)
      _zel_fail("${_name}" "message zel-${_id} is given twice")
    endif()
    list(APPEND _ids "${_id}")
    if(_m MATCHES "<numerusform")
      _zel_fail("${_name}" "message zel-${_id}: plural forms are not used by this program")
    endif()
    if(NOT _m MATCHES "<source>([^<]*)</source>")
      _zel_fail("${_name}" "message zel-${_id} has no <source>")
    endif()
    set(_source "${CMAKE_MATCH_1}")
    if(_m MATCHES "<translation type=\"(unfinished|vanished|obsolete)\"")
      continue()
    endif()
    if(NOT _m MATCHES "<translation>([^<]*)</translation>")
      _zel_fail("${_name}" "message zel-${_id} has no finished <translation>")
    endif()
    set(_text "${CMAKE_MATCH_1}")
    _zel_xml_text("${_name}" "${_id}" "${_source}" _source)
    _zel_xml_text("${_name}" "${_id}" "${_text}" _text)
    _zel_cpp_literal("${_source}" _source)
    _zel_cpp_literal("${_text}" _text)
    # A zero-padded key sorts the entries by id.
    string(LENGTH "${_id}" _len)
    if(_len GREATER 9)
      _zel_fail("${_name}" "message zel-${_id}: the id is too large")
    endif()
    math(EXPR _pad "9 - ${_len}")
    string(REPEAT "0" ${_pad} _zeros)
    list(APPEND _entries "${_zeros}${_id}    {${_id}, \"${_source}\", \"${_text}\"},\n")
  endforeach()
  list(SORT _entries)
  string(APPEND _body "const TranslatedString kFile${_n}[] = {\n")
  set(_count 0)
  foreach(_e ${_entries})
    string(SUBSTRING "${_e}" 9 -1 _e)
    string(APPEND _body "${_e}")
    math(EXPR _count "${_count} + 1")
  endforeach()
  if(_count EQUAL 0)
    string(APPEND _body "    {0, \"\", \"\"},\n")
  endif()
  string(APPEND _body "};\n\n")
  string(APPEND _index "    {\"${_language}\", \"${_name}\", kFile${_n}, ${_count}},\n")
  math(EXPR _n "${_n} + 1")
endforeach()

if(_n EQUAL 0)
  set(_index "    {\"\", \"\", nullptr, 0},\n")
endif()

set(_out "// Generated by translations/ts_to_cpp.cmake from translations/ssdzelvane_*.ts: do not edit.\n")
string(APPEND _out "#include \"app/dialog/string_translations.h\"\n\nnamespace zel {\n\nnamespace {\n\n")
string(APPEND _out "${_body}}  // namespace\n\n")
string(APPEND _out "const TranslationFile kTranslationFiles[] = {\n${_index}};\n")
string(APPEND _out "const size_t kTranslationFileCount = ${_n};\n\n}  // namespace zel\n")
string(REPLACE "${_SEMI}" ";" _out "${_out}")
string(REPLACE "${_LB}" "[" _out "${_out}")
string(REPLACE "${_RB}" "]" _out "${_out}")

# Written only when it changed, so an unchanged table compiles nothing again.
set(_old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" _old)
endif()
if(NOT _old STREQUAL _out)
  file(WRITE "${OUTPUT}" "${_out}")
endif()
