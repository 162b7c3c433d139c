/*
 * Drives the settings window, reached through ayarf, as a user would: its frame, the place of its
 * controls, the tab order, and what happens to the tolerance typed into its spin. A new
 * ProgramFixture is built for each test and each data row, so text typed in one does not reach the
 * next. Tests of closing go through openModally(), which opens the window from the main window's
 * handler and runs the test's steps inside the modal event loop. The other tests show the window
 * directly or just read its properties.
 */
#include "app/Unit1.h"
#include "settings/ayar.h"
#include "support/programfixture.h"
#include "toolkit/spinedit.h"
#include "toolkit/windowtimer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Types into the tolerance spin over what it shows; "\b" is Backspace.
void retype(SpinEdit* spin, const QString& keys)
{
    // With everything selected, the first key replaces the old text, so "\b" empties the field.
    // Nothing here confirms the text or moves the focus, so the spin still holds it as typed.
    spin->selectAll();
    QTest::keyClicks(spin, keys);
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test and data row, and cleanup() after it, even when the test
    // failed.
    void init() { fixture = std::make_unique<ProgramFixture>(); }
    void cleanup() { fixture.reset(); }

    void windowFrame();
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
    void toleranceSpinAtStart();
    void tabOrderAmongTheControls();
    void toleranceReadsTheTextAsItStands_data();
    void toleranceReadsTheTextAsItStands();
    void closingKeepsOrBringsTheTolerance_data();
    void closingKeepsOrBringsTheTolerance();
    void mainWindowTicksGoOnBehindIt();

private:
    // Usable just between init() and cleanup(), while the fixture exists.
    Tanaf& window() const { return fixture->windows->main(); }
    // Opens the settings window through the main window's "Ayarlar" handler
    // and, once it is up and active with `ticks` monitor ticks behind it,
    // runs `whileOpen`, which must close it. Returns whether it ran; a window
    // that never came up is closed after a generous deadline.
    bool openModally(const std::function<void()>& whileOpen, int ticks = 0);

    std::unique_ptr<ProgramFixture> fixture;
};

// The click handler does not return until the window closes, so the steps to run inside are queued
// on a timer first. whenUp looks every 5 ms, either runs whileOpen once or queues itself again,
// and reaches these locals by reference; they last because the handler blocks.
bool TestSettings::openModally(const std::function<void()>& whileOpen, int ticks)
{
    QSignalSpy monitorTicks(window().engine().guvenliktmr, &WindowTimer::tick);
    // -1 means the window has not been seen up yet; the first look that finds it active stores the
    // tick count from which the wait is measured.
    int ticksWhenUp = -1;
    bool ran = false;
    QElapsedTimer waited;
    waited.start();
    std::function<void()> whenUp = [&] {
        const bool up = QApplication::activeModalWidget() == ayarf && ayarf->isActiveWindow();
        if (up && ticksWhenUp < 0)
            ticksWhenUp = int(monitorTicks.count());
        // With ticks at 0 this holds on the very look that finds the window up.
        if (up && monitorTicks.count() - ticksWhenUp >= ticks) {
            ran = true;
            whileOpen();
        } else if (waited.elapsed() > 30000) {
            // Closing the window ends the blocked call, so a window that stays inactive, or too
            // few ticks, makes the test fail with false and not hang.
            ayarf->reject();
        } else {
            QTimer::singleShot(5ms, whenUp);
        }
    };
    QTimer::singleShot(5ms, whenUp);
    window().AyarlarClick(window().Ayarlar);
    return ran;
}

void TestSettings::windowFrame()
{
    QCOMPARE(ayarf->windowTitle(), QStringLiteral("AYARLAR"));
    QCOMPARE(ayarf->size(), QSize(419, 426));
    // Equal limits mean the user cannot resize the window.
    QCOMPARE(ayarf->minimumSize(), ayarf->maximumSize());
    QCOMPARE(ayarf->pos(), QPoint(347, 134));
    QCOMPARE(ayarf->palette().color(QPalette::Window), QColor(0xA6, 0xCA, 0xF0));
    QVERIFY(!(ayarf->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(!(ayarf->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!ayarf->windowIcon().isNull());
    QCOMPARE(ayarf->font().pixelSize(), 11);
    // The window exists from the start of the program but stays hidden until it is asked for.
    QVERIFY(!ayarf->isVisible());
}

void TestSettings::controlsSitWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // a label's size is its caption's
    QTest::addColumn<QString>("caption");

    // The zero size is not compared: a label's size follows from its font and caption, so just its
    // position is checked.
    QTest::newRow("Label5") << "Label5" << QRect(264, 288, 0, 0) << "Hassasiyet Değ.";
    QTest::newRow("hassasiyet") << "hassasiyet" << QRect(352, 280, 57, 22) << "2";
    // The ampersand marks the shortcut letter and is part of what text() returns.
    QTest::newRow("cikis") << "cikis" << QRect(264, 312, 145, 29) << "&Çıkış";
}

void TestSettings::controlsSitWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    auto* control = ayarf->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // Being a direct child matters, as geometry is relative to the parent and the places in the
    // table are measured in the window.
    QCOMPARE(control->parentWidget(), ayarf);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->pos(), place.topLeft());
        QCOMPARE(label->text(), caption);
        // It ends before the spin begins.
        QVERIFY(label->geometry().right() < ayarf->hassasiyet->x());
        // Leaves before the geometry check, which a label with its zero size in the table would
        // fail.
        return;
    }
    QCOMPARE(control->geometry(), place);
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    else if (auto* spin = qobject_cast<SpinEdit*>(control))
        QCOMPARE(spin->text(), caption);
}

