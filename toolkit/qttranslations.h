#pragma once

#include <QString>

class QCoreApplication;

// Qt's own texts (the standard buttons, the picker's calendar, the line
// edit's menu) in Turkish, the program's language, whatever the desktop's
// locale, from the translations that Qt ships in `folder` (Qt's own folder
// unless a test names another). Installs them on the application, which owns
// them; returns false, and changes nothing, where they are missing. The
// program's own boxes read Turkish without them too (toolkit/dialogs).
bool installQtTranslations(QCoreApplication& app, const QString& folder = QString());
