/*
 * Loads Qt's Turkish catalogue and installs it on the application.
 */
#include "toolkit/qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtTranslations(QCoreApplication& app, const QString& folder)
{
    // The application is the parent, so the translator lives as long as it is needed.
    auto* translator = new QTranslator(&app);
    // "qtbase" holds the widgets' and the dialogs' texts; QTranslator tries
    // tr_TR, then tr.
    if (!translator->load(QLocale(QLocale::Turkish, QLocale::Turkey), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                                           : folder)) {
        // Without this, a translator that failed to load would stay among the application's
        // children until exit.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
