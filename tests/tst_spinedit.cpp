/*
 * Checks how a SpinEdit treats typed text, focus moves, arrow steps, values set from code, its
 * signals and its look, by sending key and mouse events to a real shown window. Before a test or
 * data row runs, init() builds a fresh SpinWindow and gives the spin the focus; cleanup() destroys
 * it, so rows cannot affect one another. Test bodies usually replace the text through retype(),
 * which sends its keys by press(), then compare text() and value(). The rule running through the
 * tables is that a number out of range stays as typed until the focus moves on within the window
 * or an arrow steps it.
 */
#include "toolkit/spinedit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>

#include <memory>

namespace {

// A window with the spin (1 to 10, showing 2), another field to move the
// focus to, and a label whose shortcut Alt+D focuses that field.
struct SpinWindow
{
    // The spin and the line edit are the two widgets here that take part in tabbing, so both Tab
    // and Backtab from the spin lead to `other`.
    SpinWindow()
    {
        window.resize(200, 100);
        spin = new SpinEdit(&window);
        spin->setGeometry(10, 10, 57, 22);
        spin->setRange(1, 10);
        spin->setValue(2);
        label = new QLabel(QStringLiteral("&Diğer"), &window);
        label->move(80, 14);
        other = new QLineEdit(&window);
        other->setGeometry(10, 50, 80, 21);
        label->setBuddy(other);
    }

    // Owns the three widgets below as their parent; the raw pointers must not be deleted and are
    // valid as long as the window is.
    QWidget window;
    SpinEdit* spin = nullptr;
    QLabel* label = nullptr;
    QLineEdit* other = nullptr;
};

// Types into the widget with the focus, one key per character: "←", "→",
// "↑" and "↓" are the arrow keys, "\b" is Backspace, "\x7f" is Delete with the
// text X11 gives it; any other character is typed as itself.
void press(QWidget* target, const QString& keys)
{
    // Goes by UTF-16 unit, so a character outside the basic plane would arrive as two separate
    // keys.
    for (const QChar c : keys) {
        switch (c.unicode()) {
        case u'←':
            QTest::keyClick(target, Qt::Key_Left);
            break;
        case u'→':
            QTest::keyClick(target, Qt::Key_Right);
            break;
        case u'↑':
            QTest::keyClick(target, Qt::Key_Up);
            break;
        case u'↓':
            QTest::keyClick(target, Qt::Key_Down);
            break;
        case u'\b':
            QTest::keyClick(target, Qt::Key_Backspace);
            break;
        case 0x7f:
            // Sent with explicit text, so that the event carries character 127 and the spin has to
            // treat it as a deletion, not as a character to insert or drop.
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_Delete, QString(c), Qt::NoModifier);
            break;
        default: {
            // A key code names the key, not the letter typed, hence the upper case: "ş" (U+015F)
            // goes out as key U+015E, while the event's text stays "ş".
            const Qt::Key key = c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode()))
                                                  : Qt::Key(c.toUpper().unicode());
            QTest::sendKeyEvent(QTest::Click, target, key, QString(c), Qt::NoModifier);
            break;
        }
        }
    }
}

// The centre of one of the spin's arrow buttons, wherever the style draws them.
QPoint arrowCentre(SpinEdit* spin, QStyle::SubControl arrow)
{
    // The style lays out the buttons from this option's rectangle, symbols and frame, so these
    // must agree with how the spin is drawn, or the clicks would land beside the arrows.
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = true;
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, spin).center();
}

} // namespace

class TestSpinEdit : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void typingKeepsWhatMayBeTyped_data();
    void typingKeepsWhatMayBeTyped();
    void movingTheFocusOnBringsANumberIntoRange_data();
    void movingTheFocusOnBringsANumberIntoRange();
    void onlyAFocusMoveWithinTheWindowBringsIntoRange_data();
    void onlyAFocusMoveWithinTheWindowBringsIntoRange();
    void arrowsStepTheTextsValueWithinRange_data();
    void arrowsStepTheTextsValueWithinRange();
    void valuesFromCodeAndTheRange();
    void signalsFollowTheText();
    void onlyTheOperatorEdits_data();
    void onlyTheOperatorEdits();
    void looksLikeASpinBox();

private:
    // Replaces the spin's text by typing `keys` into it.
    void retype(const QString& keys);

    std::unique_ptr<SpinWindow> w;
};

// Waits for the window to become active before setting the focus, because
// QApplication::focusWidget() reports a widget only in the active window.
void TestSpinEdit::init()
{
    QLocale::setDefault(QLocale::c());
    w = std::make_unique<SpinWindow>();
    w->window.show();
    QVERIFY(QTest::qWaitForWindowActive(&w->window));
    w->spin->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), w->spin);
}

