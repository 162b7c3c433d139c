#pragma once

#include <QLocale>

class QCoreApplication;

// Qt's own texts (the standard buttons "Yes", "No", "OK", the picker's
// calendar, the line edit's menu) in the operator's language, from the
// translations that Qt ships. Installs them on the application, which owns
// them; returns false, and changes nothing, where Qt has none for the locale
// (English needs none).
bool installQtTranslations(QCoreApplication& app, const QLocale& locale);
