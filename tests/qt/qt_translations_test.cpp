// Qt's own button texts in the window's language, from the catalogues Qt
// ships; a machine without them keeps Qt's English.
#include "app/qt/qt_translations.h"

#include <gtest/gtest.h>

#include <QLibraryInfo>
#include <QTranslator>

namespace zel::qt {
namespace {

TEST(QtTranslations, CatalogueOfEachLanguage) {
  struct Case {
    uint16_t language;
    const char* locale;
  } cases[] = {{1028, "zh_TW"}, {1041, "ja"}, {1042, "ko"}, {1049, "ru"}, {2052, "zh_CN"},
               {1033, ""},      {3076, ""},   {0, ""}};
  for (const Case& c : cases) EXPECT_EQ(QtCatalogueLocale(c.language), QString(c.locale)) << c.language;
}

TEST(QtTranslations, StandardButtonsSpeakTheLanguage) {
  QTranslator japanese;
  if (!LoadQtCatalogue(japanese, 1041))
    GTEST_SKIP() << "Qt's translations are not installed in "
                 << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
  // The standard buttons' texts are looked up in this context.
  EXPECT_EQ(japanese.translate("QPlatformTheme", "&Yes"), QString::fromUtf8("はい(&Y)"));
  QTranslator russian;
  ASSERT_TRUE(LoadQtCatalogue(russian, 1049));
  EXPECT_EQ(russian.translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));

  QTranslator english;
  EXPECT_FALSE(LoadQtCatalogue(english, 1033));
  QTranslator missing;
  EXPECT_FALSE(LoadQtCatalogue(missing, 1041, "/nonexistent-folder"));
}

}  // namespace
}  // namespace zel::qt