// Puts the C locale back for what follows a row that set the Turkish one.
void TestSpinEdit::cleanup()
{
    w.reset();
    QLocale::setDefault(QLocale::c());
}

// The first accepted key replaces the whole selected text in one change, so "\b" alone empties the
// field and "15" passes through "1". A key the spin drops leaves the selection standing for the
// next one.
void TestSpinEdit::retype(const QString& keys)
{
    w->spin->selectAll();
    press(w->spin, keys);
}

// The value column shows how a text reads: a whole number as itself even outside 1 to 10, anything
// else as the minimum, 1.
void TestSpinEdit::typingKeepsWhatMayBeTyped_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    const QLocale c = QLocale::c();
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QTest::newRow("above the range") << c << "15"
                                     << "15" << 15;
    QTest::newRow("below the range") << c << "0"
                                     << "0" << 0;
    QTest::newRow("negative") << c << "-3"
                              << "-3" << -3;
    QTest::newRow("plus sign") << c << "+7"
                               << "+7" << 7;
    QTest::newRow("lone sign") << c << "-"
                               << "-" << 1;
    QTest::newRow("letters dropped") << c << "1a2Z"
                                     << "12" << 12;
    QTest::newRow("Turkish letters dropped") << turkish << "ş3ğİ"
                                             << "3" << 3;
    QTest::newRow("blanks dropped") << c << " 1 2 "
                                    << "12" << 12;
    QTest::newRow("other symbols dropped") << c << "3*/=%e"
                                           << "3" << 3;
    QTest::newRow("point, C locale") << c << "2.5"
                                     << "2.5" << 1;
    // With the comma dropped the digits close up, so "2,5" becomes 25, not 2.
    QTest::newRow("comma dropped, C locale") << c << "2,5"
                                             << "25" << 25;
    QTest::newRow("comma, Turkish locale") << turkish << "2,5"
                                           << "2,5" << 1;
    QTest::newRow("point dropped, Turkish locale") << turkish << "2.5"
                                                   << "25" << 25;
    QTest::newRow("backspace") << c << "15\b"
                               << "1" << 1;
    QTest::newRow("emptied") << c << "\b"
                             << "" << 1;
    // The Left key puts the cursor between 1 and 5, so Delete removes the 5.
    QTest::newRow("delete with X11's 127") << c << "15←\x7f"
                                           << "1" << 1;
    // Two Left keys bring the cursor to the start, where the 4 goes in before 15.
    QTest::newRow("cursor keys move") << c << "15←←4"
                                      << "415" << 415;
}

void TestSpinEdit::typingKeepsWhatMayBeTyped()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    QFETCH(int, value);
    // The spin already exists at this point, so the Turkish rows pass only if it takes up a
    // default locale changed after its creation.
    QLocale::setDefault(locale);
    retype(keys);
    QCOMPARE(w->spin->text(), text);
    QCOMPARE(w->spin->value(), value);
}

void TestSpinEdit::movingTheFocusOnBringsANumberIntoRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");

    QTest::newRow("above the maximum") << "15"
                                       << "10" << 10;
    QTest::newRow("far above, signed") << "+120"
                                       << "10" << 10;
    QTest::newRow("below the minimum") << "0"
                                       << "1" << 1;
    QTest::newRow("negative") << "-3"
                              << "1" << 1;
    QTest::newRow("the maximum") << "10"
                                 << "10" << 10;
    QTest::newRow("the minimum") << "1"
                                 << "1" << 1;
    // A number within the range keeps the form it was typed in.
    QTest::newRow("signed, in range") << "+5"
                                      << "+5" << 5;
    QTest::newRow("leading zeros, in range") << "007"
                                             << "007" << 7;
    // A text that holds no whole number stays: it reads as the minimum.
    QTest::newRow("empty") << "\b"
                           << "" << 1;
    QTest::newRow("lone sign") << "-"
                               << "-" << 1;
    QTest::newRow("fraction") << "2.5"
                              << "2.5" << 1;
}

void TestSpinEdit::movingTheFocusOnBringsANumberIntoRange()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, value);
    retype(typed);
    QTest::keyClick(w->spin, Qt::Key_Tab);
    // Confirms that the focus really moved; otherwise the rows whose text stays the same would
    // pass without testing anything.
    QCOMPARE(QApplication::focusWidget(), w->other);
    QCOMPARE(w->spin->text(), text);
    QCOMPARE(w->spin->value(), value);
}

void TestSpinEdit::onlyAFocusMoveWithinTheWindowBringsIntoRange_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("brought");

    QTest::newRow("Tab") << "tab" << true;
    QTest::newRow("Backtab") << "backtab" << true;
    QTest::newRow("a click on another field") << "click" << true;
    QTest::newRow("a label's shortcut") << "shortcut" << true;
    QTest::newRow("focus set from code") << "code" << true;
    QTest::newRow("another window activated") << "deactivate" << false;
    QTest::newRow("the window closed") << "close" << false;
}

