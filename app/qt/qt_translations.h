// Qt's own texts (the Yes, No, OK and Cancel of the message boxes, the file
// dialog) in the window's language, from the translations Qt ships
// (qtbase_<locale>.qm, Debian's qt6-translations-l10n). Where they are not
// installed, Qt's texts stay English and everything else works the same.
#pragma once

#include <QString>
#include <cstdint>

class QApplication;
class QTranslator;

namespace zel::qt {

// The locale of Qt's catalogue for a language identifier of the string
// table ("ja" for 1041, "zh_TW" for 1028); empty for English and for
// languages the window does not speak.
QString QtCatalogueLocale(uint16_t languageId);

// Loads Qt's catalogue of `languageId` into `translator` from `folder`
// (default: Qt's own translations folder). False when there is none.
bool LoadQtCatalogue(QTranslator& translator, uint16_t languageId, const QString& folder = QString());

// Installs the catalogue of `languageId` in the application (the
// translator lives as long as the application). False when there is none.
bool InstallQtTranslations(QApplication& app, uint16_t languageId);

}  // namespace zel::qt
