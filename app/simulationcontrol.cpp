#include "app/simulationcontrol.h"

#include "app/Unit1.h"
#include "port/simulatorwindow.h"

#include <QPushButton>

QPushButton* addSimulationControl(Tanaf& window, SimulatedTracker& simulator)
{
    auto* button = new QPushButton(QStringLiteral("SİMÜLASYON"), &window);
    button->setObjectName(QStringLiteral("simulasyonbtn"));
    button->setGeometry(652, 136, 106, 20);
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
    QObject::connect(button, &QPushButton::clicked, simulatorWindow, [simulatorWindow] {
        simulatorWindow->show();
        simulatorWindow->raise();
        simulatorWindow->activateWindow();
    });
    button->show();
    return button;
}
