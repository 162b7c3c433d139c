/*
 * Checks the program's main window: its start-up state, layout, colours, combo box items, key
 * filter, closing, accelerators and locale-dependent pickers. init() builds a fresh program in a
 * fixture before each test and each data row, and cleanup() destroys it, so a test may change
 * fields, timers and selections freely. The tests reach the widgets mostly through window(), drive
 * them with key events, clicks or direct calls of a handler, and compare what the widgets then
 * show. Where the program asks a question, the test queues the answer in the fixture's dialogs
 * first and reads the recorded question afterwards. Tests that need another locale or the
 * simulated tracker replace the program from init() in their own body.
 */
#include "app/Unit1.h"
#include "app/simulationcontrol.h"
#include "settings/ayar.h"
#include "settings/kayit.h"
#include "support/programfixture.h"
#include "support/trackerfixture.h"
#include "toolkit/pickerstyle.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/statuspanels.h"
#include "toolkit/windowtimer.h"
#include "views/hakkinda.h"
#include "views/resim.h"

#include "toolkit/zoneoffset.h"
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <QTest>
#include <QTimeEdit>

using namespace std::chrono_literals;

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { fixture = std::make_unique<ProgramFixture>(); }
    void cleanup() { fixture.reset(); }

    void startUpCreatesTheFiveWindows();
    void startUpState();
    // Qt Test runs a slot ending in _data first, to fill the rows for the slot it is named after.
    // Each QFETCH there must match an addColumn() here in name and type.
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
    void coloursFontsAndHints();
    void timeZoneItemsAreStoredExactly();
    void automaticDaylightSavingOnlyWithTheSystemZone();
    void timersHaveTheirIntervals();
    void tabOrderFollowsTheLayout();
    void keyFilter_data();
    void keyFilter();
    void keysThatTypeNoCharacterEditAsUsual_data();
    void keysThatTypeNoCharacterEditAsUsual();
    void keyFilterLetsNonCharacterKeysThrough();
    void emptiedTargetFieldReadsZero();
    void closeConfirmation_data();
    void closeConfirmation();
    void escapeAsksToClose();
    void closingClosesEveryOtherWindow();
    void acceleratorsFocusTheirFields();
    void pickersShowTheRegionalFormats_data();
    void pickersShowTheRegionalFormats();
    void everyDateAndTimeShowsWhole_data();
    void everyDateAndTimeShowsWhole();

private:
    // The reference belongs to the fixture's program, so a test that replaces or resets the
    // fixture has to call window() again afterwards.
    Tanaf& window() const { return fixture->windows->main(); }
    std::unique_ptr<ProgramFixture> fixture;
};

void TestMainWindow::startUpCreatesTheFiveWindows()
{
    QVERIFY(anaf == &window());
    const QList<QPair<QWidget*, QString>> windows{
        {anaf, QStringLiteral("ZENİTRA PROGRAMI")},
        {resimf, QStringLiteral("Eşzamanlı Grafik")},
        {kayitf, QStringLiteral("Kayıt / Düzenle")},
        {ayarf, QStringLiteral("AYARLAR")},
        {hakkindaf, QStringLiteral("Program Hakkında")},
    };
    for (const auto& [widget, title] : windows) {
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->windowTitle(), title);
        // Creating the windows must not show them; tests that need a visible window call show()
        // themselves.
        QVERIFY(!widget->isVisible());
    }
    QCOMPARE(anaf->objectName(), QStringLiteral("anaf"));
    QCOMPARE(ayarf->objectName(), QStringLiteral("ayarf"));
    // Destroying the program has to clear the global window pointers too. cleanup() then resets an
    // already empty pointer, which does nothing.
    fixture.reset();
    QVERIFY(anaf == nullptr && ayarf == nullptr && resimf == nullptr);
}