void TestSpinEdit::onlyAFocusMoveWithinTheWindowBringsIntoRange()
{
    QFETCH(QString, way);
    QFETCH(bool, brought);
    retype(QStringLiteral("15"));

    // Declared outside the branches because it must stay open, holding the activation, until it is
    // hidden further down.
    QWidget elsewhere;
    if (way == u"tab") {
        QTest::keyClick(w->spin, Qt::Key_Tab);
    } else if (way == u"backtab") {
        QTest::keyClick(w->spin, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (way == u"click") {
        QTest::mouseClick(w->other, Qt::LeftButton);
    } else if (way == u"shortcut") {
        // The key goes to the spin, yet Alt+D has to reach the label's shortcut, so the spin must
        // not swallow it.
        QTest::keyClick(w->spin, Qt::Key_D, Qt::AltModifier);
    } else if (way == u"code") {
        w->other->setFocus();
    } else if (way == u"deactivate") {
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    } else if (way == u"close") {
        w->window.close();
    }
    // Holds both when `other` has the focus and when no widget has it, as after the window is
    // closed.
    QVERIFY(QApplication::focusWidget() != w->spin);
    QCOMPARE(w->spin->text(), brought ? QStringLiteral("10") : QStringLiteral("15"));
    if (brought)
        return;

    // Kept, not lost: back in the window the spin still has the focus, and
    // the next move on brings the number into range.
    elsewhere.hide();
    // Closing merely hid the window, since it is not set to be deleted on close, so it can be
    // shown again with its text.
    w->window.show();
    w->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w->window));
    QCOMPARE(QApplication::focusWidget(), w->spin);
    QCOMPARE(w->spin->text(), QStringLiteral("15"));
    QTest::keyClick(w->spin, Qt::Key_Tab);
    QCOMPARE(w->spin->text(), QStringLiteral("10"));
}

// The expected text is the value stepped by one and then held to 1 to 10: 15 down gives 14, so 10;
// -5 down gives -6, so 1. An empty text counts as 1, so up gives 2. The result is written plainly:
// "+4" becomes "5".
void TestSpinEdit::arrowsStepTheTextsValueWithinRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("text");

    QTest::newRow("2 up") << "2" << true << "3";
    QTest::newRow("2 down") << "2" << false << "1";
    QTest::newRow("the maximum up") << "10" << true << "10";
    QTest::newRow("the minimum down") << "1" << false << "1";
    QTest::newRow("typed above, up") << "15" << true << "10";
    QTest::newRow("typed above, down") << "15" << false << "10";
    QTest::newRow("typed below, up") << "0" << true << "1";
    QTest::newRow("typed below, down") << "-5" << false << "1";
    QTest::newRow("signed, up") << "+4" << true << "5";
    QTest::newRow("empty, up from the minimum") << "\b" << true << "2";
    QTest::newRow("fraction, down from the minimum") << "2.5" << false << "1";
}

void TestSpinEdit::arrowsStepTheTextsValueWithinRange()
{
    QFETCH(QString, typed);
    QFETCH(bool, up);
    QFETCH(QString, text);

    retype(typed);
    press(w->spin, up ? QStringLiteral("↑") : QStringLiteral("↓"));
    QCOMPARE(w->spin->text(), text);

    // Typed afresh, because the key above has already stepped the text; the button must give the
    // same result from the same start.
    retype(typed);
    const QStyle::SubControl arrow = up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown;
    QTest::mouseClick(w->spin, Qt::LeftButton, Qt::NoModifier, arrowCentre(w->spin, arrow));
    QCOMPARE(w->spin->text(), text);
    // Page keys do not step.
    retype(typed);
    QTest::keyClick(w->spin, up ? Qt::Key_PageUp : Qt::Key_PageDown);
    // The focus has not moved, so even 15 stays unchanged; the "\b" row stands for an empty text.
    QCOMPARE(w->spin->text(), typed == u"\b" ? QString() : typed);
}

void TestSpinEdit::valuesFromCodeAndTheRange()
{
    SpinEdit* spin = w->spin;
    spin->setValue(15);
    QCOMPARE(spin->text(), QStringLiteral("10"));
    spin->setValue(-4);
    QCOMPARE(spin->text(), QStringLiteral("1"));
    spin->setValue(7);
    QCOMPARE(spin->text(), QStringLiteral("7"));

    // A new range leaves the text for the next focus move, and moves the
    // value a text without a number reads as.
    spin->setRange(2, 5);
    QCOMPARE(spin->text(), QStringLiteral("7"));
    QCOMPARE(spin->value(), 7);
    retype(QStringLiteral("\b"));
    QCOMPARE(spin->value(), 2);
    // With the limits reversed the maximum is raised to the minimum, leaving 8 to 8; the text is
    // still empty, so the value follows to 8.
    spin->setRange(8, 3);
    QCOMPARE(spin->minimum(), 8);
    QCOMPARE(spin->maximum(), 8);
    QCOMPARE(spin->value(), 8);
}