void TestSettings::toleranceSpinAtStart()
{
    SpinEdit* spin = ayarf->hassasiyet;
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 10);
    QCOMPARE(ayarf->hassasiyetValue(), 2);
    QCOMPARE(spin->palette().color(QPalette::Base), QColor(0xE6, 0xF3, 0xFB));
    // The cancel kind of bitmap button has its glyph.
    QVERIFY(!ayarf->cikis->icon().isNull());
    // Starting the program with these settings must not have raised a message.
    QVERIFY(fixture->dialogs.messages.isEmpty());
}

void TestSettings::tabOrderAmongTheControls()
{
    ayarf->show();
    QVERIFY(QTest::qWaitForWindowActive(ayarf));
    // The places list, first in the tab order, has the focus when the window
    // opens; the groups follow in their order, the exit button and the
    // tolerance between the jog and the average tilt.
    QCOMPARE(QApplication::focusWidget(), ayarf->yerler);
    // Going back from the first control wraps round to the last, hesapla, and then to se1 before
    // it; the two forward steps return the same way and wrap to yerler.
    const QList<QPair<Qt::Key, QWidget*>> steps{
        qMakePair(Qt::Key_Backtab, static_cast<QWidget*>(ayarf->hesapla)),
        qMakePair(Qt::Key_Backtab, static_cast<QWidget*>(ayarf->se1)),
        qMakePair(Qt::Key_Tab, static_cast<QWidget*>(ayarf->hesapla)),
        qMakePair(Qt::Key_Tab, static_cast<QWidget*>(ayarf->yerler)),
    };
    for (const auto& [key, next] : steps) {
        // The key goes to whichever control has the focus now, so each step carries on from the
        // one before and the order of the list matters.
        QTest::keyClick(QApplication::focusWidget(), key,
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QVERIFY2(QApplication::focusWidget() == next, qPrintable(next->objectName()));
    }
    // Between the jog and the average tilt: the exit button, then the tolerance.
    ayarf->geribtn->setFocus();
    QTest::keyClick(ayarf->geribtn, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ayarf->cikis);
    QTest::keyClick(ayarf->cikis, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ayarf->hassasiyet);
    QTest::keyClick(ayarf->hassasiyet, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ayarf->haftalik);
    ayarf->hide();
}

// The value is read while the text is still being edited: whole numbers come through even outside
// 1 to 10, and text that is no whole number gives 1.
void TestSettings::toleranceReadsTheTextAsItStands_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("tolerance");

    const QLocale c = QLocale::c();
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QTest::newRow("in range") << c << "7" << 7;
    QTest::newRow("zero, not yet brought into range") << c << "0" << 0;
    QTest::newRow("15, not yet brought into range") << c << "15" << 15;
    QTest::newRow("negative, not yet brought into range") << c << "-3" << -3;
    QTest::newRow("empty") << c << "\b" << 1;
    QTest::newRow("lone minus") << c << "-" << 1;
    QTest::newRow("lone plus") << c << "+" << 1;
    // Turkish writes the decimal point as a comma, so 2,5 is a proper number in this locale, yet
    // it still counts as unreadable and gives 1, not 2.
    QTest::newRow("decimal fraction") << turkish << "2,5" << 1;
}

void TestSettings::toleranceReadsTheTextAsItStands()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, typed);
    QFETCH(int, tolerance);
    // Set before the keys are typed, so that the typing happens under the row's locale.
    QLocale::setDefault(locale);
    ayarf->show();
    QVERIFY(QTest::qWaitForWindowActive(ayarf));
    ayarf->hassasiyet->setFocus();
    retype(ayarf->hassasiyet, typed);
    // Put back before the comparisons, because a failing QCOMPARE leaves the function at once and
    // the Turkish setting would stay for later rows.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(ayarf->hassasiyetValue(), tolerance);
    QVERIFY(fixture->dialogs.messages.isEmpty());
    ayarf->hide();
}

