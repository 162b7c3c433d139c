/*
 * Tests for the toolkit's timers, exception guard, quiet setters, status reports and dialogs, run
 * against real Qt widgets. Signal spies and a paint-counting event filter show what a call did not
 * cause as well as what it did. The dialog tests open real modal boxes, which block the caller, so
 * each one arms a polling timer first, and that timer reads and closes the box from inside the
 * box's own event loop. The Turkish button test is data-driven and changes state of the whole
 * application, the default locale and the installed translators, so it puts both back after each
 * row.
 */
#include "support/scripted.h"
#include "toolkit/errors.h"
#include "toolkit/handlerguard.h"
#include "toolkit/qtdialogs.h"
#include "toolkit/qttranslations.h"
#include "toolkit/quietset.h"
#include "toolkit/statuspanels.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QTranslator>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Counts the paint events of the widget it watches.
class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    // Counts and passes on: the base class returns false, so the watched widget still receives the
    // event and paints as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// Qt Test runs the private slots as test functions in the order declared. The slot ending in _data
// is not a test itself but supplies the rows for the one with the same name.
class TestToolkit : public QObject
{
    Q_OBJECT

private slots:
    void enablingARunningTimerDoesNotRestartIt();
    void handlerGuardShowsConversionErrors();
    void settersFromCodeRaiseNoChangeEvent();
    void unchangedTextsCostNothing();
    void statusPanelsKeepTheirTexts();
    void ticksGoOnBehindARealBox();
    void statusReportsShowTheLatestThatHolds();
    void standardButtonsSpeakTurkish_data();
    void standardButtonsSpeakTurkish();
};

void TestToolkit::enablingARunningTimerDoesNotRestartIt()
{
    // A 2 ms ticker that keeps enabling a 50 ms timer must not starve it.
    QObject owner;
    WindowTimer slow(QStringLiteral("slow"), 50ms, &owner);
    WindowTimer fast(QStringLiteral("fast"), 2ms, &owner);
    // If enabling restarted the countdown, slow would be set back to 50 ms every 2 ms and never
    // fire.
    QObject::connect(&fast, &WindowTimer::tick, &owner, [&slow] { slow.setEnabled(true); });
    QSignalSpy slowTicks(&slow, &WindowTimer::tick);
    slow.setEnabled(true);
    fast.setEnabled(true);
    // Two ticks are asked for, so the timer has to repeat and not just fire once. The wait ends as
    // soon as they have come; 10 s is only the limit for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(slowTicks.count() >= 2, 10000);
    slow.setEnabled(false);
    QVERIFY(!slow.isEnabled());
}

void TestToolkit::handlerGuardShowsConversionErrors()
{
    ScriptedDialogs dialogs;
    bool after = false;
    runHandler(dialogs, [&] {
        throw zenitra::invalidFloat(QStringLiteral("abc"));
        after = true;
    });
    // Compares the whole list, so the guard must have shown exactly one message. The second
    // failure below is appended to the same list, hence last().
    QCOMPARE(dialogs.messages,
             QStringList{QStringLiteral("'abc' is not a valid floating point value")});
    QVERIFY(!after);
    runHandler(dialogs, [] { throw zenitra::invalidInteger(QStringLiteral("x")); });
    QCOMPARE(dialogs.messages.last(), QStringLiteral("'x' is not a valid integer value"));
}