void TestSpinEdit::signalsFollowTheText()
{
    QSignalSpy texts(w->spin, &SpinEdit::textChanged);
    QSignalSpy values(w->spin, &SpinEdit::valueChanged);
    retype(QStringLiteral("15"));
    QTest::keyClick(w->spin, Qt::Key_Tab);
    QStringList seenTexts;
    for (const QList<QVariant>& signal : texts)
        seenTexts << signal.at(0).toString();
    QList<int> seenValues;
    for (const QList<QVariant>& signal : values)
        seenValues << signal.at(0).toInt();
    // No empty text comes between "2" and "1", and the correction made by Tab is signalled like a
    // typed change.
    QCOMPARE(seenTexts, (QStringList{"1", "15", "10"}));
    QCOMPARE(seenValues, (QList<int>{1, 15, 10}));
}

// The edits column counts `edited` signals: none for changes from code, one for a key or click
// that changes the text, and one when leaving the field corrects it. "15" and Tab thus give three.
void TestSpinEdit::onlyTheOperatorEdits_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("edits");
    QTest::addColumn<QString>("text");

    QTest::newRow("a value set from code") << "setValue" << 0 << "10";
    // Unlike setValue(), which turns 15 into 10, setTypedValue() keeps a number outside the range,
    // as if it had been typed.
    QTest::newRow("a typed value set from code") << "setTypedValue" << 0 << "0";
    QTest::newRow("a range set from code") << "setRange" << 0 << "2";
    QTest::newRow("typed, a key each") << "type" << 2 << "15";
    QTest::newRow("the Up key") << "up" << 1 << "3";
    QTest::newRow("the down arrow clicked") << "arrow" << 1 << "1";
    QTest::newRow("typed, then brought into range by Tab") << "type, Tab" << 3 << "10";
    QTest::newRow("set from code, then brought into range by Tab")
        << "setTypedValue, Tab" << 1 << "1";
    QTest::newRow("in range, then Tab") << "setValue 5, Tab" << 0 << "5";
}

void TestSpinEdit::onlyTheOperatorEdits()
{
    QFETCH(QString, how);
    QFETCH(int, edits);
    QFETCH(QString, text);

    SpinEdit* spin = w->spin;
    // Created after init(), so setting up the window adds nothing to the count.
    QSignalSpy edited(spin, &SpinEdit::edited);
    if (how.startsWith(u"setValue 5"))
        spin->setValue(5);
    else if (how == u"setValue")
        spin->setValue(15);
    else if (how.startsWith(u"setTypedValue"))
        spin->setTypedValue(0);
    else if (how == u"setRange")
        spin->setRange(3, 5);
    else if (how.startsWith(u"type"))
        retype(QStringLiteral("15"));
    else if (how == u"up")
        press(spin, QStringLiteral("↑"));
    else if (how == u"arrow")
        QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier,
                          arrowCentre(spin, QStyle::SC_SpinBoxDown));
    // The suffix adds the focus move to a row, so "type, Tab" shares its first step with "type".
    if (how.endsWith(u"Tab"))
        QTest::keyClick(spin, Qt::Key_Tab);
    QCOMPARE(spin->text(), text);
    QCOMPARE(int(edited.count()), edits);
}

void TestSpinEdit::looksLikeASpinBox()
{
    SpinEdit* spin = w->spin;
    QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
    const QRect up = QRect(arrowCentre(spin, QStyle::SC_SpinBoxUp), QSize(1, 1));
    const QRect down = QRect(arrowCentre(spin, QStyle::SC_SpinBoxDown), QSize(1, 1));
    QVERIFY(up.top() < down.top());
    auto* field = spin->findChild<QLineEdit*>();
    // Must come before the lines below, which dereference the pointer.
    QVERIFY(field != nullptr);
    QVERIFY(field->geometry().right() < up.left());

    // Coloured through its palette, as the other fields are.
    const QColor colour(0xE6, 0xF3, 0xFB);
    // Starts from the spin's own palette, so that Base is the one role changed.
    QPalette palette = spin->palette();
    palette.setColor(QPalette::Base, colour);
    spin->setPalette(palette);
    QCOMPARE(field->palette().color(QPalette::Base), colour);
}

// The widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestSpinEdit)
#include "tst_spinedit.moc"
