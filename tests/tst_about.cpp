#include "app/Unit1.h"
#include "support/programfixture.h"
#include "toolkit/handlerguard.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/windowtimer.h"
#include "views/hakkinda.h"
#include "views/jpegimage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Opens the about window through the about button's handler, which waits in
// the window's modal loop, and runs `whileOpen` in that loop once the window
// is up with the memo focused. A window still open afterwards is closed.
// False when the window never came up with the memo focused.
bool openAbout(Tanaf& window, const std::function<void()>& whileOpen,
               const std::function<void()>& open = {})
{
    bool reached = false;
    QElapsedTimer waited;
    waited.start();
    std::function<void()> check;
    check = [&] {
        if (hakkindaf->isVisible() && QApplication::focusWidget() == hakkindaf->Memo1) {
            reached = true;
            whileOpen();
        } else if (waited.elapsed() < 30000) {
            QTimer::singleShot(10, check);
            return;
        }
        if (hakkindaf->isVisible())
            hakkindaf->reject();
    };
    QTimer::singleShot(0, check);
    if (open)
        open();
    else
        window.hakkindaClick(window.hakkinda);
    return reached;
}

// Where both pictures stand after `steps` ticks from 0: nineteen positions,
// 10 to 180 and 0.
int angleAfter(int steps)
{
    return 10 * (steps % 19);
}

QImage photograph()
{
    QFile file(QStringLiteral(":/pictures/Image1.jpg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decodeJpeg(file.readAll()).image;
}

} // namespace

class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void init() { fixture = std::make_unique<ProgramFixture>(); }
    void cleanup() { fixture.reset(); }

    void theAboutButtonOpensIt();
    void animationStepsThroughNineteenPositions();
    void secondOpeningGoesOnWhereTheCycleIs();
    void keysWhileTheMemoHasTheFocus_data();
    void keysWhileTheMemoHasTheFocus();
    void firstShowingCentresOverTheMainWindow_data();
    void firstShowingCentresOverTheMainWindow();
    void laterShowingsKeepTheirPlace();
    void creditsHoldThePurposeLines();
    void photographLiesOverBothPictures();
    void photographThatDoesNotDecode_data();
    void photographThatDoesNotDecode();

private:
    Tanaf& main() const { return fixture->windows->main(); }
    std::unique_ptr<ProgramFixture> fixture;
};

void TestAbout::animationStepsThroughNineteenPositions()
{
    // Nothing turns before the first opening.
    QCOMPARE(hakkindaf->gunes->angle(), qint16(0));
    QCOMPARE(hakkindaf->panel->angle(), qint16(0));
    QVERIFY(!hakkindaf->anim->isEnabled());
    QCOMPARE(hakkindaf->anim->interval(), std::chrono::milliseconds(400));

    QList<int> sun;
    QList<int> panel;
    for (int tick = 0; tick < 2 * 19; ++tick) {
        hakkindaf->animTimer(hakkindaf->anim);
        sun << hakkindaf->gunes->angle();
        panel << hakkindaf->panel->angle();
    }
    QList<int> expected;
    for (int step = 1; step <= 2 * 19; ++step)
        expected << angleAfter(step);
    // 10, 20, ..., 180, 0 and again: the tick that reaches 190 shows 0.
    QCOMPARE(expected.mid(17, 3), (QList<int>{180, 0, 10}));
    QCOMPARE(sun, expected);
    QCOMPARE(panel, expected);
    QVERIFY(!sun.contains(190));
}

void TestAbout::theAboutButtonOpensIt()
{
    // The operator's click on the status bar's about button, as it is wired.
    Tanaf& w = main();
    bool animating = false;
    QVERIFY(openAbout(
        w, [&] { animating = hakkindaf->anim->isEnabled(); }, [&w] { w.hakkinda->click(); }));
    QVERIFY(animating);
}

void TestAbout::secondOpeningGoesOnWhereTheCycleIs()
{
    Tanaf& w = main();
    // The window's modal loop lets the timer tick: count those ticks, so the
    // expected angle does not depend on how long the loop ran.
    QSignalSpy ticks(hakkindaf->anim, &WindowTimer::tick);
    bool enabledWhileOpen = false;
    QVERIFY(openAbout(w, [&] {
        enabledWhileOpen = hakkindaf->anim->isEnabled();
        for (int i = 0; i < 3; ++i)
            hakkindaf->animTimer(hakkindaf->anim);
    }));
    QVERIFY(enabledWhileOpen);
    QVERIFY(!hakkindaf->isVisible());
    // Closing only hides: the animation goes on behind.
    QVERIFY(hakkindaf->anim->isEnabled());
    QCOMPARE(int(hakkindaf->gunes->angle()), angleAfter(3 + int(ticks.count())));

    int sunAtSecondOpening = -1;
    int panelAtSecondOpening = -1;
    int ticksBySecondOpening = -1;
    QVERIFY(openAbout(w, [&] {
        sunAtSecondOpening = hakkindaf->gunes->angle();
        panelAtSecondOpening = hakkindaf->panel->angle();
        ticksBySecondOpening = int(ticks.count());
    }));
    QCOMPARE(sunAtSecondOpening, angleAfter(3 + ticksBySecondOpening));
    QCOMPARE(panelAtSecondOpening, sunAtSecondOpening);
    QVERIFY(hakkindaf->anim->isEnabled());
    QVERIFY(fixture->dialogs.messages.isEmpty());
}

void TestAbout::keysWhileTheMemoHasTheFocus_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << Qt::Key_Escape << true;
    QTest::newRow("a letter") << Qt::Key_A << false;
    QTest::newRow("Enter") << Qt::Key_Return << false;
    QTest::newRow("Space") << Qt::Key_Space << false;
}

