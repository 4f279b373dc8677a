// The translated string tables, generated at build time from the
// translators' files (translations/ssdzelvane_*.ts, Qt Linguist format with
// one message per string id) by translations/ts_to_cpp.cmake. Each file
// gives one language; its strings are sorted by id. The English table is not
// among them: it is the program's own, in string_table.cpp, and the files'
// source texts are copies of it for the translators.
#pragma once

#include <cstddef>

namespace zel {

struct TranslatedString {
  int id;
  const char* source;  // the English text the translation was made from
  const char* text;    // the translation
};

struct TranslationFile {
  const char* language;  // the file's language attribute, a locale name ("ja_JP")
  const char* file;      // the file's name, for messages about it
  const TranslatedString* strings;
  size_t count;
};

extern const TranslationFile kTranslationFiles[];
extern const size_t kTranslationFileCount;

}  // namespace zel
