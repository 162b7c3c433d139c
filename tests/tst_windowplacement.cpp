/*
 * Checks where the program's windows come to stand on screens of different sizes. Two tests feed
 * plain rectangles to the placement functions and compare the results with worked-out places, so
 * they need no window on show. The other two show real windows and measure their frames, which
 * depends on the two screens that main describes to the offscreen platform before the application
 * object exists. The expected coordinates of those two tests are therefore tied to that screen
 * description: changing a screen's size or position there means changing the rows here.
 */
#include "app/Unit1.h"
#include "settings/ayar.h"
#include "support/programfixture.h"
#include "toolkit/windowplacement.h"
#include "views/hakkinda.h"
#include "views/resim.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The main window's client area and the borderless graph window.
constexpr QSize kMainClient(792, 156);
constexpr QSize kGraph(Tresimf::kWidth, Tresimf::kHeight);
// The designed top, 457, is less than the graph window's height of 499 that the rows below expect.
// Even on a tall screen the main window therefore has to move down to clear the graph window,
// while its left edge can stay at 213.
constexpr QPoint kDesigned(213, 457);
// A window manager's title bar and borders around the main window.
constexpr QMargins kFrame(4, 24, 4, 4);

} // namespace

// Qt Test calls each _data slot first and then runs the slot of the same name once for each row,
// so the column names and types must match the QFETCH lines.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void mainAndGraphOnEveryScreen_data();
    void mainAndGraphOnEveryScreen();
    void keptInsideTheArea_data();
    void keptInsideTheArea();
    void programWindowsStayOnTheScreen_data();
    void programWindowsStayOnTheScreen();
    void placedWindowsComeBackInside_data();
    void placedWindowsComeBackInside();
};

void TestWindowPlacement::mainAndGraphOnEveryScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("mainFrame");
    QTest::addColumn<QPoint>("mainPlace");
    QTest::addColumn<QPoint>("graphPlace");

    const QSize bare = kMainClient;
    // Adds both side borders to the width and the title bar and lower border to the height: 792 +
    // 8 by 156 + 28 gives 800 x 184. That fills the width of an 800-pixel screen exactly, which is
    // why the framed rows expect a left edge of 0.
    const QSize framed = kMainClient.grownBy(kFrame);
    // Too short for both: the main window at the bottom, whole; the graph
    // window at the top behind it. Both as far right as the screen allows.
    QTest::newRow("800x600, no frames")
        << QRect(0, 0, 800, 600) << bare << QPoint(1, 444) << QPoint(1, 0);
    QTest::newRow("800x600, framed")
        << QRect(0, 0, 800, 600) << framed << QPoint(0, 416) << QPoint(0, 0);
    // Tall enough: the main window moved down to just below the graph window.
    QTest::newRow("1024x768, no frames")
        << QRect(0, 0, 1024, 768) << bare << QPoint(213, 499) << QPoint(213, 0);
    QTest::newRow("1024x768, framed")
        << QRect(0, 0, 1024, 768) << framed << QPoint(213, 499) << QPoint(213, 0);
    // The area starts at 27, so the graph window's top goes there and the main window's to 27 +
    // 499 = 526; its bottom, at 710, still fits above 768.
    QTest::newRow("1024x768 below a top panel")
        << QRect(0, 27, 1024, 741) << framed << QPoint(213, 526) << QPoint(213, 27);
    QTest::newRow("1024x768 above a bottom panel")
        << QRect(0, 0, 1024, 720) << framed << QPoint(213, 499) << QPoint(213, 0);
    QTest::newRow("1280x1024, no frames")
        << QRect(0, 0, 1280, 1024) << bare << QPoint(213, 499) << QPoint(213, 0);
    QTest::newRow("1280x1024, framed")
        << QRect(0, 0, 1280, 1024) << framed << QPoint(213, 499) << QPoint(213, 0);
    QTest::newRow("1920x1080, no frames")
        << QRect(0, 0, 1920, 1080) << bare << QPoint(213, 499) << QPoint(213, 0);
    QTest::newRow("1920x1080, framed")
        << QRect(0, 0, 1920, 1080) << framed << QPoint(213, 499) << QPoint(213, 0);
    // Just tall enough: the main window's bottom on the area's.
    QTest::newRow("exactly both tall")
        << QRect(0, 0, 1024, 499 + 184) << framed << QPoint(213, 499) << QPoint(213, 0);
    // The area is 682 high and the two windows need 499 + 184 = 683, so the main window sits on
    // the bottom edge at 682 - 184 = 498 and covers the graph window's last row.
    QTest::newRow("a row short of both")
        << QRect(0, 0, 1024, 499 + 183) << framed << QPoint(213, 498) << QPoint(213, 0);
    QTest::newRow("800x600 to the right of another screen")
        << QRect(1920, 0, 800, 600) << framed << QPoint(1920, 416) << QPoint(1920, 0);
}

