// The window's language from the user's locale: the locale names LANG and
// the LC_* variables hold, and which variable counts.
#include "platform/locale_language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zel::platform {
namespace {

TEST(LocaleLanguage, LocaleNamesGiveTheirLanguage) {
  struct Case {
    const char* locale;
    uint16_t language;
  } cases[] = {
      {"zh_TW.UTF-8", 1028}, {"zh_TW", 1028},        {"zh_HK.Big5-HKSCS", 1028}, {"zh_MO", 1028},
      {"zh_tw.utf8", 1028},  {"zh_CN.UTF-8", 2052},  {"zh_SG.GBK", 2052},        {"zh_CN.GB18030", 2052},
      {"zh", 2052},          {"ja_JP.UTF-8", 1041},  {"ja_JP.eucJP", 1041},      {"ja", 1041},
      {"JA_jp", 1041},       {"ko_KR.UTF-8", 1042},  {"ko_KR.EUC-KR", 1042},     {"ru_RU.UTF-8", 1049},
      {"ru_UA", 1049},       {"ru_RU.KOI8-R@euro", 1049},
      // Not one of the six: English.
      {"en_US.UTF-8", 1033}, {"de_DE", 1033},        {"C", 1033},                {"C.UTF-8", 1033},
      {"POSIX", 1033},       {"", 1033},
      // Only the whole language part counts: Konkani, Jamaican Patois and
      // Rusyn-like names that begin with the same letters are not Korean,
      // Japanese or Russian.
      {"kok_IN", 1033},      {"jam_JM", 1033},       {"rue_UA", 1033},           {"zhx", 1033},
      {"_JP", 1033},         {"ja@x_TW", 1041},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << '"' << c.locale << '"';
}

TEST(LocaleLanguage, LcAllThenLcMessagesThenLang) {
  struct Case {
    std::map<std::string, std::string> environment;
    uint16_t language;
  } cases[] = {
      {{}, 1033},
      {{{"LANG", "ja_JP.UTF-8"}}, 1041},
      {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}}, 1049},
      {{{"LANG", "ja_JP.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}, {"LC_ALL", "zh_TW.UTF-8"}}, 1028},
      // LC_ALL in English wins over a translated LANG.
      {{{"LANG", "ko_KR.UTF-8"}, {"LC_ALL", "C"}}, 1033},
      // An empty variable counts as not set.
      {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, 2052},
      // Other categories do not choose the language of messages.
      {{{"LC_CTYPE", "ja_JP.UTF-8"}, {"LC_TIME", "ru_RU.UTF-8"}}, 1033},
  };
  for (const Case& c : cases) {
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(LanguageOfEnvironment(lookup), c.language) << c.environment.size();
  }
  EXPECT_EQ(LanguageOfEnvironment(nullptr), 1033);
}

}  // namespace
}  // namespace zel::platform