void TestMainWindow::startUpState()
{
    Tanaf& w = window();
    QCOMPARE(w.size(), QSize(792, 156));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w.tarihedit->date(), QDate(2007, 6, 21));
    QCOMPARE(w.saatedit->time(), QTime(14, 30, 0));
    QCOMPARE(w.saatdilimiedit->currentText(), QStringLiteral("+02"));
    QCOMPARE(w.gunisigiedit->currentText(), QStringLiteral("1"));
    QCOMPARE(w.saataciedit->text(), QStringLiteral("0"));
    for (QLineEdit* result :
         {w.Altitudeaciedit, w.azimuthaciedit, w.dogusazimuthedit, w.batisazimuthedit,
          w.deklinasyonaciedit, w.eqoftimeedit, w.dogusedit, w.gunortasiedit, w.batisedit}) {
        QVERIFY2(result->text().isEmpty(), qPrintable(result->objectName()));
        QVERIFY(result->isReadOnly());
    }
    // Unlike the nine results above, this field takes typing.
    QVERIFY(!w.saataciedit->isReadOnly());
    QVERIFY(w.motordurumresim->isHidden());
    QCOMPARE(w.motorresim->angle(), qint16(0));
    QCOMPARE(w.Durum->panelCount(), 3);
    QCOMPARE(w.Durum->panelText(0), creditText());
    QCOMPARE(w.Durum->panelText(2), QStringLiteral("ZENİTRA PROJESİ"));
    // Two pixels are added to the panel's own width before comparing, so the widgets themselves
    // have to be 148 and 348 wide.
    QCOMPARE(w.Durum->panel(0)->width() + 2, 150);
    QCOMPARE(w.Durum->panel(1)->width() + 2, 350);
    QCOMPARE(w.ogleyuksekligi, 0.0L);
    // Nothing was calculated and no box was shown during start-up.
    QVERIFY(fixture->dialogs.messages.isEmpty());
}

// The places are relative to each control's parent, which is why tarihedit and saataciedit can
// both stand at 16, 32.
void TestMainWindow::controlsSitWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");

    // A row without a caption passes an empty string, which counts only if the control turns out
    // to be a button, a group box or a label.
    auto row = [](const char* name, QRect place, const QString& caption = {}) {
        QTest::newRow(name) << QString::fromLatin1(name) << place << caption;
    };
    row("girdiler", {0, 0, 353, 105}, QStringLiteral(" Girdiler "));
    row("tarihedit", {16, 32, 81, 21});
    row("saatedit", {104, 32, 81, 21});
    row("saatdilimiedit", {192, 32, 65, 21});
    row("gunisigiedit", {264, 32, 80, 21});
    row("enlemedit", {16, 72, 49, 21});
    row("boylamedit", {96, 72, 49, 21});
    row("yeredit", {176, 72, 153, 21});
    row("ciktilar", {360, 0, 361, 105}, QStringLiteral(" Çıktılar "));
    row("saataciedit", {16, 32, 60, 21});
    row("Altitudeaciedit", {80, 32, 60, 21});
    row("azimuthaciedit", {144, 32, 60, 21});
    row("dogusazimuthedit", {208, 32, 60, 21});
    row("batisazimuthedit", {272, 32, 60, 21});
    row("deklinasyonaciedit", {16, 72, 60, 21});
    row("eqoftimeedit", {80, 72, 60, 21});
    row("dogusedit", {144, 72, 60, 21});
    row("gunortasiedit", {208, 72, 60, 21});
    row("batisedit", {272, 72, 60, 21});
    row("girdilerial", {0, 106, 80, 30}, QStringLiteral("Girdileri Al"));
    row("formulbul", {80, 106, 80, 30}, QStringLiteral("Hesapla"));
    row("grafikbtn", {160, 106, 80, 30}, QStringLiteral("Grafik Göster"));
    row("Ayarlar", {240, 106, 80, 30}, QStringLiteral("Ayarlar"));
    row("resetbtn", {320, 106, 105, 30}, QStringLiteral("Reset"));
    row("manuelcalistir", {424, 106, 105, 30}, QStringLiteral("Manuel Çalıştır"));
    row("otomatikcalistir", {528, 106, 105, 30}, QStringLiteral("Otomatik Çalıştır"));
    row("cikis", {632, 106, 81, 30}, QStringLiteral("Çıkış"));
    row("motorpan", {714, 0, 77, 137});
    row("motorresim", {8, 8, 65, 97});
    row("motoracilbl", {3, 104, 71, 25}, QStringLiteral("24.000")); // "0" as designed
    row("motordurumresim", {8, 0, 65, 41});
    row("Durum", {0, 136, 792, 20});
    row("hakkinda", {760, 136, 33, 20}, QString());
    row("webbtn", {725, 136, 33, 20}, QStringLiteral("Web")); // with a web interface only
}

