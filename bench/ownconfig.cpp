// The benchmark's own folder of kept choices (bench/CMakeLists.txt names it),
// emptied and made the user's configuration folder before main() runs, so
// before anything reads QSettings.

#include <QDir>
#include <QString>
#include <QtGlobal>

namespace {

[[maybe_unused]] const bool ownConfig = [] {
    QDir(QStringLiteral(ZENITRA_BENCH_CONFIG)).removeRecursively();
    return qputenv("XDG_CONFIG_HOME", ZENITRA_BENCH_CONFIG);
}();

} // namespace
