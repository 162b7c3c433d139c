// Status panel 1 is where the operator reads why the tracker stopped: the
// program's own reports fit it whole, and a report that names a value of any
// length keeps its beginning and shows whole under the pointer.

#include "app/Unit1.h"
#include "app/portfailurewatch.h"
#include "app/simulationcontrol.h"
#include "port/driveguard.h"
#include "solar/sunmessages.h"
#include "support/trackerfixture.h"
#include "toolkit/statuspanels.h"
#include "tracker/stopreports.h"

#include <QLabel>
#include <QLocale>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;

namespace {

GuardHold stall(std::chrono::nanoseconds silence)
{
    GuardHold hold;
    hold.cause = GuardHold::Cause::Stall;
    hold.silence = silence;
    return hold;
}

GuardHold terminalStop(int signalNumber)
{
    GuardHold hold;
    hold.cause = GuardHold::Cause::TerminalStop;
    hold.signalNumber = signalNumber;
    return hold;
}

} // namespace

class TestPanelMessages : public QObject
{
    Q_OBJECT

private slots:
    void ownReportsFitWhole_data();
    void ownReportsFitWhole();
    void longReportIsCutAtItsEnd();
};

void TestPanelMessages::ownReportsFitWhole_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");

    // The stall's length in the locale's digits: a comma in Turkish, a point in C.
    for (const char* locale : {"C", "tr_TR"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        const auto row = [locale](const char* name, const QString& text) {
            QTest::addRow("%s, %s", locale, name) << QString::fromLatin1(locale) << text;
        };
        row("motor watch", motorWatchStopText());
        row("guard, at its shortest", guardHoldText(stall(60ms)));
        row("guard, at its longest", guardHoldText(stall(10s)));
        row("guard, a thread stuck for minutes", guardHoldText(stall(999s)));
        for (int signalNumber : {SIGTSTP, SIGTTIN, SIGTTOU})
            row(sigabbrev_np(signalNumber), guardHoldText(terminalStop(signalNumber)));
        row("state log, disk full", stateLogFailureText(QStringLiteral("No space left on device")));
        row("state log, size limit", stateLogFailureText(QStringLiteral("File too large")));
        row("sun never sets", QString::fromUtf8(sunMessageText(Durum::batmaz)));
        row("sun never rises", QString::fromUtf8(sunMessageText(Durum::dogmaz)));
        row("resting text", secondCreditText());
        row("automatic run running", restingText(AutomaticRunState::Running));
        row("automatic run halted", restingText(AutomaticRunState::Halted));
        row("automatic run waiting for the morning",
            restingText(AutomaticRunState::WaitingForMorning));
        row("after a jog", jogMovedText());
    }
    QLocale::setDefault(QLocale::c());
}

void TestPanelMessages::ownReportsFitWhole()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);

    TrackerFixture f;
    Tanaf& w = f.main();
    w.Durum->setPanelText(1, text);
    const QLabel* panel = w.Durum->panel(1);
    QVERIFY2(w.Durum->showsWhole(1),
             qPrintable(QStringLiteral("%1 px of %2: %3")
                            .arg(panel->fontMetrics().horizontalAdvance(text))
                            .arg(panel->contentsRect().width())
                            .arg(text)));
    QCOMPARE(panel->text(), text);
}

void TestPanelMessages::longReportIsCutAtItsEnd()
{
    TrackerFixture f;
    Tanaf& w = f.main();
    const QString error =
        QStringLiteral("Paralel port okunamadı: /dev/parport0: Input/output error.\n"
                       "Beklenmeyen bir hata: ayrıntı için çekirdeğin iletilerine bakın "
                       "(sudo dmesg).");
    const QString report = portFailureReportText(error);
    w.Durum->setPanelText(1, report);

    const QLabel* panel = w.Durum->panel(1);
    const QString shown = panel->text();
    QVERIFY(!w.Durum->showsWhole(1));
    // What to do comes first and stays; the cut is marked at the end.
    QVERIFY2(shown.startsWith(QStringLiteral("Port okunup yazılamıyor, bağlantıyı denetleyin: ")),
             qPrintable(shown));
    QVERIFY2(shown.endsWith(u'…'), qPrintable(shown));
    QVERIFY(panel->fontMetrics().horizontalAdvance(shown) <= panel->contentsRect().width());
    // Whole under the pointer, and to whoever reads the panel's text.
    QCOMPARE(panel->toolTip(), report);
    QCOMPARE(w.Durum->panelText(1), report);
    QVERIFY(!report.contains(u'\n'));

    // A short report afterwards shows whole again.
    w.Durum->setPanelText(1, secondCreditText());
    QVERIFY(w.Durum->showsWhole(1));
    QCOMPARE(panel->text(), secondCreditText());
}

QTEST_MAIN(TestPanelMessages)
#include "tst_panelmessages.moc"
