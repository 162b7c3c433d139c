#pragma once

#include "journal/journalrow.h"
#include "tracker/runevents.h"

#include <QObject>
#include <QString>

#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class Clock;
class JournalWriter;
class EngineHost;

// Writes the operator's journal: the runs as the engine tells them, the
// reports of status panel 1 (sun messages, timer errors, the safety acts, port
// failures), the place in use when it changes, a sample a minute of program
// clock during automatic run, and the program's start and end. Every row
// carries the motor angle, the target and the lines at that moment. The rows
// go to the journal's writer, whose thread does the file work; an event that
// stops a run goes to the disk at once. A write that fails is told once in
// status panel 1; the tracking goes on.
class JournalRecorder : public QObject
{
    Q_OBJECT

public:
    JournalRecorder(JournalWriter& writer, EngineHost& host, const Clock& clock,
                    QObject* parent = nullptr);
    ~JournalRecorder() override;

    // A status report's cause that begins an event of its own, and the event
    // its end writes (none: its end is not written). Unnamed causes are reports.
    void nameCause(const void* cause, JournalEvent begins, std::optional<JournalEvent> ends);

    // "Zenitra 0.1.0; port: ...; seçenekler: ..."; then the place in use.
    void programStarted(const QString& text);
    // The windows' thread stopped answering, or answers again: `text` says
    // which. On the engine's thread.
    void windowsStall(const QString& text, bool stalled);
    // How the program ended.
    void programEnded(const QString& how);
    // How it ended inside exit(), with the tracker's thread still running.
    void programEndedInExit(const QString& how);
    // Waits until the rows so far are written and the urgent ones (the end
    // row among them) are on the disk: exit() ends the process without
    // running the writer's destructor.
    void waitUntilWritten();

private:
    void setUp();
    struct NamedCause
    {
        JournalEvent begins;
        std::optional<JournalEvent> ends;
    };
    struct HeldReport
    {
        JournalEvent ends;
        bool writeEnd;
        int times = 1;
    };

    void afterHandler(TrackerEngine::Handler handler);
    void reportChanged(const void* cause, const QString* text, bool again);
    void writeRunEvent(const RunEvent& event, const RunSnapshot& now);
    void watchBothDrivesOn(const RunSnapshot& now);
    void notePlace();
    void sampleEachMinute();
    void write(JournalEvent event, const QString& text = {}, bool sample = false);
    void failureTold(const QString& failure);
    void showFailures();
    std::optional<double> targetNow() const;

    JournalWriter& writer_;
    EngineHost& host_;
    const Clock& clock_;
    RunSnapshot last_;
    std::optional<JournalPlace> place_;
    std::optional<std::pair<QDate, int>> lastSample_; // its day and minute of the day
    std::unordered_map<const void*, NamedCause> named_;
    std::unordered_map<const void*, HeldReport> held_;
    int bothDrivesOnTicks_ = 0;
    int monitorTicks_ = 0;
    int refusedMoves_ = 0;       // automatic moves stopped at once by the forward end switch
    bool inRefusedMove_ = false; // ... one of them under way
    bool reportingFailure_ = false;
    // What the writer's thread told of failing writes, for this one's thread.
    std::mutex failuresMutex_;
    std::vector<QString> failures_;
};

// How a program's exit status reads in its end row.
QString programEndText(int status);

// The end row of a program that exit() ends from inside (a lost display, a
// library): written by an atexit handler while one of these is armed. The
// handler is registered with the first one, once the journal has written a
// row: exit handlers run in the reverse order of their registration, and
// Qt's own statics, which a row's times need, go with theirs. It switches the
// drive lines off first.
class JournalExitRow
{
public:
    explicit JournalExitRow(JournalRecorder& recorder);
    ~JournalExitRow();
    JournalExitRow(const JournalExitRow&) = delete;
    JournalExitRow& operator=(const JournalExitRow&) = delete;
};
