/*
 * Clicks the graph button of the main window and checks the graph window that it shows and hides.
 * The tests reach the program through main, the global resimf and the dialogs that ProgramFixture
 * records. While the graph window is visible, a new target text or the motoraciChanged signal
 * turns its two pictures; while it is hidden they keep their angles until the next showing. The
 * placement test needs no click and calls graphWindowPlace with plain rectangles.
 */
#include "app/Unit1.h"
#include "support/programfixture.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/windowplacement.h"
#include "views/resim.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestGraph : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row too, so windows, angles and recorded
    // messages start fresh every time.
    void init() { fixture = std::make_unique<ProgramFixture>(); }
    void cleanup() { fixture.reset(); }

    void buttonShowsAndHides();
    void emptyTargetIsAskedFor();
    void picturesFollowTheAnglesWhileShowing_data();
    void picturesFollowTheAnglesWhileShowing();
    void hiddenWindowTurnsNothing();
    void placeAboveTheMainWindow_data();
    void placeAboveTheMainWindow();

private:
    Tanaf& main() const { return fixture->windows->main(); }
    std::unique_ptr<ProgramFixture> fixture;
};

void TestGraph::buttonShowsAndHides()
{
    Tanaf& w = main();
    QCOMPARE(w.grafikbtn->text(), QStringLiteral("Grafik Göster"));
    w.grafikbtnClick(w.grafikbtn);
    QVERIFY(resimf->isVisible());
    QCOMPARE(w.grafikbtn->text(), QStringLiteral("Grafik Kapat"));
    // Every showing replaces the layout's 90 with the motor angle.
    QCOMPARE(resimf->panelresim->angle(), qint16(24));
    QCOMPARE(resimf->size(), QSize(Tresimf::kWidth, Tresimf::kHeight));
    w.grafikbtnClick(w.grafikbtn);
    QVERIFY(!resimf->isVisible());
    QCOMPARE(w.grafikbtn->text(), QStringLiteral("Grafik Göster"));
    QVERIFY(fixture->dialogs.messages.isEmpty());
}

void TestGraph::emptyTargetIsAskedFor()
{
    Tanaf& w = main();
    // The field refills an emptied text with "0"; without its change event it stays empty.
    w.saataciedit->blockSignals(true);
    w.saataciedit->clear();
    // Signals are back on before the click, so the setText further down reaches the program
    // normally.
    w.saataciedit->blockSignals(false);
    w.grafikbtnClick(w.grafikbtn);
    QCOMPARE(fixture->dialogs.messages, QStringList{QStringLiteral("Saat Açısını Giriniz")});
    QVERIFY(!resimf->isVisible());
    QCOMPARE(w.grafikbtn->text(), QStringLiteral("Grafik Göster"));

    // A target that is no number: the box, the window shown, the caption kept,
    // so the next click runs the showing again.
    w.saataciedit->setText(QStringLiteral("-"));
    runHandler(fixture->dialogs, [&w] { w.grafikbtnClick(w.grafikbtn); });
    // The list still holds the first message, so 2 means one more box from this click.
    QCOMPARE(fixture->dialogs.messages.size(), 2);
    QVERIFY(resimf->isVisible());
    QCOMPARE(w.grafikbtn->text(), QStringLiteral("Grafik Göster"));
}

void TestGraph::picturesFollowTheAnglesWhileShowing_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<long double>("motor");
    QTest::addColumn<int>("sunAngle");
    QTest::addColumn<int>("panelAngle");
    // 12.5 going to 12 rules out rounding halves up, and 13.5 going to 14 in the next row rules
    // out cutting the fraction off.
    QTest::newRow("halves to even, down") << QStringLiteral("12.5") << 12.5L << 12 << 12;
    QTest::newRow("halves to even, up") << QStringLiteral("13.5") << 13.5L << 14 << 14;
    QTest::newRow("below the horizon") << QStringLiteral("-30") << 24.0L << -30 << 24;
    // Angles are not reduced to one turn: 370 stays 370, and 10 would fail.
    QTest::newRow("past a turn") << QStringLiteral("370") << 156.0L << 370 << 156;
}

void TestGraph::picturesFollowTheAnglesWhileShowing()
{
    QFETCH(QString, target);
    QFETCH(long double, motor);
    QFETCH(int, sunAngle);
    QFETCH(int, panelAngle);
    Tanaf& w = main();
    w.grafikbtnClick(w.grafikbtn);
    w.saataciedit->setText(target);
    QCOMPARE(int(resimf->gunesresim->angle()), sunAngle);
    // Writing the field tells nobody, so the signal is emitted by hand to make the window take the
    // new angle.
    w.engine().motoraci = motor;
    emit w.motoraciChanged();
    QCOMPARE(int(resimf->panelresim->angle()), panelAngle);
}

void TestGraph::hiddenWindowTurnsNothing()
{
    Tanaf& w = main();
    w.saataciedit->setText(QStringLiteral("45"));
    w.engine().motoraci = 100;
    emit w.motoraciChanged();
    // 0 and 90 are the angles before a first showing, so they prove that neither change got
    // through.
    QCOMPARE(resimf->gunesresim->angle(), qint16(0));
    QCOMPARE(resimf->panelresim->angle(), qint16(90));
    // The next showing sets both from the present values.
    w.grafikbtnClick(w.grafikbtn);
    QCOMPARE(resimf->gunesresim->angle(), qint16(45));
    QCOMPARE(resimf->panelresim->angle(), qint16(100));
}

void TestGraph::placeAboveTheMainWindow_data()
{
    QTest::addColumn<QRect>("mainFrame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("place");
    const QRect screen(0, 0, 1280, 1024);
    // Room above: exactly above, left edges aligned.
    QTest::newRow("room above") << QRect(213, 600, 792, 156) << screen << QRect(213, 101, 799, 499);
    // A main window left where the graph window has no room above it: moved
    // down to the screen's top, over the main window.
    QTest::newRow("no room above")
        << QRect(213, 457, 792, 156) << screen << QRect(213, 0, 799, 499);
    // 457 - 499 is -42, above the panel, so the top of the available area, 27, is taken instead.
    QTest::newRow("below a top panel")
        << QRect(213, 457, 792, 156) << QRect(0, 27, 1280, 997) << QRect(213, 27, 799, 499);
    // 1280 - 799 leaves 481 as the largest left edge that fits.
    QTest::newRow("past the right edge")
        << QRect(900, 600, 792, 156) << screen << QRect(481, 101, 799, 499);
    QTest::newRow("past the left edge")
        << QRect(-50, 600, 792, 156) << screen << QRect(0, 101, 799, 499);
    // The right limit is that of the second screen: 1280 + 1024 - 799 = 1505.
    QTest::newRow("second screen to the right")
        << QRect(2100, 600, 792, 156) << QRect(1280, 0, 1024, 768) << QRect(1505, 101, 799, 499);
    // Just one pixel is spare across, 800 - 799, and the left edge of 1 uses it up.
    QTest::newRow("800 x 600") << QRect(1, 444, 792, 156) << QRect(0, 0, 800, 600)
                               << QRect(1, 0, 799, 499);
}

void TestGraph::placeAboveTheMainWindow()
{
    QFETCH(QRect, mainFrame);
    QFETCH(QRect, available);
    QFETCH(QRect, place);
    QCOMPARE(graphWindowPlace(mainFrame, QSize(Tresimf::kWidth, Tresimf::kHeight), available),
             place);
}

QTEST_MAIN(TestGraph)
#include "tst_graph.moc"