// Esc and the close box leave the text as typed, so 15 stays 15. The exit button, or Tab out of
// the spin, brings it into 1 to 10: 15 becomes 10 and 0 becomes 1.
void TestSettings::closingKeepsOrBringsTheTolerance_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tolerance");

    QTest::newRow("0, Esc") << "0"
                            << "Esc"
                            << "0" << 0;
    QTest::newRow("15, Esc") << "15"
                             << "Esc"
                             << "15" << 15;
    QTest::newRow("15, close box") << "15"
                                   << "close box"
                                   << "15" << 15;
    QTest::newRow("15, exit button") << "15"
                                     << "exit button"
                                     << "10" << 10;
    QTest::newRow("0, exit button") << "0"
                                    << "exit button"
                                    << "1" << 1;
    // An emptied field is not filled in on leaving: the text stays empty while the value reads 1.
    QTest::newRow("emptied, exit button") << "\b"
                                          << "exit button"
                                          << "" << 1;
    QTest::newRow("15, Tab, Esc") << "15"
                                  << "Tab, Esc"
                                  << "10" << 10;
    // Enter neither corrects the text nor closes the window; the Esc after it does the closing.
    QTest::newRow("15, Enter, Esc") << "15"
                                    << "Enter, Esc"
                                    << "15" << 15;
}

void TestSettings::closingKeepsOrBringsTheTolerance()
{
    QFETCH(QString, typed);
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(int, tolerance);

    SpinEdit* spin = ayarf->hassasiyet;
    // Starts as true so the check after closing holds for the ways that do not press Enter.
    bool openAfterEnter = true;
    const bool ran = openModally([&] {
        spin->setFocus();
        retype(spin, typed);
        if (way == u"Esc") {
            QTest::keyClick(spin, Qt::Key_Escape);
        } else if (way == u"close box") {
            ayarf->close();
        } else if (way == u"exit button") {
            QTest::mouseClick(ayarf->cikis, Qt::LeftButton);
        } else if (way == u"Tab, Esc") {
            QTest::keyClick(spin, Qt::Key_Tab);
            // Sent to the exit button directly, although Tab has moved the focus on to the control
            // after the spin. A button has no use for Esc, so Qt passes it up to the dialog, which
            // closes.
            QTest::keyClick(ayarf->cikis, Qt::Key_Escape);
        } else if (way == u"Enter, Esc") {
            QTest::keyClick(spin, Qt::Key_Return);
            // Must be read before the Esc below, which hides the window in any case.
            openAfterEnter = ayarf->isVisible();
            QTest::keyClick(spin, Qt::Key_Escape);
        }
    });
    // Comes first because the checks below mean nothing if the steps did not run inside the open
    // window.
    QVERIFY(ran);
    // exec() has returned with the cancel result, the window is hidden.
    QVERIFY(!ayarf->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The exit button too ends with the cancel result, so a caller cannot tell the ways of closing
    // apart by it.
    QCOMPARE(ayarf->result(), int(QDialog::Rejected));
    QVERIFY(openAfterEnter);
    QCOMPARE(spin->text(), text);
    QCOMPARE(ayarf->hassasiyetValue(), tolerance);
    QVERIFY(fixture->dialogs.messages.isEmpty());
}

// Shows that the modal window's own event loop keeps the monitor timer of the main window running
// while the settings are open.
void TestSettings::mainWindowTicksGoOnBehindIt()
{
    QSignalSpy monitorTicks(window().engine().guvenliktmr, &WindowTimer::tick);
    // Stays -1 if the steps do not run, which cannot pass for a tick count.
    int ticksBefore = -1;
    const bool ran = openModally(
        [&] {
            ticksBefore = int(monitorTicks.count());
            // Calls the button's handler directly, so closing here needs no mouse event or focus
            // change.
            ayarf->cikisClick(ayarf->cikis);
        },
        20);
    QVERIFY(ran);
    // This count began before the window opened, so it is at least the 20 ticks openModally()
    // waited for behind the window.
    QVERIFY(ticksBefore >= 20);
    QVERIFY(!ayarf->isVisible());
    // Opening it again works the same way: it was hidden, not destroyed.
    QVERIFY(openModally([] { QTest::keyClick(ayarf, Qt::Key_Escape); }));
    QVERIFY(!ayarf->isVisible());
}

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
