#include "app/Unit1.h"
#include "app/clock.h"
#include "app/dialogs.h"
#include "app/services.h"
#include "app/startup.h"
#include "port/memoryport.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zenitra"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zenitra"));

    QtDialogs dialogs;
    SystemClock clock;
    MemoryPort port;
    Services services{dialogs, clock, port};
    ProgramWindows windows(services);
    windows.main().show();
    return QApplication::exec();
}