void TestToolkit::settersFromCodeRaiseNoChangeEvent()
{
    QDateEdit date;
    QTimeEdit time;
    QComboBox list;
    list.addItems({QStringLiteral("a"), QStringLiteral("b")});
    QListWidget box;
    box.addItems({QStringLiteral("a"), QStringLiteral("b")});
    // The spies are attached only after the items are in, because adding the first item to an
    // empty combo box already moves its index from -1 to 0 and signals it. Selecting row 1 below
    // is then a real change in both lists.
    QSignalSpy dateChanges(&date, &QDateEdit::dateChanged);
    QSignalSpy timeChanges(&time, &QTimeEdit::timeChanged);
    QSignalSpy listChanges(&list, &QComboBox::currentIndexChanged);
    QSignalSpy boxChanges(&box, &QListWidget::currentRowChanged);

    setDateQuietly(&date, QDate(2007, 6, 21));
    setTimeQuietly(&time, QTime(14, 30, 0));
    selectQuietly(&list, 1);
    selectQuietly(&box, 1);

    QCOMPARE(date.date(), QDate(2007, 6, 21));
    QCOMPARE(time.time(), QTime(14, 30, 0));
    QCOMPARE(list.currentIndex(), 1);
    QCOMPARE(box.currentRow(), 1);
    // Counts cannot be negative, so a sum of 0 means that each of the four is 0.
    QCOMPARE(dateChanges.count() + timeChanges.count() + listChanges.count() + boxChanges.count(),
             0);
    // The signals are not left blocked.
    date.setDate(QDate(2008, 1, 1));
    QCOMPARE(dateChanges.count(), 1);
}

void TestToolkit::unchangedTextsCostNothing()
{
    QLineEdit field;
    QLabel label;
    QSignalSpy fieldChanges(&field, &QLineEdit::textChanged);
    setText(&field, QStringLiteral("24.000"));
    setText(&field, QStringLiteral("24.000"));
    QCOMPARE(fieldChanges.count(), 1); // a real change raises the change event, once
    setText(&field, QString());
    // Emptying the field is a real change too: "24.000" to nothing brings the count from 1 to 2.
    QCOMPARE(fieldChanges.count(), 2);

    setCaption(&label, QStringLiteral("Motor İleri Sarıyor"));
    label.show();
    // The first paints belong to showing the label. They are waited for here and drained by
    // processEvents() below, so that they are not taken for repaints caused by setCaption().
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    PaintCounter paints;
    label.installEventFilter(&paints);
    QCoreApplication::processEvents();
    const int before = paints.count;
    for (int tick = 0; tick < 100; ++tick)
        setCaption(&label, QStringLiteral("Motor İleri Sarıyor"));
    QCoreApplication::processEvents();
    // Qt may merge many update requests into one paint, so even a single extra paint here would
    // mean that an unchanged caption asked for a repaint.
    QCOMPARE(paints.count, before);
    setCaption(&label, QStringLiteral("Motor Geri Sarıyor"));
    // The counterpart: a changed caption does paint, which also shows that the counter works. The
    // paint comes later through the event loop, hence the retrying check.
    QTRY_VERIFY(paints.count > before);
}

void TestToolkit::statusPanelsKeepTheirTexts()
{
    StatusPanels bar({150, 350, 150}, nullptr);
    bar.setPanelText(0, QStringLiteral("Motor Geri Sarıyor"));
    bar.setPanelText(2, QStringLiteral("ZENİTRA PROJESİ"));
    QCOMPARE(bar.panelText(0), QStringLiteral("Motor Geri Sarıyor"));
    QCOMPARE(bar.panelText(1), QString());
    QCOMPARE(bar.panel(1)->x(), 150);
    // Panels stand side by side, each starting where the widths before it end: 150 + 350 = 500.
    QCOMPARE(bar.panel(2)->x(), 500);
    QCOMPARE(bar.panel(0)->alignment(), Qt::AlignCenter);
}

