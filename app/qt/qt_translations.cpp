#include "app/qt/qt_translations.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace zel::qt {

QString QtCatalogueLocale(uint16_t languageId) {
  switch (languageId) {
    case 1028: return "zh_TW";
    case 1041: return "ja";
    case 1042: return "ko";
    case 1049: return "ru";
    case 2052: return "zh_CN";
    default: return QString();
  }
}

bool LoadQtCatalogue(QTranslator& translator, uint16_t languageId, const QString& folder) {
  const QString locale = QtCatalogueLocale(languageId);
  if (locale.isEmpty()) return false;
  const QString from = folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
  return translator.load("qtbase_" + locale, from);
}

bool InstallQtTranslations(QApplication& app, uint16_t languageId) {
  auto* translator = new QTranslator(&app);
  if (!LoadQtCatalogue(*translator, languageId)) {
    delete translator;
    return false;
  }
  return QApplication::installTranslator(translator);
}

}  // namespace zel::qt