void TestMainWindow::controlsSitWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    // The search covers the whole tree below the window by object name, so renaming a widget fails
    // its row.
    auto* control = window().findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), place);
    // The first matching type decides which text is compared. Line edits, pickers and combo boxes
    // match none, so for them the place is the whole check.
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        QCOMPARE(group->title(), caption);
    else if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), caption);
}

void TestMainWindow::coloursFontsAndHints()
{
    Tanaf& w = window();
    const QColor aqua(0x00, 0xFF, 0xFF);
    const QColor moneyGreen(0xC0, 0xDC, 0xC0);
    const QColor entry(0xC2, 0xE2, 0xF5);
    const QColor result(0xB3, 0xDB, 0xF2);
    QCOMPARE(w.palette().color(QPalette::Window), aqua);
    // The casts give the list a single element type, without which the loop could not deduce one
    // from widgets of different classes.
    for (QWidget* panel : {static_cast<QWidget*>(w.girdiler), static_cast<QWidget*>(w.ciktilar),
                           static_cast<QWidget*>(w.motorpan), static_cast<QWidget*>(w.Durum)})
        QCOMPARE(panel->palette().color(QPalette::Window), moneyGreen);
    for (QWidget* field :
         {static_cast<QWidget*>(w.tarihedit), static_cast<QWidget*>(w.saatedit),
          static_cast<QWidget*>(w.saatdilimiedit), static_cast<QWidget*>(w.gunisigiedit),
          static_cast<QWidget*>(w.enlemedit), static_cast<QWidget*>(w.boylamedit),
          static_cast<QWidget*>(w.yeredit), static_cast<QWidget*>(w.saataciedit)})
        QVERIFY2(field->palette().color(QPalette::Base) == entry, qPrintable(field->objectName()));
    for (QLineEdit* field :
         {w.Altitudeaciedit, w.azimuthaciedit, w.dogusazimuthedit, w.batisazimuthedit,
          w.deklinasyonaciedit, w.eqoftimeedit, w.dogusedit, w.gunortasiedit, w.batisedit})
        QCOMPARE(field->palette().color(QPalette::Base), result);

    QVERIFY(w.manuelcalistir->font().bold());
    QVERIFY(w.otomatikcalistir->font().bold());
    QVERIFY(!w.formulbul->font().bold());
    QVERIFY(w.motoracilbl->font().bold());
    QCOMPARE(w.motoracilbl->font().pixelSize(), 20);
    QCOMPARE(w.motoracilbl->palette().color(QPalette::WindowText), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(w.font().pixelSize(), 11);
    QVERIFY(!w.formulbul->icon().isNull());
    QVERIFY(!w.cikis->icon().isNull());
    QVERIFY(!w.hakkinda->icon().isNull());
    QVERIFY(w.hakkinda->text().isEmpty());
    // A right-to-left button puts its icon on the right of its text.
    QCOMPARE(w.Ayarlar->layoutDirection(), Qt::RightToLeft);
    QCOMPARE(w.Durum->panel(0)->layoutDirection(), Qt::RightToLeft);

    const QString north = QStringLiteral("Kuzey baz alınmıştır.");
    for (QWidget* hinted :
         {static_cast<QWidget*>(w.Label8), static_cast<QWidget*>(w.Label9),
          static_cast<QWidget*>(w.dogusazimuthedit), static_cast<QWidget*>(w.batisazimuthedit)})
        QCOMPARE(hinted->toolTip(), north);
    QCOMPARE(w.hakkinda->toolTip(), QStringLiteral("Hakkında"));
    // A label's buddy is the widget its Alt accelerator focuses, so acceleratorsFocusTheirFields()
    // depends on these three links.
    QCOMPARE(w.Tarihlbl->buddy(), w.tarihedit);
    QCOMPARE(w.Saatlbl->buddy(), w.saatedit);
    QCOMPARE(w.Label3->buddy(), w.yeredit);
}

void TestMainWindow::timeZoneItemsAreStoredExactly()
{
    // Blanks count: "-04  " ends in two of them and "-06   (CST) " in one. An exact search such as
    // findText() would miss an item whose blanks had been tidied away.
    const QStringList expected{
        "-12",          "-11",        "-10",    "-09:30", "-09",    "-08  (PST)", "-07  (MST)",
        "-06   (CST) ", "-05  (EST)", "-04  ",  "-03:30", "-03  ",  "-02 ",       "-01",
        "00",           "+01",        "+02",    "+03",    "+03:30", "+04",        "+04:30",
        "+05",          "+05:30",     "+05:45", "+06",    "+06:30", "+07",        "+08",
        "+08:45",       "+09",        "+09:30", "+10",    "+10:30", "+11",        "+12",
        "+12:45",       "+13",        "+14",    "Sistem",
    };
    QStringList items;
    for (int i = 0; i < window().saatdilimiedit->count(); ++i)
        items << window().saatdilimiedit->itemText(i);
    QCOMPARE(items, expected);
    QCOMPARE(window().gunisigiedit->count(), 3);
}

// "Otomatik" stands among the daylight-saving items only beside "Sistem": a
// fixed offset has no summer time to follow.
void TestMainWindow::automaticDaylightSavingOnlyWithTheSystemZone()
{
    Tanaf& w = window();
    auto daylightItems = [&w] {
        QStringList items;
        for (int i = 0; i < w.gunisigiedit->count(); ++i)
            items << w.gunisigiedit->itemText(i);
        return items;
    };
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so it is emitted by hand to run the window's handler.
    auto pickZone = [&w](const QString& item) {
        w.saatdilimiedit->setCurrentIndex(w.saatdilimiedit->findText(item));
        emit w.saatdilimiedit->activated(w.saatdilimiedit->currentIndex());
    };
    pickZone(QStringLiteral("Sistem"));
    QCOMPARE(daylightItems(), (QStringList{"0", "1", "2", "Otomatik"}));
    // Index 3 is "Otomatik", the item about to vanish, so the change of zone has to find a
    // replacement for the current choice.
    w.gunisigiedit->setCurrentIndex(3);
    pickZone(QStringLiteral("+05:30"));
    QCOMPARE(daylightItems(), (QStringList{"0", "1", "2"}));
    // The zone's daylight saving of the present takes its place: the tests'
    // clock reads 21 June 2007 in the system's zone.
    const int now = zoneOffsetsAt(w.services().clock.timeZone(), w.services().clock.now())
                        .daylightSavingMinutes /
                    60;
    // The offset comes in minutes while the items are whole hours: 60 minutes stand for "1" and 0
    // for "0".
    QCOMPARE(w.gunisigiedit->currentText(), QString::number(now));
    // From code, as the kept choices and the command line pick.
    QVERIFY(w.selectZoneItem(QStringLiteral("Sistem")));
    QVERIFY(w.selectDaylightSavingItem(QStringLiteral("Otomatik")));
    // An unknown zone is refused and must leave the former choice standing, as the next line
    // checks.
    QVERIFY(!w.selectZoneItem(QStringLiteral("+77")));
    QCOMPARE(w.saatdilimiedit->currentText(), QStringLiteral("Sistem"));
    QVERIFY(w.selectZoneItem(QStringLiteral("+02")));
    // The fixed zone has taken "Otomatik" off the list again, so picking it has to report failure.
    QVERIFY(!w.selectDaylightSavingItem(QStringLiteral("Otomatik")));
}

void TestMainWindow::timersHaveTheirIntervals()
{
    Tanaf& w = window();
    // The bool is the state at start-up: guvenliktmr alone is already enabled, the four others
    // wait to be switched on.
    const QList<std::tuple<WindowTimer*, std::chrono::milliseconds, bool>> timers{
        {w.engine().guvenliktmr, 1ms, true},
        {w.engine().ileritmr, 5ms, false},
        {w.engine().geritmr, 2ms, false},
        {w.engine().resettmr, 2ms, false},
        {w.engine().otomatikcalistirtmr, 2ms, false},
    };
    for (const auto& [timer, interval, enabled] : timers) {
        QCOMPARE(timer->interval(), interval);
        QCOMPARE(timer->isEnabled(), enabled);
    }
}

void TestMainWindow::tabOrderFollowsTheLayout()
{
    Tanaf& w = window();
    const QList<QWidget*> expected{
        w.girdilerial,    w.formulbul,      w.grafikbtn,        w.Ayarlar,
        w.resetbtn,       w.manuelcalistir, w.otomatikcalistir, w.tarihedit,
        w.saatedit,       w.saatdilimiedit, w.gunisigiedit,     w.enlemedit,
        w.boylamedit,     w.yeredit,        w.saataciedit,      w.deklinasyonaciedit,
        w.azimuthaciedit, w.dogusedit,      w.dogusazimuthedit, w.Altitudeaciedit,
        w.eqoftimeedit,   w.gunortasiedit,  w.batisedit,        w.batisazimuthedit,
        w.cikis,          w.webbtn,         w.hakkinda,
    };
    for (qsizetype i = 1; i < expected.size(); ++i) {
        // The walk stops at the first widget that takes Tab and is not a child of the starting
        // one. From tarihedit it passes the inner line edit and must land on saatedit; a widget
        // out of order stops it early and fails the pair.
        QWidget* next = expected[i - 1]->nextInFocusChain();
        // Skip what Tab never stops at: the pickers' inner fields and plain frames.
        while (next != expected[i] &&
               (next->parentWidget() == expected[i - 1] || !(next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        QVERIFY2(next == expected[i], qPrintable(expected[i - 1]->objectName()));
    }
}

void TestMainWindow::keyFilter_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("passes");

    // Three fields with eight keys each make 24 rows. The field's name goes into the tag so that
    // the tags stay distinct.
    for (const char* field : {"enlemedit", "boylamedit", "saataciedit"}) {
        auto row = [field](const char* what, int key, const QString& text, bool passes) {
            QTest::addRow("%s %s", field, what)
                << QString::fromLatin1(field) << key << text << passes;
        };
        row("digit", Qt::Key_7, QStringLiteral("7"), true);
        row("minus", Qt::Key_Minus, QStringLiteral("-"), true);
        row("comma", Qt::Key_Comma, QStringLiteral(","), true);
        row("point", Qt::Key_Period, QStringLiteral("."), true);
        row("letter", Qt::Key_A, QStringLiteral("a"), false);
        row("blank", Qt::Key_Space, QStringLiteral(" "), false);
        row("plus", Qt::Key_Plus, QStringLiteral("+"), false);
        // Refusing this letter keeps exponent notation such as 1e5 from being typed.
        row("e", Qt::Key_E, QStringLiteral("e"), false);
    }
}

void TestMainWindow::keyFilter()
{
    QFETCH(QString, field);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(bool, passes);
    auto* edit = window().findChild<QLineEdit*>(field);
    // The cursor stands after the 1, so an accepted 7 gives "17" and a refused letter leaves "1".
    // An accepted minus gives "1-": the filter judges the character, not its position.
    edit->setText(QStringLiteral("1"));
    edit->setCursorPosition(1);
    // keyClick() derives the event's text from the key, lower case for a letter without Shift, so
    // the text column has to hold that same character.
    QTest::keyClick(edit, static_cast<Qt::Key>(key), Qt::NoModifier);
    QCOMPARE(edit->text(), passes ? QStringLiteral("1") + text : QStringLiteral("1"));
}

void TestMainWindow::keysThatTypeNoCharacterEditAsUsual_data()
{
    // Each key with the text a desktop attaches to it, from "12|34" (the
    // cursor after the 2).
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("platformText");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<int>("cursor");

    // Delete removes the 3 and leaves the cursor at 2, with character 127 attached or with no text
    // at all, so the result may not depend on the text the platform supplies.
    QTest::newRow("Delete, X11's 127")
        << int(Qt::Key_Delete) << QStringLiteral("\x7f") << QStringLiteral("124") << 2;
    QTest::newRow("Delete, no text")
        << int(Qt::Key_Delete) << QString() << QStringLiteral("124") << 2;
    // Backspace removes the 2 and the cursor moves back from 2 to 1.
    QTest::newRow("Backspace, 8") << int(Qt::Key_Backspace) << QStringLiteral("\b")
                                  << QStringLiteral("134") << 1;
    QTest::newRow("Home") << int(Qt::Key_Home) << QString() << QStringLiteral("1234") << 0;
    QTest::newRow("End") << int(Qt::Key_End) << QString() << QStringLiteral("1234") << 4;
    QTest::newRow("Left") << int(Qt::Key_Left) << QString() << QStringLiteral("1234") << 1;
    QTest::newRow("Right") << int(Qt::Key_Right) << QString() << QStringLiteral("1234") << 3;
}

void TestMainWindow::keysThatTypeNoCharacterEditAsUsual()
{
    QFETCH(int, key);
    QFETCH(QString, platformText);
    QFETCH(QString, edited);
    QFETCH(int, cursor);
    for (QLineEdit* edit : {window().enlemedit, window().boylamedit, window().saataciedit}) {
        edit->setText(QStringLiteral("1234"));
        edit->setCursorPosition(2);
        // The event is built by hand because keyClick() would choose the text itself. sendEvent()
        // hands it straight to the field, so the window need not be shown or active.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, platformText);
        QApplication::sendEvent(edit, &press);
        QCOMPARE(edit->text(), edited);
        QCOMPARE(edit->cursorPosition(), cursor);
    }
}

void TestMainWindow::keyFilterLetsNonCharacterKeysThrough()
{
    QLineEdit* edit = window().enlemedit;
    edit->setText(QStringLiteral("123"));
    edit->setCursorPosition(3);
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Left moved the cursor from 3 to 2, and Backspace then removed the digit 2 and left the
    // cursor at 1, where the next Delete removes the digit 3.
    QCOMPARE(edit->text(), QStringLiteral("13"));
    QTest::keyClick(edit, Qt::Key_Delete);
    QCOMPARE(edit->text(), QStringLiteral("1"));
    // Ctrl+A types character 1 and Ctrl+V character 22: both are discarded,
    // so nothing is selected and nothing is pasted.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(!edit->hasSelectedText());

    // The filter works on single characters: a pasted text still gets in, and
    // the calculation reports it later.
    QChar key(u'x');
    // The handler takes the character by reference and sets it to null to discard it; an accepted
    // character comes back unchanged.
    window().saatacieditKeyPress(edit, key);
    QVERIFY(key.isNull());
    // These control characters have to come back unchanged. 8 is the text a Backspace key can
    // carry, as in the rows above.
    for (char16_t code : {8, 12, 13, 28, 29}) {
        QChar control(code);
        window().saatacieditKeyPress(edit, control);
        QCOMPARE(control, QChar(code));
    }
    // These are discarded just as a letter is, 22 among them, which is why Ctrl+V pastes nothing.
    for (char16_t code : {3, 22, 24, 27, 9}) {
        QChar control(code);
        window().saatacieditKeyPress(edit, control);
        QVERIFY(control.isNull());
    }
}

void TestMainWindow::emptiedTargetFieldReadsZero()
{
    QLineEdit* target = window().saataciedit;
    // The field starts at "0", so setting 45 is already the first of the three changes counted
    // below; emptying it is the second and the refill the third.
    QSignalSpy changes(target, &QLineEdit::textChanged);
    target->setText(QStringLiteral("45"));
    // With the whole text selected one Backspace empties the field. Deleting digit by digit would
    // pass through "4" and add a change to the count.
    target->selectAll();
    QTest::keyClick(target, Qt::Key_Backspace);
    QCOMPARE(target->text(), QStringLiteral("0"));
    // 45 → "" → "0": the refill raises the change once more, then stops.
    QCOMPARE(changes.count(), 3);
    // The refill applies to an empty text and not to a blank or a lone minus. If the minus were
    // replaced, a number such as -5 could not be typed from its start.
    for (const QString& kept : {QStringLiteral(" "), QStringLiteral("-")}) {
        target->setText(kept);
        QCOMPARE(target->text(), kept);
    }
}

void TestMainWindow::closeConfirmation_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes closes") << true;
    QTest::newRow("no keeps the window") << false;
}

void TestMainWindow::closeConfirmation()
{
    QFETCH(bool, yes);
    Tanaf& w = window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Gives the program something that is running, so that a refused close can be seen to leave it
    // alone.
    w.engine().ileritmr->setEnabled(true);
    // The answer has to be queued before the click, because click() returns only after the
    // question was asked and the window has closed or stayed.
    fixture->dialogs.queueAnswer(yes);
    w.cikis->click();
    // A question is recorded as title and text joined by a bar. Comparing the whole list also
    // fails if the question is asked twice.
    QCOMPARE(fixture->dialogs.questions,
             QStringList{QStringLiteral("Çıkış|Çıkmak istiyormusunuz?")});
    QCOMPARE(w.isVisible(), !yes);
    if (!yes)
        QVERIFY(w.engine().ileritmr->isEnabled()); // whatever ran goes on
}

void TestMainWindow::escapeAsksToClose()
{
    Tanaf& w = window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    fixture->dialogs.queueAnswer(false);
    w.enlemedit->setFocus();
    // The key goes to a field with the key filter and not to the window itself, so Escape has to
    // get past the field to raise the question.
    QTest::keyClick(w.enlemedit, Qt::Key_Escape);
    QCOMPARE(fixture->dialogs.questions.size(), 1);
    QVERIFY(w.isVisible());
}

void TestMainWindow::closingClosesEveryOtherWindow()
{
    // On the simulated tracker, with its button and window as the program adds them.
    fixture.reset();
    // This fixture brings its own program, so the one from init() is destroyed first: resimf and
    // ayarf are global and have to mean the windows made here.
    TrackerFixture f;
    Tanaf& w = f.main();
    QPushButton* simulation = addSimulationControl(w, f.tracker);
    f.windows->showMain();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The order matters: the graph window is opened first, and the day chart is then opened
    // through a handler of that window.
    w.grafikbtnClick(w.grafikbtn);
    resimf->gungrafigiClick(resimf->gungrafigi);
    ayarf->show();
    simulation->click();
    QWidgetList others;
    // topLevelWidgets() returns hidden windows too, so the visible ones are picked out. The
    // pointers are read again after the close, so closing has to hide these windows without
    // destroying them at once.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != &w && window->isVisible())
            others << window;
    }
    // The graph window, the day chart, the settings window, the simulator window.
    QCOMPARE(others.size(), 4);

    // The signal must come for a confirmed close and not for a refused one, so the count goes from
    // 0 to 1 over the two attempts.
    QSignalSpy closed(&w, &Tanaf::closed);
    f.dialogs.queueAnswer(false);
    QVERIFY(!w.close());
    QCOMPARE(closed.count(), 0);
    for (const QWidget* window : others)
        QVERIFY2(window->isVisible(), qPrintable(window->windowTitle()));

    f.dialogs.queueAnswer(true);
    QVERIFY(w.close());
    QCOMPARE(closed.count(), 1);
    for (const QWidget* window : others)
        QVERIFY2(!window->isVisible(), qPrintable(window->windowTitle()));
    // The event loop's end closes every window once more: nothing more is asked.
    QVERIFY(w.close());
    // Three calls of close() give two questions and one signal, as the third call succeeds without
    // asking.
    QCOMPARE(f.dialogs.questions.size(), 2);
    QCOMPARE(closed.count(), 1);
}

void TestMainWindow::acceleratorsFocusTheirFields()
{
    Tanaf& w = window();
    w.show();
    // focusWidget() is null while no window of the program is active, so waiting for exposure
    // alone would not do here.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The first widget of the tab order holds the focus at the start.
    QCOMPARE(QApplication::focusWidget(), w.girdilerial);
    const QList<QPair<Qt::Key, QWidget*>> accelerators{
        {Qt::Key_T, w.tarihedit}, {Qt::Key_S, w.saatedit}, {Qt::Key_Y, w.yeredit}};
    for (const auto& [key, field] : accelerators) {
        QTest::keyClick(&w, key, Qt::AltModifier);
        QWidget* focused = QApplication::focusWidget();
        // The focus may land on an editor inside the field, whose parent is the field, so either
        // one counts.
        QVERIFY2(focused == field || focused->parentWidget() == field,
                 qPrintable(field->objectName()));
    }
}

// The rows write the same start-up moment, 21 June 2007 at 14:30:00, in different locales. US
// English puts the month first and uses a twelve-hour clock, and C separates the parts of the date
// with blanks.
void TestMainWindow::pickersShowTheRegionalFormats_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("Turkish") << QLocale(QLocale::Turkish, QLocale::Turkey)
                             << QStringLiteral("21.06.2007") << QStringLiteral("14:30:00");
    QTest::newRow("US English") << QLocale(QLocale::English, QLocale::UnitedStates)
                                << QStringLiteral("06/21/2007") << QStringLiteral("2:30:00 PM");
    QTest::newRow("German") << QLocale(QLocale::German, QLocale::Germany)
                            << QStringLiteral("21.06.2007") << QStringLiteral("14:30:00");
    QTest::newRow("C") << QLocale::c() << QStringLiteral("21 06 2007")
                       << QStringLiteral("14:30:00");
}