void TestToolkit::ticksGoOnBehindARealBox()
{
    QObject owner;
    WindowTimer ticker(QStringLiteral("ticker"), 2ms, &owner);
    int ticks = 0;
    int ticksWhileOpen = 0;
    QObject::connect(&ticker, &WindowTimer::tick, &owner, [&] { ++ticks; });
    ticker.setEnabled(true);

    // Close the box from a timer once it is up and some ticks have run behind it.
    QString caption;
    // A std::function and not auto, because the lambda has to name itself to schedule its next
    // try.
    std::function<void()> closeWhenShown = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || ticks - ticksWhileOpen < 20) {
            if (box != nullptr && ticksWhileOpen == 0)
                ticksWhileOpen = ticks;
            QTimer::singleShot(10ms, closeWhenShown);
            return;
        }
        // Read before accept(), while the box is sure to exist; message() returns once it is
        // closed.
        caption = box->windowTitle();
        box->accept();
    };
    // Armed before message(), which blocks until the box is closed. From then on only the event
    // loop running behind the box can call this.
    QTimer::singleShot(10ms, closeWhenShown);
    QtDialogs dialogs;
    dialogs.message(QStringLiteral("Güneş asla batmayacak"));
    QVERIFY(ticks - ticksWhileOpen >= 20);
    QCOMPARE(caption, QStringLiteral("Zenitra"));
}

void TestToolkit::statusReportsShowTheLatestThatHolds()
{
    QStringList shown;
    StatusReports reports([&shown](const QString& text) { shown << text; },
                          QStringLiteral("resting"));
    // Causes are told apart by address and not by value: all three are 0.
    const int target = 0, sun = 0, port = 0; // stand-ins for the causes
    QCOMPARE(reports.shown(), QStringLiteral("resting"));

    // The same report from tick after tick shows once.
    for (int tick = 0; tick < 3; ++tick)
        reports.raise(&target, QStringLiteral("'-' is not a valid floating point value"));
    reports.raise(&sun, QStringLiteral("Güneş asla batmayacak"));
    reports.raise(&port, QStringLiteral("port"));
    QVERIFY(reports.holds(&sun));
    // A cause that has gone gives way to the latest that still holds; one
    // that was never raised changes nothing.
    reports.clear(&port);
    reports.clear(&port);
    // target still holds its first report. Raising it with a new text replaces that report and
    // makes it the latest, ahead of sun, so clearing it brings back sun's text and not the '-'
    // one.
    reports.raise(&target, QStringLiteral("'x' is not a valid floating point value"));
    reports.clear(&target);
    reports.clear(&sun);
    QVERIFY(!reports.holds(&sun));
    // Begins with the first report and not with "resting": constructing the reports did not call
    // the callback, though shown() already gave the resting text.
    QCOMPARE(shown, (QStringList{
                        QStringLiteral("'-' is not a valid floating point value"),
                        QStringLiteral("Güneş asla batmayacak"),
                        QStringLiteral("port"),
                        QStringLiteral("Güneş asla batmayacak"),
                        QStringLiteral("'x' is not a valid floating point value"),
                        QStringLiteral("Güneş asla batmayacak"),
                        QStringLiteral("resting"),
                    }));
}

void TestToolkit::standardButtonsSpeakTurkish_data()
{
    QTest::addColumn<QLocale>("locale");    // the desktop's
    QTest::addColumn<bool>("translations"); // Qt's own, or none as where they are not installed

    const QList<std::pair<const char*, QLocale>> locales{
        {"Turkish", QLocale(QLocale::Turkish, QLocale::Turkey)},
        {"German", QLocale(QLocale::German, QLocale::Germany)},
        {"US English", QLocale(QLocale::English, QLocale::UnitedStates)},
        {"C", QLocale::c()},
    };
    // Two rows for each of the four locales, eight in all.
    for (const auto& [name, locale] : locales) {
        QTest::addRow("%s, Qt's translations", name) << locale << true;
        QTest::addRow("%s, no translations", name) << locale << false;
    }
}

