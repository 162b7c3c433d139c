/*
 * Passes the command line, less the program's name, to runGunesCli and returns its status.
 */
#include "solar/gunescli.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return runGunesCli(args, out, err);
}
