#pragma once

#include <QObject>
#include <QString>

class Dialogs;
class FailingPort;
class StatusReports;
class WindowTimer;

// Tells the operator when the real port starts failing while the program runs
// (an adapter pulled out, a driver gone): the port itself never blocks a tick
// or throws into it, so without this the monitor and the drives would go on
// working on stale lines in silence. One box per spell of failures, and the
// failure in the status reports until the port answers again; a spell ends at
// a check that finds no new failure.
class PortFailureWatch : public QObject
{
    Q_OBJECT

public:
    // Without boxes (an unattended run), the status reports alone tell of it.
    PortFailureWatch(FailingPort& port, Dialogs& dialogs, StatusReports& reports, bool boxes = true,
                     QObject* parent = nullptr);

    // One look at the port's failure count; the timer calls it every second.
    void check();

private:
    FailingPort& port_;
    Dialogs& dialogs_;
    StatusReports& reports_;
    WindowTimer* timer_;
    int seenFailures_ = 0;
    bool inSpell_ = false;
    bool boxes_;
};

// What status panel 1 says while the port fails: what to do, then the
// system's error (`error`, its lines joined).
QString portFailureReportText(const QString& error);