void TestToolkit::standardButtonsSpeakTurkish()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, translations);
    QLocale::setDefault(locale);
    // A failing QCOMPARE returns from the function at once, so the clean-up sits in a guard that
    // runs on every way out. The translators are found as children of the application, and a
    // leftover one would make the next "no translations" row speak Turkish.
    const auto restore = qScopeGuard([] {
        const QList<QTranslator*> translators = qApp->findChildren<QTranslator*>();
        for (QTranslator* translator : translators) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
        QLocale::setDefault(QLocale::c());
    });
    // A fresh directory holds no translation files, so installing from it has to report false.
    QTemporaryDir none;
    QCOMPARE(installQtTranslations(*QCoreApplication::instance(),
                                   translations ? QString() : none.path()),
             translations);

    // Qt's own boxes speak Turkish wherever its translations are there.
    if (translations) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Zenitra"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok);
        QStringList shown;
        for (QMessageBox::StandardButton which :
             {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok})
            shown << box.button(which)->text().remove(QLatin1Char('&'));
        QCOMPARE(shown, (QStringList{"Evet", "Hayır", "Tamam"}));
    }

    // The program's own boxes speak Turkish in any case. Each is answered
    // through the button that reads `click` (Esc where it is empty).
    QtDialogs dialogs;
    // Runs open(), which blocks in its box, and returns the sorted button texts. Meanwhile whenUp
    // polls every 5 ms for the modal box, notes its buttons and answers it, which lets open()
    // return.
    const auto buttonsOf = [](const QString& click, const std::function<void()>& open) {
        QStringList shown;
        QElapsedTimer waited;
        waited.start();
        std::function<void()> whenUp = [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (box == nullptr) {
                // Stops polling after 30 s if no box has come up.
                if (waited.elapsed() < 30000)
                    QTimer::singleShot(5ms, whenUp);
                return;
            }
            QAbstractButton* clicked = nullptr;
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
                const QString text = button->text().remove(QLatin1Char('&'));
                shown << text;
                if (text == click)
                    clicked = button;
            }
            // Clicked only after the loop, when every button's text has been noted, since the
            // click closes the box.
            if (clicked != nullptr)
                clicked->click();
            else
                QTest::keyClick(box, Qt::Key_Escape);
        };
        QTimer::singleShot(5ms, whenUp);
        open();
        // Button order may differ between platforms, so the texts are sorted. The sort goes by
        // character code, which puts "İptal" after "Tamam", as the expected lists have it.
        shown.sort();
        return shown;
    };
    QCOMPARE(buttonsOf(QStringLiteral("Tamam"),
                       [&] { dialogs.message(QStringLiteral("Güneş asla batmayacak")); }),
             QStringList{"Tamam"});
    bool yes = false;
    QCOMPARE(
        buttonsOf(QStringLiteral("Evet"),
                  [&] { yes = dialogs.askYesNo(QStringLiteral("Çıkış"), QStringLiteral("?")); }),
        (QStringList{"Evet", "Hayır"}));
    QVERIFY(yes);
    // Cancel comes twice, once through its button and once through Esc.
    for (auto [click, answer] : {std::pair{QStringLiteral("Evet"), Dialogs::Answer::Yes},
                                 std::pair{QStringLiteral("Hayır"), Dialogs::Answer::No},
                                 std::pair{QStringLiteral("İptal"), Dialogs::Answer::Cancel},
                                 std::pair{QString(), Dialogs::Answer::Cancel}}) {
        // Starts as Yes, so the No and Cancel cases pass only if the dialog's own answer arrives.
        Dialogs::Answer given = Dialogs::Answer::Yes;
        QCOMPARE(buttonsOf(click,
                           [&] {
                               given = dialogs.askYesNoCancel(QStringLiteral("Yerler"),
                                                              QStringLiteral("?"));
                           }),
                 (QStringList{"Evet", "Hayır", "İptal"}));
        QVERIFY2(given == answer, qPrintable(click));
    }
    QString typed;
    QCOMPARE(buttonsOf(QStringLiteral("İptal"),
                       [&] {
                           typed = dialogs.input(QStringLiteral("Motor Açısı"),
                                                 QStringLiteral("Açı"), QStringLiteral("24"));
                       }),
             (QStringList{"Tamam", "İptal"}));
    // typed was empty before, so the "24" came from input(): cancelling gives back the value it
    // was offered.
    QCOMPARE(typed, QStringLiteral("24"));
}

// Supplies main() with the application object that the widgets need. The moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestToolkit)
#include "tst_toolkit.moc"
