#pragma once

#include "toolkit/dialogs.h"

// The real boxes, parented to the active window. The program speaks Turkish
// whatever the locale, and whether or not Qt's translations are installed:
// the buttons read "Tamam", "Evet", "Hayır" and "İptal".
class QtDialogs : public Dialogs
{
public:
    void message(const QString& text) override;
    bool askYesNo(const QString& caption, const QString& text) override;
    Answer askYesNoCancel(const QString& caption, const QString& text) override;
    QString input(const QString& title, const QString& prompt, const QString& initial) override;
    QString saveFileName(const QString& caption, const QString& suggested,
                         const QString& filter) override;
};
