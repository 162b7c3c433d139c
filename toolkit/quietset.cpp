/*
 * Puts values into widgets from code without needless work or echoes. The pickers and lists are
 * set with their signals blocked, so handlers don't take the change for the operator's. The text
 * setters only skip equal values, so a real change to a line edit still emits textChanged.
 */
#include "toolkit/quietset.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>

// Setting a picker's value reformats and repaints it even when the value is
// the one it holds; automatic run sets both pickers every 2 ms.
void setDateQuietly(QDateTimeEdit* picker, QDate date)
{
    if (picker->date() == date)
        return;
    // The blocker restores the earlier signal state when it goes out of scope, even if signals
    // were already blocked.
    const QSignalBlocker blocker(picker);
    picker->setDate(date);
}

void setTimeQuietly(QDateTimeEdit* picker, QTime time)
{
    if (picker->time() == time)
        return;
    const QSignalBlocker blocker(picker);
    picker->setTime(time);
}

void selectQuietly(QComboBox* list, int index)
{
    const QSignalBlocker blocker(list);
    list->setCurrentIndex(index);
}

void selectQuietly(QListWidget* list, int row)
{
    const QSignalBlocker blocker(list);
    list->setCurrentRow(row);
}

void setText(QLineEdit* field, const QString& text)
{
    // QLineEdit::setText moves the cursor to the end and drops the selection, so rewriting an
    // equal text would disturb someone typing.
    if (field->text() != text)
        field->setText(text);
}

void setCaption(QLabel* label, const QString& caption)
{
    if (label->text() != caption)
        label->setText(caption);
}

void setCaption(QAbstractButton* button, const QString& caption)
{
    if (button->text() != caption)
        button->setText(caption);
}

void setCaption(QWidget* window, const QString& caption)
{
    if (window->windowTitle() != caption)
        window->setWindowTitle(caption);
}
