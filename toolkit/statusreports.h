#pragma once

#include "toolkit/errors.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

// Reports of the timers' handlers, shown in one status-bar panel instead of a
// box: a modal box opened inside a tick stops that tick's timer until it is
// closed, and some ticks (the safety monitor above all) must never stop.
//
// Each report has a cause, any address that stands for it (the field whose text
// did not convert, the sun calculation, the port). The panel shows the latest
// report whose cause still holds, and its resting text once none does.
// Raising the report already shown, or clearing a cause that holds nothing,
// costs nothing: the 1 ms monitor does both on every tick.
//
// The tracker's thread and the windows' both report: each call holds the
// reports' lock, and the panel is shown and the watcher told under it, in the
// order of the changes (the watcher may report again from inside).
class StatusReports
{
public:
    using Show = std::function<void(const QString&)>;

    StatusReports(Show show, QString restingText);

    // Who follows the reports (the journal): told of each raise, `again` when
    // the cause already held that text, and of each clear of a cause that held
    // one (text null). One watcher at most.
    using Watch = std::function<void(const void* cause, const QString* text, bool again)>;
    void setWatch(Watch watch);

    // The cause holds and says `text`; it becomes the latest report.
    void raise(const void* cause, const QString& text);
    // The cause has gone.
    void clear(const void* cause);

    // What the panel shows while no cause holds, from now on.
    void setRestingText(const QString& text);

    bool holds(const void* cause) const;
    // What the panel shows now.
    QString shown() const;
    // The texts of the causes that hold, oldest first: the panel shows the last.
    std::vector<QString> heldTexts() const;
    // Moves on with every change of the reports held or of the resting text,
    // so that a reader keeping a copy takes one again only when it moved.
    unsigned long long revision() const;

private:
    struct Report
    {
        const void* cause;
        QString text;
    };
    void showLatest();

    mutable std::recursive_mutex mutex_;
    Show show_;
    Watch watch_;
    QString restingText_;
    QString shown_;
    std::vector<Report> reports_; // oldest first
    unsigned long long revision_ = 0;
};

// A handler error that its reader has already raised in the status reports;
// a tick that meets it reports nothing more. A click's handler shows it in a
// box like any other.
class ReportedError : public zenitra::HandlerError
{
public:
    using HandlerError::HandlerError;
};

// Runs one tick of a timer's handler. A tick never waits on a box: what goes
// wrong in it is reported under the cause `tick`, once, and stays until the
// tick next completes; an error its reader has reported already stays under
// the reader's cause.
template <typename Tick> void runTick(StatusReports& reports, const void* tick, Tick&& handler)
{
    try {
        handler();
        reports.clear(tick);
    } catch (const ReportedError&) {
    } catch (const zenitra::HandlerError& error) {
        reports.raise(tick, error.text());
    }
}