void TestMainWindow::pickersShowTheRegionalFormats()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, date);
    QFETCH(QString, time);
    QLocale::setDefault(locale);
    // The program from init() was built under the former default locale, so a new one is needed
    // after the change. It is complete before the assignment destroys the old one, so both exist
    // for a moment.
    fixture = std::make_unique<ProgramFixture>();
    QCOMPARE(window().tarihedit->text(), date);
    QCOMPARE(window().saatedit->text(), time);
    QLocale::setDefault(QLocale::c());
}

void TestMainWindow::everyDateAndTimeShowsWhole_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("time");
    const QList<std::pair<const char*, QLocale>> locales{
        {"C", QLocale::c()},
        {"en_US", QLocale(QLocale::English, QLocale::UnitedStates)},
        {"de_DE", QLocale(QLocale::German, QLocale::Germany)},
        {"tr_TR", QLocale(QLocale::Turkish, QLocale::Turkey)},
    };
    // Four locales with a date row and a time row each make eight rows; the bool picks the time
    // picker when true.
    for (const auto& [name, locale] : locales) {
        QTest::addRow("%s, date", name) << locale << false;
        QTest::addRow("%s, time", name) << locale << true;
    }
}

void TestMainWindow::everyDateAndTimeShowsWhole()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, time);
    QLocale::setDefault(locale);
    fixture = std::make_unique<ProgramFixture>();
    Tanaf& w = window();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The cast to the common base class gives both branches of the conditional one type, to which
    // tarihedit converts by itself.
    QDateTimeEdit* picker = time ? static_cast<QDateTimeEdit*>(w.saatedit) : w.tarihedit;
    // The texts have to fit the designed size, so a picker that was widened to make room fails
    // here first.
    QCOMPARE(picker->geometry(), time ? QRect(104, 32, 81, 21) : QRect(16, 32, 81, 21));

    // Every date of a year, or every second of a day, as the picker shows it.
    QStringList shown;
    if (time) {
        // Covers the 86,400 times from 00:00:00 to 23:59:59. They are formatted with the picker's
        // own format, which spares stepping the widget through them; in a proportional font the
        // longest string need not be the widest.
        for (int second = 0; second < 24 * 60 * 60; ++second)
            shown.append(locale.toString(QTime(0, 0).addSecs(second), picker->displayFormat()));
    } else {
        const QDate first(2026, 1, 1);
        // The loop ends when adding a day leaves 2026, after 365 dates.
        for (QDate day = first; day.year() == first.year(); day = day.addDays(1))
            shown.append(locale.toString(day, picker->displayFormat()));
    }
    // The inner line edit is measured after the window is exposed, when the picker has laid it
    // out.
    const auto* text = picker->findChild<QLineEdit*>();
    QVERIFY(text != nullptr);
    // A line edit keeps two pixels free on either side of its text.
    const qreal room = text->contentsRect().width() - 2 * 2;
    // The floating-point metrics keep fractions of a pixel, so a text slightly too wide is not
    // rounded down until it fits.
    const QFontMetricsF metrics(text->font());
    for (const QString& one : std::as_const(shown))
        QVERIFY2(metrics.horizontalAdvance(one) <= room, qPrintable(one));

    // The text and the arrow or buttons share the picker without overlapping.
    const int arrowOrButtons = time ? PickerStyle::kSpinButtonsWidth + 1 : PickerStyle::kArrowWidth;
    // right() is the last column inside the rectangle, left + width - 1. In a picker 81 wide, n
    // columns of arrow or buttons begin at column 81 - n, and the text has to end before that.
    QVERIFY(text->geometry().right() < picker->width() - arrowOrButtons);
    QLocale::setDefault(QLocale::c());
}

// Creates the QApplication that widgets need before the tests run. The .moc is included below
// because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
