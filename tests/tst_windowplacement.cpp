#include "app/Unit1.h"
#include "app/simulationcontrol.h"
#include "port/simulatedtracker.h"
#include "port/simulatorwindow.h"
#include "settings/ayar.h"
#include "support/programfixture.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/windowplacement.h"
#include "views/daychart.h"
#include "views/hakkinda.h"
#include "views/resim.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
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
    QTest::addColumn<QRect>("graphPlace");

    const QSize bare = kMainClient;
    const QSize framed = kMainClient.grownBy(kFrame);
    // Too short for both at their designed sizes: the main window at the
    // bottom, whole; the graph window above it, its pictures scaled down to
    // the height left. Both as far right as the screen allows.
    QTest::newRow("800x480, no frames")
        << QRect(0, 0, 800, 480) << bare << QPoint(8, 324) << QRect(8, 0, 519, 324);
    QTest::newRow("800x480, framed")
        << QRect(0, 0, 800, 480) << framed << QPoint(0, 296) << QRect(0, 0, 474, 296);
    QTest::newRow("800x480 below a top panel")
        << QRect(0, 36, 800, 444) << framed << QPoint(0, 296) << QRect(0, 36, 416, 260);
    QTest::newRow("800x600, no frames")
        << QRect(0, 0, 800, 600) << bare << QPoint(8, 444) << QRect(8, 0, 711, 444);
    QTest::newRow("800x600, framed")
        << QRect(0, 0, 800, 600) << framed << QPoint(0, 416) << QRect(0, 0, 666, 416);
    // Tall enough: the main window moved down to just below the graph window.
    QTest::newRow("1024x768, no frames")
        << QRect(0, 0, 1024, 768) << bare << QPoint(213, 499) << QRect(213, 0, 799, 499);
    QTest::newRow("1024x768, framed")
        << QRect(0, 0, 1024, 768) << framed << QPoint(213, 499) << QRect(213, 0, 799, 499);
    QTest::newRow("1024x768 below a top panel")
        << QRect(0, 27, 1024, 741) << framed << QPoint(213, 526) << QRect(213, 27, 799, 499);
    QTest::newRow("1024x768 above a bottom panel")
        << QRect(0, 0, 1024, 720) << framed << QPoint(213, 499) << QRect(213, 0, 799, 499);
    QTest::newRow("1280x1024, no frames")
        << QRect(0, 0, 1280, 1024) << bare << QPoint(213, 499) << QRect(213, 0, 799, 499);
    QTest::newRow("1280x1024, framed")
        << QRect(0, 0, 1280, 1024) << framed << QPoint(213, 499) << QRect(213, 0, 799, 499);
    QTest::newRow("1920x1080, no frames")
        << QRect(0, 0, 1920, 1080) << bare << QPoint(213, 499) << QRect(213, 0, 799, 499);
    QTest::newRow("1920x1080, framed")
        << QRect(0, 0, 1920, 1080) << framed << QPoint(213, 499) << QRect(213, 0, 799, 499);
    // Just tall enough: the main window's bottom on the area's.
    QTest::newRow("exactly both tall")
        << QRect(0, 0, 1024, 499 + 184) << framed << QPoint(213, 499) << QRect(213, 0, 799, 499);
    QTest::newRow("a row short of both")
        << QRect(0, 0, 1024, 499 + 183) << framed << QPoint(213, 498) << QRect(213, 0, 797, 498);
    QTest::newRow("800x600 to the right of another screen")
        << QRect(1920, 0, 800, 600) << framed << QPoint(1920, 416) << QRect(1920, 0, 666, 416);
    // Below the smallest scale the graph window stands over the main window's top.
    QTest::newRow("too short even for the smallest pictures")
        << QRect(0, 0, 800, 300) << framed << QPoint(0, 116) << QRect(0, 0, 200, 125);
}

void TestWindowPlacement::mainAndGraphOnEveryScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, mainFrame);
    QFETCH(QPoint, mainPlace);
    QFETCH(QRect, graphPlace);

    const double scale = graphWindowScale(kGraph, mainFrame.height(), available);
    const QSize graphFrame = scaledSize(kGraph, scale);
    const QRect main = mainWindowPlace(kDesigned, mainFrame, graphFrame, available);
    const QRect graph = graphWindowPlace(main, graphFrame, available);
    QCOMPARE(main, QRect(mainPlace, mainFrame));
    QCOMPARE(graph, graphPlace);

    QVERIFY(available.contains(main));
    QVERIFY(available.contains(graph));
    // Scaled no further than it must, and keeping its proportions.
    QCOMPARE(scale == 1.0, graph.size() == kGraph);
    QVERIFY(std::abs(double(graph.width()) / graph.height() -
                     double(kGraph.width()) / kGraph.height()) < 0.01);
    const bool roomForBoth = graph.height() + mainFrame.height() <= available.height();
    QCOMPARE(roomForBoth, scale > kSmallestGraphScale);
    QCOMPARE(graph.intersects(main), !roomForBoth);
    if (roomForBoth) {
        QCOMPARE(graph.bottom() + 1, main.top());
        QCOMPARE(graph.left(), main.left());
        // Not a row more would fit above the main window.
        QVERIFY(graph.height() == kGraph.height() ||
                graph.height() == main.top() - available.top());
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
    QTest::newRow("800x480, the Raspberry Pi's touch screen")
        << QPoint(1013, 968) << QRect(800, 768, 800, 480);
    QTest::newRow("800x600, too short for both") << kDesigned << QRect(0, 0, 800, 600);
    QTest::newRow("1024x768") << kDesigned + QPoint(800, 0) << QRect(800, 0, 1024, 768);
}

