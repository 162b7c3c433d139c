// zenitra-sample-places FILE: writes a sample places file for a first start,
// with the decimal separator of the locale the program will run in.

#include "settings/sampleplaces.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        std::fputs("usage: zenitra-sample-places FILE\n", stderr);
        return 2;
    }
    QFile file(arguments[1]);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(samplePlacesFile()) < 0 || !file.flush()) {
        std::fprintf(stderr, "zenitra-sample-places: cannot write %s: %s\n",
                     qPrintable(arguments[1]), qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
