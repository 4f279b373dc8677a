// The user-interface language of a POSIX locale. The program speaks six
// languages, named by the platform's language identifiers: 1028 Traditional
// Chinese, 1033 English, 1041 Japanese, 1042 Korean, 1049 Russian and 2052
// Simplified Chinese. A locale in any other language gets English.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace zel::platform {

// The language of a locale name of the form language[_territory][.codeset]
// [@modifier], as LANG and the LC_* variables hold it ("ja_JP.UTF-8",
// "zh_TW.Big5", "ru_RU@euro"): zh_TW, zh_HK and zh_MO give 1028; zh_CN,
// zh_SG and a Chinese locale of any other territory, or none, give 2052;
// ja 1041, ko 1042 and ru 1049 in any territory; everything else ("C",
// "POSIX", "en_US", "kok_IN", an empty name) 1033. The language part is
// compared without regard to case, and only whole: "kok" is not "ko".
uint16_t LanguageOfLocale(std::string_view locale);

// The language of the user's locale as the C library chooses the locale of
// its messages: the first of LC_ALL, LC_MESSAGES and LANG that is set and
// not empty; English when none is. `lookup` reads a variable (nullptr when
// it is not set), as std::getenv does.
uint16_t LanguageOfEnvironment(const std::function<const char*(const char*)>& lookup);

}  // namespace zel::platform
