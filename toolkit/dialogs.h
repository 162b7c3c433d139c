#pragma once

#include <QString>

// The application title: the caption of the plain message boxes.
inline constexpr const char16_t* kApplicationTitle = u"Zenitra";

// The message boxes the program shows, behind an interface so that tests can
// answer them from a script. Every box is modal: the caller waits, timers go on.
class Dialogs
{
public:
    // What a box of three buttons was answered with.
    enum class Answer
    {
        Yes,
        No,
        Cancel,
    };

    virtual ~Dialogs() = default;

    // A plain box captioned with the application title "Zenitra", one OK button.
    virtual void message(const QString& text) = 0;
    // A question box with the question icon and the buttons Yes (default) and No.
    virtual bool askYesNo(const QString& caption, const QString& text) = 0;
    // A question box with the buttons Yes (default), No and Cancel; Esc and
    // the close box answer Cancel.
    virtual Answer askYesNoCancel(const QString& caption, const QString& text) = 0;
    // A one-line input box; Cancel yields `initial`.
    virtual QString input(const QString& title, const QString& prompt, const QString& initial) = 0;
    // A save dialog for a new file of the kind `filter` names ("PNG resmi
    // (*.png)"), starting at `suggested`; the path chosen, empty when cancelled.
    // Where no such dialog is (a benchmark's boxes), nothing is chosen.
    virtual QString saveFileName(const QString& /*caption*/, const QString& /*suggested*/,
                                 const QString& /*filter*/)
    {
        return {};
    }
};