void TestWindowPlacement::programWindowsStayOnTheScreen()
{
    QFETCH(QPoint, start);
    QFETCH(QRect, screen);
    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    SimulatedTracker simulated;
    QPushButton* simulation = addSimulationControl(w, simulated);
    w.move(start);
    QCOMPARE(availableAreaOf(&w), screen);

    fixture.windows->showMain();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The test platform frames its windows, as a window manager would.
    QVERIFY(w.frameGeometry().size() != w.size());
    QVERIFY2(screen.contains(w.frameGeometry()), "the main window runs off the screen");

    // The graph window whole above the main window, never under it: raising
    // the main window, as every activation of the graph window does, covers
    // nothing of it.
    w.grafikbtnClick(w.grafikbtn);
    QVERIFY(QTest::qWaitForWindowExposed(resimf));
    QVERIFY2(screen.contains(resimf->frameGeometry()), "the graph window runs off the screen");
    QVERIFY(!resimf->frameGeometry().intersects(w.frameGeometry()));
    const bool roomForBoth = kGraph.height() + w.frameGeometry().height() <= screen.height();
    QCOMPARE(resimf->scale() == 1.0, roomForBoth);
    QCOMPARE(resimf->size() == kGraph, roomForBoth);
    // Its pictures drawn smaller, not cut: the sun's, larger than the window,
    // at the window's scale; the panel, the text and the button inside it.
    QCOMPARE(resimf->gunesresim->designedSize(), QSize(800, 785));
    QVERIFY(std::abs(resimf->gunesresim->height() - 785 * resimf->scale()) <= 1);
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             resimf->panelresim, resimf->Edit1, resimf->gungrafigi})
        QVERIFY2(resimf->rect().contains(control->geometry()), qPrintable(control->objectName()));
    // The text whole from its first letter, inside its box's frame and margins;
    // at the designed size in its designed font.
    const QLineEdit* text = resimf->Edit1;
    QVERIFY(text->fontMetrics().horizontalAdvance(text->text()) + 8 <= text->width());
    QCOMPARE(text->cursorPosition(), 0);
    if (roomForBoth)
        QCOMPARE(text->font().pixelSize(), 13);

    // The day chart's way in, whole and in sight; the chart whole on the screen.
    QPushButton* dayChartButton = resimf->gungrafigi;
    const QRect button(dayChartButton->mapToGlobal(QPoint(0, 0)), dayChartButton->size());
    QVERIFY(dayChartButton->isVisible());
    QVERIFY(screen.contains(button));
    QVERIFY(!button.intersects(w.frameGeometry()));
    QTest::mouseClick(dayChartButton, Qt::LeftButton);
    auto* chart = qobject_cast<DayChart*>(QApplication::activeWindow());
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<DayChart*>(window))
            chart = found;
    }
    QVERIFY(chart != nullptr && chart->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(chart));
    QVERIFY2(screen.contains(chart->frameGeometry()), "the day chart runs off the screen");
    chart->hide();

    // The settings window and the simulator window, placed on this screen.
    ayarf->move(screen.topLeft() + QPoint(347, 134));
    ayarf->show();
    QVERIFY(QTest::qWaitForWindowExposed(ayarf));
    QVERIFY2(screen.contains(ayarf->frameGeometry()), "the settings window runs off the screen");
    ayarf->hide();
    auto* simulator = w.findChild<SimulatorWindow*>();
    QVERIFY(simulator != nullptr);
    simulator->move(screen.topLeft() + QPoint(500, 100));
    simulation->click();
    QVERIFY(QTest::qWaitForWindowExposed(simulator));
    QVERIFY2(screen.contains(simulator->frameGeometry()),
             "the simulator window runs off the screen");
    simulator->hide();

    // The about window whole; where it is shortened, its credits scroll to
    // their last line.
    bool aboutInside = false;
    bool memoInside = false; // its bottom: it is a pixel wider than the window, as designed
    bool lastLineShows = false;
    QTimer::singleShot(0, hakkindaf, [&] {
        aboutInside = screen.contains(hakkindaf->frameGeometry());
        QPlainTextEdit* memo = hakkindaf->Memo1;
        memoInside = memo->geometry().bottom() < hakkindaf->height();
        memo->moveCursor(QTextCursor::End);
        memo->ensureCursorVisible();
        lastLineShows = memo->viewport()->rect().contains(memo->cursorRect());
        hakkindaf->close();
    });
    hakkindaf->exec();
    QVERIFY2(aboutInside, "the about window runs off the screen");
    QVERIFY(memoInside);
    QVERIFY2(lastLineShows, "the credits' last line cannot be reached");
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

// The test platform with three screens, two too short for the graph window
// above the main window at its designed size and one tall enough, and window
// frames.
int main(int argc, char* argv[])
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"windowFrameMargins": true, "screens": [
        {"name": "small", "x": 0, "y": 0, "width": 800, "height": 600,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "medium", "x": 800, "y": 0, "width": 1024, "height": 768,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "touch", "x": 800, "y": 768, "width": 800, "height": 480,
         "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestWindowPlacement test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowplacement.moc"