void TestWindowPlacement::mainAndGraphOnEveryScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, mainFrame);
    QFETCH(QPoint, mainPlace);
    QFETCH(QPoint, graphPlace);

    const QRect main = mainWindowPlace(kDesigned, mainFrame, kGraph, available);
    const QRect graph = graphWindowPlace(main, kGraph, available);
    QCOMPARE(main, QRect(mainPlace, mainFrame));
    QCOMPARE(graph, QRect(graphPlace, kGraph));

    QVERIFY(available.contains(main));
    QVERIFY(available.contains(graph));
    // An exact fit counts as room: 683 rows needed in 683 available must leave the windows
    // touching without overlapping.
    const bool roomForBoth = kGraph.height() + mainFrame.height() <= available.height();
    QCOMPARE(graph.intersects(main), !roomForBoth);
    if (roomForBoth) {
        // QRect::bottom() is the last row inside the rectangle, top + height - 1, so one more
        // gives the first free row.
        QCOMPARE(graph.bottom() + 1, main.top());
        QCOMPARE(graph.left(), main.left());
    }
}

void TestWindowPlacement::keptInsideTheArea_data()
{
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("place");

    const QRect screen(0, 0, 800, 600);
    // With this size the furthest place that still fits the 800 x 600 screen is 800 - 427 = 373
    // across and 600 - 454 = 146 down, the limits the next rows are built on.
    const QSize settings(427, 454);
    QTest::newRow("inside stays") << QPoint(347, 134) << settings << screen << QPoint(347, 134);
    QTest::newRow("on the bottom-right corner")
        << QPoint(373, 146) << settings << screen << QPoint(373, 146);
    QTest::newRow("past the right edge")
        << QPoint(500, 100) << settings << screen << QPoint(373, 100);
    QTest::newRow("past the bottom edge")
        << QPoint(100, 300) << settings << screen << QPoint(100, 146);
    QTest::newRow("past the top-left corner")
        << QPoint(-20, -5) << settings << screen << QPoint(0, 0);
    QTest::newRow("below a top panel")
        << QPoint(347, 10) << settings << QRect(0, 27, 800, 573) << QPoint(347, 27);
    // When the frame cannot fit, the area's top-left corner wins, so the overhang falls to the
    // right and below.
    QTest::newRow("larger than the area")
        << QPoint(50, 50) << QSize(900, 700) << screen << QPoint(0, 0);
    QTest::newRow("another screen's area")
        << QPoint(100, 100) << settings << QRect(800, 0, 1024, 768) << QPoint(800, 100);
    // An empty rectangle stands for no known screen: the wanted place must come back unchanged,
    // even with a negative coordinate.
    QTest::newRow("no screen") << QPoint(-20, 900) << settings << QRect() << QPoint(-20, 900);
}

void TestWindowPlacement::keptInsideTheArea()
{
    QFETCH(QPoint, wanted);
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, place);
    QCOMPARE(keptInside(wanted, frame, available), place);
}

void TestWindowPlacement::programWindowsStayOnTheScreen_data()
{
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QRect>("screen");
    QTest::newRow("800x600, too short for both") << kDesigned << QRect(0, 0, 800, 600);
    QTest::newRow("1024x768") << kDesigned + QPoint(800, 0) << QRect(800, 0, 1024, 768);
}