void TestAbout::keysWhileTheMemoHasTheFocus()
{
    QFETCH(Qt::Key, key);
    QFETCH(bool, closes);

    bool openAfterKey = false;
    QString memoAfterKey;
    QVERIFY(openAbout(main(), [&] {
        QTest::keyClick(QApplication::focusWidget(), key);
        openAfterKey = hakkindaf->isVisible();
        memoAfterKey = hakkindaf->Memo1->toPlainText();
    }));
    QCOMPARE(openAfterKey, !closes);
    QVERIFY(!hakkindaf->isVisible());
    // The memo is read-only: no key changes the credits.
    QCOMPARE(memoAfterKey, aboutCredits().join(QLatin1Char('\n')));
}

void TestAbout::firstShowingCentresOverTheMainWindow_data()
{
    // The main window, never shown here, has no frame yet: its frame is its
    // 792 x 156 client area, and the about window's is taken as its 384 x 526.
    // The test platform's screen is 800 x 800, and the window stays whole on it.
    QTest::addColumn<QPoint>("mainWindow");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("designed place") << QPoint(213, 457) << QPoint(800 - 384, 457 - 185);
    QTest::newRow("near the top-left corner") << QPoint(10, 20) << QPoint(214, 0);
    QTest::newRow("past the left edge") << QPoint(-300, 300) << QPoint(0, 115);
    QTest::newRow("far down and right") << QPoint(900, 700) << QPoint(800 - 384, 800 - 526);
}

void TestAbout::firstShowingCentresOverTheMainWindow()
{
    QFETCH(QPoint, mainWindow);
    QFETCH(QPoint, expected);

    Tanaf& w = main();
    w.move(mainWindow);
    QPoint place;
    QVERIFY(openAbout(w, [&] { place = hakkindaf->frameGeometry().topLeft(); }));
    QCOMPARE(place, expected);
}

void TestAbout::laterShowingsKeepTheirPlace()
{
    Tanaf& w = main();
    QPoint first;
    QVERIFY(openAbout(w, [&] {
        first = hakkindaf->pos();
        // The operator drags the window elsewhere.
        hakkindaf->move(40, 60);
    }));
    QCOMPARE(first, QPoint(800 - 384, 272));

    // The main window moves; the about window does not follow it.
    w.move(500, 500);
    QPoint second;
    QVERIFY(openAbout(w, [&] { second = hakkindaf->pos(); }));
    QCOMPARE(second, QPoint(40, 60));
    QPoint third;
    QVERIFY(openAbout(w, [&] { third = hakkindaf->pos(); }));
    QCOMPARE(third, QPoint(40, 60));
}

void TestAbout::creditsHoldThePurposeLines()
{
    const QStringList lines = hakkindaf->Memo1->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 13);
    QCOMPARE(hakkindaf->Memo1->document()->blockCount(), 13);
    const qsizetype first =
        lines.indexOf(QStringLiteral("Bu program güneş ışınılarının dünya ile hangi açıları"));
    QVERIFY(first >= 0);
    QVERIFY(first + 2 < lines.size());
    // The trailing blank is part of the line.
    QCOMPARE(lines.at(first + 1),
             QStringLiteral("yaptığını ve ışınların geliş açılarını belirlemek "));
    QCOMPARE(lines.at(first + 2), QStringLiteral("amacıyla geliştirilmitir."));
    for (const QString& line : lines)
        QVERIFY2(!line.trimmed().isEmpty(), "every line says something");
}

void TestAbout::photographLiesOverBothPictures()
{
    QVERIFY(fixture->dialogs.messages.isEmpty());
    const QImage photo = photograph();
    QCOMPARE(photo.size(), QSize(263, 250));

    const QImage shown = hakkindaf->Panel1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(385, 225));
    // The photograph is drawn unscaled from its control's top-left corner
    // (88, 0), cut at the panel's bottom, over both turning pictures: the
    // panel picture lies wholly under it.
    const QRect covered(88, 0, photo.width(), 225);
    QVERIFY(covered.contains(hakkindaf->panel->geometry()));
    int differing = 0;
    for (int y = covered.top(); y <= covered.bottom(); ++y) {
        for (int x = covered.left(); x <= covered.right(); ++x) {
            if (shown.pixel(x, y) != photo.pixel(x - 88, y))
                ++differing;
        }
    }
    QCOMPARE(differing, 0);

    // At angle 0 the sun shows left of the photograph, on the panel's colour.
    const QRgb panelColour = qRgb(0xBF, 0xE4, 0xF9);
    int sun = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < 88; ++x) {
            if (shown.pixel(x, y) != panelColour)
                ++sun;
        }
    }
    QVERIFY2(sun > 500, qPrintable(QString::number(sun)));
}

void TestAbout::photographThatDoesNotDecode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("no JPEG") << QByteArray("GIF89a\x01\x00\x01\x00");
    QTest::newRow("a start marker only") << QByteArray("\xff\xd8\xff");
}

void TestAbout::photographThatDoesNotDecode()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(!hakkindaf->Image1->pixmap().isNull());
    runHandler(fixture->dialogs, [&] { hakkindaf->setPhotograph(bytes); });
    QCOMPARE(fixture->dialogs.messages.size(), 1);
    QVERIFY2(
        fixture->dialogs.messages.first().startsWith(QStringLiteral("Fotoğraf gösterilemiyor: ")),
        qPrintable(fixture->dialogs.messages.first()));
    // No photograph, and the window still opens and closes.
    QVERIFY(hakkindaf->Image1->pixmap().isNull());
    QVERIFY(openAbout(main(), [] { QTest::keyClick(hakkindaf->Memo1, Qt::Key_Escape); }));
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
