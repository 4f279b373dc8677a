#include "platform/locale_language.h"

#include "platform/text.h"

namespace zel::platform {

namespace {

constexpr uint16_t kTraditionalChinese = 1028;
constexpr uint16_t kEnglish = 1033;
constexpr uint16_t kJapanese = 1041;
constexpr uint16_t kKorean = 1042;
constexpr uint16_t kRussian = 1049;
constexpr uint16_t kSimplifiedChinese = 2052;

}  // namespace

uint16_t LanguageOfLocale(std::string_view locale) {
  // The language runs to the first '_', '.' or '@'; the territory follows a
  // '_' and runs to the codeset or the modifier.
  const size_t languageEnd = locale.find_first_of("_.@");
  const std::string language = ToLowerAscii(locale.substr(0, languageEnd));
  std::string territory;
  if (languageEnd != std::string_view::npos && locale[languageEnd] == '_') {
    std::string_view rest = locale.substr(languageEnd + 1);
    territory = ToUpperAscii(rest.substr(0, rest.find_first_of(".@")));
  }
  if (language == "ja") return kJapanese;
  if (language == "ko") return kKorean;
  if (language == "ru") return kRussian;
  if (language == "zh") {
    if (territory == "TW" || territory == "HK" || territory == "MO") return kTraditionalChinese;
    return kSimplifiedChinese;
  }
  return kEnglish;
}

uint16_t LanguageOfEnvironment(const std::function<const char*(const char*)>& lookup) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup ? lookup(name) : nullptr;
    if (value && *value) return LanguageOfLocale(value);
  }
  return kEnglish;
}

}  // namespace zel::platform
