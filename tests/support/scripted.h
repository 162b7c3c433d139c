#pragma once

#include "toolkit/clock.h"
#include "toolkit/dialogs.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

// Dialogs answered from a script: every box shown is recorded; questions and
// input boxes take the next queued answer of their kind (Yes / the initial
// text when none).
class ScriptedDialogs : public Dialogs
{
public:
    void message(const QString& text) override;
    bool askYesNo(const QString& caption, const QString& text) override;
    Answer askYesNoCancel(const QString& caption, const QString& text) override;
    QString input(const QString& title, const QString& prompt, const QString& initial) override;
    // Takes the next queued file name; cancelled (empty) when none is queued.
    QString saveFileName(const QString& caption, const QString& suggested,
                         const QString& filter) override;

    void queueAnswer(bool yes) { answers_.push_back(yes); }
    void queueChoice(Answer answer) { choices_.push_back(answer); }
    void queueInput(const QString& text) { inputs_.push_back(text); }
    void queueFileName(const QString& path) { fileNames_.push_back(path); }

    QStringList messages; // texts of the plain boxes, in order
    // Runs while a plain box is "open", e.g. to act as a timer tick behind it.
    std::function<void(const QString&)> whileMessageOpen;
    QStringList questions;   // "caption|text" of each question box, of either kind
    QStringList saveDialogs; // "caption|suggested|filter" of each save dialog

private:
    std::deque<bool> answers_;
    std::deque<Answer> choices_;
    std::deque<QString> inputs_;
    std::deque<QString> fileNames_;
};

// A clock that stands still until the test moves it.
class ScriptedClock : public Clock
{
public:
    explicit ScriptedClock(QDateTime start) : now_(std::move(start)) {}

    QDateTime now() const override { return now_; }
    void set(QDateTime when) { now_ = std::move(when); }
    void advanceMs(qint64 ms) { now_ = now_.addMSecs(ms); }

private:
    QDateTime now_;
};
