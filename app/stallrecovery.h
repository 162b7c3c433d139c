#pragma once

#include "app/recoverybudget.h"

#include <QObject>
#include <QString>

#include <functional>

class EngineHost;

// After a stall of the tracker's thread during automatic run (the drive guard
// held the lines off: a tick that hung, a freeze of the whole program), an
// unattended program that nobody watches goes on by itself once the thread
// runs again: a reset to the home end, which makes the count true again,
// then automatic run. Only with the motor watch on, so that a reset against
// a broken home switch stops by itself; at most kRecoveriesPerWindow in any
// kRecoveryWindow, counted by the budget across restarts. Each recovery and
// each refusal is a report of status panel 1 (and so a journal row) and a
// line on `tell`, where there is one. A motor-watch stop, an end switch found stuck and a port
// failure never come here: they stop every run, and nothing resumes.
class StallRecovery : public QObject
{
    Q_OBJECT

public:
    using Tell = std::function<void(const QString& line)>;

    // Made on the host's thread, which does the budget's file work.
    StallRecovery(EngineHost& host, RecoveryBudget budget, bool motorWatch, Tell tell,
                  QObject* parent = nullptr);

    // What an automatic run stopped by a stall comes to: a recovery, or
    // why not. The engine's signal queues it here.
    void stalled();

private:
    void report(const QString& text);

    EngineHost& host_;
    RecoveryBudget budget_;
    const bool motorWatch_;
    const Tell tell_;
    const char cause_ = 0;
};

// "Durma sonrası kurtarma 1/3: Reset, ardından otomatik çalışma"
QString recoveryText(int recoveries);
// Why a stall is not recovered from without the motor watch.
QString noRecoveryWithoutMotorWatchText();
