#pragma once

#include <QDate>
#include <QString>
#include <QTime>

class QAbstractButton;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QWidget;

// Setters for code that changes a control. In the classic toolkit, setting a
// picker's value or a list's selection from code raises no change event, and
// setting a text to the text it already holds does nothing at all; Qt emits on
// both, so windows change their controls only through these.

// Picker values and list selections: no change signal, and nothing at all
// when the value is the one held.
void setDateQuietly(QDateTimeEdit* picker, QDate date);
void setTimeQuietly(QDateTimeEdit* picker, QTime time);
void selectQuietly(QComboBox* list, int index);
void selectQuietly(QListWidget* list, int row);

// Texts and captions: nothing happens when the text is unchanged. An edit
// field's text change does raise its change signal, as in the toolkit.
void setText(QLineEdit* field, const QString& text);
void setCaption(QLabel* label, const QString& caption);
void setCaption(QAbstractButton* button, const QString& caption);
void setCaption(QWidget* window, const QString& caption);
