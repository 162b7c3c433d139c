/*
 * Shows modal Qt boxes over the active window; each call returns once its box is closed.
 */
#include "toolkit/dialogs.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

void QtDialogs::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(kApplicationTitle), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool QtDialogs::askYesNo(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    // Esc picks No, the box's only button with a rejecting role, so it gives false.
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::input(const QString& title, const QString& prompt, const QString& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), title, prompt,
                                               QLineEdit::Normal, initial, &ok);
    // `ok` tells a cancelled box from an accepted empty text, which is returned as empty.
    return ok ? text : initial;
}