void TestWindowPlacement::programWindowsStayOnTheScreen()
{
    QFETCH(QPoint, start);
    QFETCH(QRect, screen);
    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    w.move(start);
    // Confirms that the move alone put the still hidden window on the row's screen; the checks
    // below measure against that screen.
    QCOMPARE(availableAreaOf(&w), screen);

    fixture.windows->showMain();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The test platform frames its windows, as a window manager would.
    QVERIFY(w.frameGeometry().size() != w.size());
    QVERIFY2(screen.contains(w.frameGeometry()), "the main window runs off the screen");

    w.grafikbtnClick(w.grafikbtn);
    QVERIFY(QTest::qWaitForWindowExposed(resimf));
    QVERIFY2(screen.contains(resimf->frameGeometry()), "the graph window runs off the screen");
    // Worked out from the real frame, not from kFrame, because the test platform's borders are
    // thinner than the ones assumed in the calculated rows.
    const bool roomForBoth = kGraph.height() + w.frameGeometry().height() <= screen.height();
    QCOMPARE(resimf->frameGeometry().intersects(w.frameGeometry()), !roomForBoth);

    // The settings window stands on the screen of its own place.
    ayarf->show();
    QVERIFY(QTest::qWaitForWindowExposed(ayarf));
    QVERIFY2(availableAreaOf(ayarf).contains(ayarf->frameGeometry()),
             "the settings window runs off the screen");
    ayarf->hide();

    bool aboutInside = false;
    // exec() blocks until the dialog closes, so the measuring has to be queued beforehand. The
    // timer fires inside the dialog's own event loop, takes the frame while the window is up, then
    // closes it so that exec() returns.
    QTimer::singleShot(0, hakkindaf, [&] {
        aboutInside = screen.contains(hakkindaf->frameGeometry());
        hakkindaf->close();
    });
    hakkindaf->exec();
    QVERIFY2(aboutInside, "the about window runs off the screen");
}

void TestWindowPlacement::placedWindowsComeBackInside_data()
{
    // A 300 x 200 window with the test platform's 2-pixel frame.
    QTest::addColumn<QPoint>("leftAt");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("past the bottom edge") << QPoint(100, 500) << QPoint(100, 600 - 204);
    QTest::newRow("past the top-left corner") << QPoint(-100, -40) << QPoint(0, 0);
    QTest::newRow("inside") << QPoint(20, 30) << QPoint(20, 30);
    // From x = 700 the 304-pixel frame has 100 columns left of the boundary at 800 and 204 right
    // of it, so the second screen's area is the one that applies, with its height of 768.
    QTest::newRow("mostly on the second screen") << QPoint(700, 650) << QPoint(800, 768 - 204);
    QTest::newRow("past the second screen's right edge")
        << QPoint(1700, 100) << QPoint(1824 - 304, 100);
}

void TestWindowPlacement::placedWindowsComeBackInside()
{
    QFETCH(QPoint, leftAt);
    QFETCH(QPoint, place);
    QWidget window;
    window.resize(300, 200);
    keepInsideWhenShown(&window);

    // Placed or left anywhere, every showing brings the whole window back.
    for (int showing = 0; showing < 2; ++showing) {
        window.move(leftAt);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.frameGeometry(), QRect(place, QSize(304, 204)));
        QVERIFY(availableAreaOf(&window).contains(window.frameGeometry()));
        window.hide();
    }
}

// The test platform with two screens side by side, one too short for the
// graph window above the main window and one tall enough, and window frames.
int main(int argc, char* argv[])
{
    // Declared before the application so that it is destroyed after it: the folder and the screen
    // description last as long as the platform plugin does.
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // Scale and DPI are neutral on both screens, so the coordinates in the rows are plain pixels.
    file.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "small", "x": 0, "y": 0, "width": 800, "height": 600,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "medium", "x": 800, "y": 0, "width": 1024, "height": 768,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    // The platform plugin is chosen and reads its configuration while QApplication is being
    // constructed, so the file must be closed, and thereby flushed, and this variable set before
    // that. This is also why the program has its own main in place of QTEST_MAIN.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowplacement.moc"
