#pragma once

#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/lastresort.h"
#include "app/program.h"
#include "port/simulatedtracker.h"
#include "support/childprocess.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

// For a test that runs the whole program, its windows too, as its own child:
// the child's start, and the operator's close. The word between the two and
// the state log are support/childprocess.h's.

// The program as main() runs it once the application object is made: the
// options from its arguments, then runProgram with the test's hooks; 2 for a
// command line it refuses.
inline int runChildProgram(ZenitraApplication& app, const ProgramHooks& hooks)
{
    const ParseResult parsed = parseCommandLine(QCoreApplication::arguments().mid(1));
    if (!parsed.options)
        return 2;
    return runProgram(app, *parsed.options, hooks);
}

// A child's whole main(): the program on the arguments after the child's own
// first `skip`, on the simulated tracker. Once its window is shown the parent
// is told the moment the state log's t counts from ("t0=" and nanoseconds of
// the steady clock), then `started` runs.
inline int runChildProgram(int argc, char* argv[], int skip,
                           std::function<void(Tanaf& window, SimulatedTracker& simulator)> started)
{
    ProgramArguments arguments(argc, argv, skip);
    ZenitraApplication app(arguments.argc(), arguments.argv());
    ProgramHooks hooks;
    hooks.started = [&started](Tanaf& window, SimulatedTracker* simulator) {
        tellParent("t0=" + QByteArray::number(qint64(simulator->startTime().count())));
        started(window, *simulator);
    };
    return runChildProgram(app, hooks);
}

// The main window closed as the operator closes it, its question ("Çıkmak
// istiyormusunuz?") answered "Evet" once its box is there.
inline void closeAsTheOperator(Tanaf& window)
{
    auto* answer = new QTimer(qApp);
    QObject::connect(answer, &QTimer::timeout, answer, [answer] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answer->stop();
            box->button(QMessageBox::Yes)->click();
        }
    });
    answer->start(10);
    window.cikisClick(window.cikis);
}
