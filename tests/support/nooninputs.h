#pragma once

#include "tracker/trackerengine.h"

#include <QString>
#include <QTime>

// What the engine reads, as a calculation would have written it: noon on
// 21 June in Ankara, the target as the test sets it.
struct NoonInputs : TrackerInputs
{
    QString target = QStringLiteral("100");
    QString targetText() const override { return target; }
    QString sunriseText() const override { return QStringLiteral("05:21 AM"); }
    QString sunsetText() const override { return QStringLiteral("08:20 PM"); }
    QTime clockTime() const override { return QTime(12, 0); }
    int tolerance() const override { return 2; }
    void takeInputsAndCalculate() override {}
};
