// The string table in the five translated languages: every string of the
// English table exists in each of them, made from the English text the table
// has now, with the same printf conversions in the same order, and no
// translation is empty, a copy of the English or another string's text.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/dialog/string_table.h"
#include "app/dialog/string_translations.h"
#include "platform/locale_language.h"

namespace zel {
namespace {

// The printf conversions of a text, in order ("%%" included: a translation
// that loses it prints one character less).
std::vector<std::string> Conversions(const std::string& text) {
  static const std::regex conversion(R"(%[-+ #0]*(\*|[0-9]+)?(\.(\*|[0-9]+))?(hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGaAcspn%])");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  return found;
}

TEST(Translations, ConversionsAreFoundInOrder) {
  struct Case {
    const char* text;
    std::vector<std::string> conversions;
  } cases[] = {
      {"%d%% Read, %d%% Write", {"%d", "%%", "%d", "%%"}},
      {"%.2fTB", {"%.2f"}},
      {"Disk%d\n%dGB", {"%d", "%d"}},
      {"%s: %04X%04X%04X%04X", {"%s", "%04X", "%04X", "%04X", "%04X"}},
      {"%-12s|%5.1lf|%llu|%c", {"%-12s", "%5.1lf", "%llu", "%c"}},
      {"Usage 50%.", {}},  // a percent sign that starts no conversion
      {"No conversion here.", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Conversions(c.text), c.conversions) << c.text;
}

struct Language {
  uint16_t id;
  const char* name;
};
constexpr Language kTranslated[] = {
    {1028, "Traditional Chinese"}, {1041, "Japanese"}, {1042, "Korean"},
    {1049, "Russian"},             {2052, "Simplified Chinese"},
};

// The one translation file of a language, or null.
const TranslationFile* FileOf(uint16_t language) {
  const TranslationFile* found = nullptr;
  for (size_t f = 0; f < kTranslationFileCount; ++f) {
    if (platform::LanguageOfLocale(kTranslationFiles[f].language) != language) continue;
    EXPECT_EQ(found, nullptr) << "two files for language " << language << ": " << found->file << " and "
                              << kTranslationFiles[f].file;
    found = &kTranslationFiles[f];
  }
  return found;
}

std::map<int, const TranslatedString*> ById(const TranslationFile& file) {
  std::map<int, const TranslatedString*> byId;
  for (size_t i = 0; i < file.count; ++i) byId[file.strings[i].id] = &file.strings[i];
  return byId;
}

// Whether the text holds a word of four or more small letters, so that a
// translation equal to it was most likely not translated. Acronyms, units and
// numbers ("WWN", "ID", "4 KB", "Hex") may stay as they are.
bool HasEnglishWord(const std::string& text) { return std::regex_search(text, std::regex("[a-z]{4,}")); }

TEST(Translations, EveryStringInEveryLanguageWithTheSameConversions) {
  const std::vector<int> ids = StringIds();
  ASSERT_FALSE(ids.empty());
  for (const Language& language : kTranslated) {
    SCOPED_TRACE(language.name);
    const TranslationFile* file = FileOf(language.id);
    ASSERT_NE(file, nullptr) << "no translation file";
    const auto byId = ById(*file);
    for (int id : ids) {
      const std::string english = LoadStringW(kLangEnglish, id);
      auto it = byId.find(id);
      if (it == byId.end()) {
        ADD_FAILURE() << file->file << ": string " << id << " (\"" << english << "\") is not translated";
        continue;
      }
      const TranslatedString& s = *it->second;
      EXPECT_EQ(s.source, english) << file->file << ": string " << id
                                   << " was translated from an English text the table no longer has";
      EXPECT_NE(std::string(s.text), "") << file->file << ": string " << id;
      EXPECT_EQ(Conversions(s.text), Conversions(english)) << file->file << ": string " << id;
      EXPECT_EQ(LoadStringW(language.id, id), s.text) << id;
      if (HasEnglishWord(english)) {
        EXPECT_NE(std::string(s.text), english) << file->file << ": string " << id << " is the English text";
      }
    }
    for (const auto& [id, s] : byId)
      EXPECT_TRUE(HasString(id)) << file->file << ": string " << id << " is not in the English table";
  }
}

TEST(Translations, NoTranslationIsAnotherStringsText) {
  // Two strings share a translation only when they share their English text
  // (352, 354 and 359 do): anything else is a translation put under the
  // wrong id.
  for (const Language& language : kTranslated) {
    std::map<std::string, int> firstIdOf;
    for (int id : StringIds()) {
      const std::string text = LoadStringW(language.id, id);
      auto [it, fresh] = firstIdOf.emplace(text, id);
      if (!fresh) {
        EXPECT_EQ(LoadStringW(kLangEnglish, id), LoadStringW(kLangEnglish, it->second))
            << language.name << ": strings " << it->second << " and " << id << " are both \"" << text << "\"";
      }
    }
  }
}

TEST(Translations, TextsByLanguage) {
  struct Case {
    uint16_t language;
    int id;
    const char* text;
  } cases[] = {
      {1028, 246, "系統資訊"},
      {2052, 246, "系统信息"},
      {1041, 242, "ドライブ情報"},
      {1042, 242, "드라이브 정보"},
      {1049, 245, "Оптимизация\nсистемы"},
      {1041, 247, "処理を実行中です。完了するまで操作できません。"},
      {1049, 360,
       "Нет доступных дисков SATA! Попробуйте использовать драйвер AHCI Windows для контроллеров SATA. "
       "Окно будет закрыто."},
      {1042, 351, "서버에 연결하지 못했습니다. 인터넷 연결을 확인한 후 다시 시도하십시오."},
      {1028, 312, "此操作將清除所有資料。確定要執行嗎？"},
      {2052, 366, "有新版本的 SSD Zelvane 可用。是否立即更新？"},
      // Acronyms stay as they are.
      {1041, 251, "WWN"},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadStringW(c.language, c.id), c.text) << c.language << " " << c.id;
}

TEST(Translations, OtherLanguagesAndUnknownIdsFallBack) {
  // A language without a table shows English; an id the English table lacks
  // gives nothing in any language.
  for (uint16_t language : {uint16_t{3076}, uint16_t{1036}, uint16_t{0}, uint16_t{0xFFFF}}) {
    EXPECT_EQ(LoadStringW(language, 246), "System Info") << language;
    EXPECT_EQ(LoadStringW(language, 367), "Info") << language;
  }
  for (const Language& language : kTranslated)
    for (int id : {0, -1, 133, 241, 368, 57344}) EXPECT_EQ(LoadStringW(language.id, id), "") << id;
}

}  // namespace
}  // namespace zel
