#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// The program's sun against the NOAA general formulas, as the comparison tool
// prints it, at places whose zones are whole, half and three-quarter hours.
// The tool's program side reads each zone item as the main window does and
// NOAA's side takes the offset in minutes written apart: an item read a
// quarter of an hour wrong would move sunrise by 15 minutes and the target
// by about 4 degrees, far past the formulas' own differences.
class TestSolarReference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyZoneAgreesWithTheReference_data();
    void everyZoneAgreesWithTheReference();

private:
    QString output_;
};

void TestSolarReference::initTestCase()
{
    QProcess tool;
    tool.start(qEnvironmentVariable("ZENITRA_BUILD_DIR") +
                   QStringLiteral("/tools/solar-reference/solar-reference"),
               {QStringLiteral("--year"), QStringLiteral("2027"), QStringLiteral("--step"),
                QStringLiteral("30")});
    QVERIFY(tool.waitForFinished(60000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 0);
    output_ = QString::fromUtf8(tool.readAllStandardOutput());
}

void TestSolarReference::everyZoneAgreesWithTheReference_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("zone");

    QTest::newRow("Ankara") << "Ankara"
                            << "+02";
    QTest::newRow("Sydney") << "Sydney"
                            << "+10";
    QTest::newRow("Delhi") << "Delhi"
                           << "+05:30";
    QTest::newRow("Kathmandu") << "Kathmandu"
                               << "+05:45";
    QTest::newRow("St. John's") << "St. John's"
                                << "-03:30";
    QTest::newRow("Taiohae") << "Taiohae"
                             << "-09:30";
}

void TestSolarReference::everyZoneAgreesWithTheReference()
{
    QFETCH(QString, place);
    QFETCH(QString, zone);
    // The place's block: its heading, then a line per result.
    const qsizetype at = output_.indexOf(place + QStringLiteral(" ("));
    QVERIFY2(at >= 0, qPrintable(output_));
    const QString block = output_.mid(at).section(QStringLiteral("\n\n"), 0, 0);
    QVERIFY2(block.contains(QStringLiteral("zone %1,").arg(zone)), qPrintable(block));
    const QList<std::pair<const char*, double>> bounds{{"sunrise", 8.0},
                                                       {"sunset", 8.0},
                                                       {"altitude, sun up", 2.0},
                                                       {"target angle, sun up", 2.0}};
    for (const auto& [result, bound] : bounds) {
        const QRegularExpression line(QStringLiteral("\\n  %1 +([-+][0-9.]+) ")
                                          .arg(QRegularExpression::escape(QLatin1String(result))));
        const QRegularExpressionMatch match = line.match(block);
        QVERIFY2(match.hasMatch(), qPrintable(block));
        const double difference = match.captured(1).toDouble();
        QVERIFY2(std::abs(difference) < bound,
                 qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(result), block)));
    }
}

QTEST_GUILESS_MAIN(TestSolarReference)
#include "tst_solarreference.moc"
