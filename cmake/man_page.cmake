# Builds one manual page from a page head of packaging/man/ and the docs it
# names, with lowdown. Run as a script:
#   cmake -DHEAD=... -DSOURCE_DIR=... -DOUT=page.1.gz -DLOWDOWN=... -DGZIP=...
#         -DVERSION=... -P man_page.cmake
# The head is Markdown with the page's NAME and SYNOPSIS; each line
#   @DOC docs/file.md@
# in it becomes that document: its title line is dropped, its text before
# the first "##" heading stays where the line is, and each "##" heading
# becomes a section of the page of its own (one per subcommand of cli.md),
# "###" a subsection. The page is gzipped without a name or time stamp, so
# two builds of one source give the same bytes.
cmake_minimum_required(VERSION 3.25)
foreach(v HEAD SOURCE_DIR OUT LOWDOWN GZIP VERSION)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "man_page.cmake: ${v} is not set")
  endif()
endforeach()

file(READ "${HEAD}" page)
string(REGEX MATCHALL "@DOC [^@\n]+@" docs "${page}")
foreach(marker ${docs})
  string(REGEX REPLACE "^@DOC ([^@\n]+)@$" "\\1" doc "${marker}")
  if(NOT EXISTS "${SOURCE_DIR}/${doc}")
    message(FATAL_ERROR "man_page.cmake: ${HEAD} names ${doc}, which does not exist")
  endif()
  file(READ "${SOURCE_DIR}/${doc}" text)
  # The document's title: the page has its own NAME.
  string(REGEX REPLACE "^# [^\n]*\n" "" text "${text}")
  # Notes to the docs' editors are no part of the page.
  string(REGEX REPLACE "<!--[^>]*-->\n?" "" text "${text}")
  # One level up: the document's sections become the page's sections.
  string(REGEX REPLACE "\n## " "\n# " text "\n${text}")
  string(REGEX REPLACE "\n### " "\n## " text "${text}")
  string(REPLACE "${marker}" "${text}" page "${page}")
endforeach()

string(TIMESTAMP date "%Y-%m-%d" UTC)
string(REPLACE "@VERSION@" "${VERSION}" page "${page}")
string(REPLACE "@DATE@" "${date}" page "${page}")

get_filename_component(out_dir "${OUT}" DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" roff "${OUT}")
file(WRITE "${roff}.md" "${page}")
# Options and code stay as written: no typographic dashes or quotes (a
# "--json" must not become an en dash), no superscripts (10^9 is text).
execute_process(COMMAND "${LOWDOWN}" -s -Tman --out-no-smarty --parse-no-super
                        -o "${roff}" "${roff}.md"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "man_page.cmake: lowdown failed on ${roff}.md (${status})")
endif()
# Ragged right and no hyphenation: the tables' narrow cells hold paths and
# option names that troff could neither stretch nor split well, and would
# warn about on the reader's terminal.
file(READ "${roff}" text)
string(REGEX REPLACE "(\n\\.TH [^\n]*\n)" "\\1.ad l\n.nh\n" text "${text}")
file(WRITE "${roff}" "${text}")
execute_process(COMMAND "${GZIP}" -9 -n -f "${roff}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "man_page.cmake: gzip failed on ${roff} (${status})")
endif()
