/*
 * Adds the simulation button to the main window, ties it to a simulator window and starts a
 * repeating check of the state log. The button belongs to the main window, and the log timer is
 * given the button as its owner. The timer's handler keeps references to the window and the
 * simulator, so both must outlive it.
 */
#include "app/simulationcontrol.h"

#include "app/Unit1.h"
#include "port/simulatedtracker.h"
#include "port/simulatorwindow.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowplacement.h"
#include "toolkit/windowtimer.h"

#include <QPushButton>

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kLogCheckInterval{1000};

// Looks at the log once a second and reports its end once; the report stays,
// since the log does not come back.
void watchStateLog(Tanaf& window, SimulatedTracker& simulator, QObject* owner)
{
    auto* timer = new WindowTimer(QStringLiteral("simlogtmr"), kLogCheckInterval, owner);
    QObject::connect(timer, &WindowTimer::tick, timer, [&window, &simulator, timer] {
        const std::optional<QString> failure = simulator.logFailure();
        if (!failure)
            return;
        // Stopped before the report, so no later tick raises it again. The timer's address serves
        // as the report's cause, and nothing here clears it.
        timer->setEnabled(false);
        window.statusReports().raise(timer, stateLogFailureText(*failure));
    });
    timer->setEnabled(true);
}

} // namespace

QString stateLogFailureText(const QString& reason)
{
    return QStringLiteral("Benzetim kaydı yazılamadı (%1): kayıtsız sürüyor.").arg(reason);
}

QPushButton* addSimulationControl(Tanaf& window, SimulatedTracker& simulator)
{
    auto* button = new QPushButton(QStringLiteral("SİMÜLASYON"), &window);
    button->setObjectName(QStringLiteral("simulasyonbtn"));
    // A click leaves the keyboard focus where it was, and without auto-default Enter in a dialog
    // does not press the button.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setToolTip(QStringLiteral("Program benzetilmiş takipçi üzerinde çalışıyor. "
                                      "Simülatör penceresini açar."));
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QColor(0xFF, 0x8C, 0x00));
    palette.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(palette);
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);

    auto* simulatorWindow = new SimulatorWindow(simulator, &window);
    keepInsideWhenShown(simulatorWindow);
    // The simulator window is the connection's context, so the click handler goes when that window
    // does.
    QObject::connect(button, &QPushButton::clicked, simulatorWindow, [simulatorWindow] {
        simulatorWindow->show();
        // Showing a window that is already open changes nothing, so it is also brought to the
        // front and activated.
        simulatorWindow->raise();
        simulatorWindow->activateWindow();
    });
    // Set before the fitting call, which is passed no button.
    window.simulasyonbtn = button;
    window.fitSimulationMark();
    button->show();
    watchStateLog(window, simulator, button);
    return button;
}
