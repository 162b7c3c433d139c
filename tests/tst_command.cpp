/*
 * Drives the calculator window through its own widgets and checks what a run leaves in the ten
 * result fields, the noon altitude, the message boxes and status panel 1. init() builds a new
 * ProgramFixture for each test or data row, enter() fills the inputs from an Inputs value, and a
 * button click, a direct call or an emitted timer tick starts the run. resultTextsOf() then reads
 * the fields back for comparison. The default locale is shared by the whole process and decides
 * how numbers are typed and shown, so the tests set it before they enter anything and cleanup()
 * puts it back.
 */
#include "app/Unit1.h"
#include "settings/ayar.h"
#include "support/programfixture.h"
#include "toolkit/statuspanels.h"
#include "toolkit/windowtimer.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QTimeZone>

namespace {

// The decimal sign is the difference the tests lean on: 23.449 in the first locale is 23,449 in
// the second.
const QLocale kPointLocale(QLocale::English, QLocale::UnitedStates);
const QLocale kTurkishLocale(QLocale::Turkish, QLocale::Turkey);

// The defaults are the worked example behind most expected numbers. 14:30 at +02 with one hour of
// daylight saving is 11:30 UTC, about an hour and a half after solar noon at longitude 30.
struct Inputs
{
    QDate date{2007, 6, 21};
    QTime time{14, 30, 0};
    // Must match an item of the zone box in full, abbreviation included, because enter() looks it
    // up with findText(). A text that is not found gives index -1 and leaves the box with nothing
    // selected.
    QString zoneItem = QStringLiteral("+02");
    int dstIndex = 1; // "1"
    QString latitude = QStringLiteral("40");
    QString longitude = QStringLiteral("30");
};

// The order is part of the contract. Tests pick out index 1 for the altitude, 3 and 4 for sunrise
// and sunset, 6 and 7 for their azimuths, and the last for the target, and the expected lists are
// written in the same order.
QStringList resultTextsOf(const Tanaf& w)
{
    return {w.azimuthaciedit->text(),   w.Altitudeaciedit->text(),  w.deklinasyonaciedit->text(),
            w.dogusedit->text(),        w.batisedit->text(),        w.eqoftimeedit->text(),
            w.dogusazimuthedit->text(), w.batisazimuthedit->text(), w.gunortasiedit->text(),
            w.saataciedit->text()};
}

} // namespace

// Lets Inputs travel through addColumn() and QFETCH. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Inputs)

class TestCommand : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls this before each data row as well as each plain test, so result fields start
    // untouched; the checks for empty fields depend on that.
    void init() { fixture = std::make_unique<ProgramFixture>(); }
    void cleanup()
    {
        // cleanup() also runs after a failed check has left the test early, so a row with the
        // comma locale cannot pass it on to the next one.
        fixture.reset();
        QLocale::setDefault(kPointLocale);
    }

    void resultsInBothLocales_data();
    void resultsInBothLocales();
    void theSystemZoneTakesItsOffsetsAtTheTypedTime_data();
    void theSystemZoneTakesItsOffsetsAtTheTypedTime();
    void timeIsCutToWholeSeconds();
    void targetIsWrittenLast();
    void badInputIsReportedAndWritesNothing_data();
    void badInputIsReportedAndWritesNothing();
    void theGlobesEdgesAreTaken_data();
    void theGlobesEdgesAreTaken();
    void settingsWindowShowingWritesNoField();
    void sunThatNeverSetsOrRises_data();
    void sunThatNeverSetsOrRises();
    void sunMessagesDoNotPileUp();
    void timerRunsReportOnlyChanges();
    void batchReportsEachMessageOnce();
    void pickerChangeRecalculates();
    void girdileriAlChangesOnlyDateAndTime();

private:
    // Valid only between init() and cleanup(), since the window belongs to the fixture.
    Tanaf& window() const { return fixture->windows->main(); }
    void enter(const Inputs& in) const;
    std::unique_ptr<ProgramFixture> fixture;
};

// Changing the date or time recalculates at once, so those two widgets are blocked while they are
// filled; otherwise a run would start with half of the new inputs. The blockers release on return.
// The other inputs need no blocking: pickerChangeRecalculates() finds the fields still empty after
// this call.
void TestCommand::enter(const Inputs& in) const
{
    Tanaf& w = window();
    const QSignalBlocker dateBlock(w.tarihedit);
    const QSignalBlocker timeBlock(w.saatedit);
    w.tarihedit->setDate(in.date);
    w.saatedit->setTime(in.time);
    w.saatdilimiedit->setCurrentIndex(w.saatdilimiedit->findText(in.zoneItem));
    w.gunisigiedit->setCurrentIndex(in.dstIndex);
    w.enlemedit->setText(in.latitude);
    w.boylamedit->setText(in.longitude);
}

void TestCommand::resultsInBothLocales_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<Inputs>("inputs");
    QTest::addColumn<QStringList>("texts");

    // The numbers can be checked against each other. Sunrise 05:31 and sunset 20:31 lie evenly
    // about noon at 13:01, and the azimuths add up to 360. 14:30 is some 88.5 minutes past noon in
    // a half day of about 450, so a target of 90 at noon and 180 at sunset gives 90 + 90 * 88.5 /
    // 450, about 107.7.
    const QStringList example{"235.055", "65.069", "23.449",  "05:31 AM", "08:31 PM",
                              "-0.025",  "58.704", "301.296", "01:01 PM", "107.681"};
    // Just the decimal points change. The clock texts hold none, so the same AM and PM forms are
    // expected under the Turkish locale.
    QStringList turkish = example;
    for (QString& text : turkish)
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    QTest::newRow("point locale") << kPointLocale << Inputs{} << example;
    QTest::newRow("comma locale") << kTurkishLocale << Inputs{} << turkish;

    // In this locale "30,000" is thirty with three decimals, not thirty thousand, so the results
    // must equal those of the plain "30".
    Inputs decimals;
    decimals.latitude = QStringLiteral("40,0");
    decimals.longitude = QStringLiteral("30,000");
    QTest::newRow("comma locale, typed decimals") << kTurkishLocale << decimals << turkish;

    // A zone item with an abbreviation: only its leading number counts. The
    // sun is then below the horizon, a little east of north.
    Inputs pst;
    pst.zoneItem = QStringLiteral("-08  (PST)");
    // 14:30 at -08 without daylight saving is 22:30 UTC, eleven hours after the example. Sunrise
    // stays at 02:31 UTC, which is 18:31 here, and sunset at 17:31 UTC is 09:31, so sunset reads
    // earlier than sunrise.
    pst.dstIndex = 0;
    QTest::newRow("PST item") << kPointLocale << pst
                              << QStringList{"7.286",  "-26.204", "23.449",  "06:31 PM", "09:31 AM",
                                             "-0.025", "58.704",  "301.296", "02:01 AM", "239.538"};
}

void TestCommand::resultsInBothLocales()
{
    QFETCH(QLocale, locale);
    QFETCH(Inputs, inputs);
    QFETCH(QStringList, texts);
    // Set before enter() and the click, because the typed texts are read and the results written
    // by the default locale. The window itself was already built in init() under the point locale.
    QLocale::setDefault(locale);
    enter(inputs);
    window().formulbul->click();
    QVERIFY2(fixture->dialogs.messages.isEmpty(), qPrintable(fixture->dialogs.messages.join('|')));
    QCOMPARE(resultTextsOf(window()), texts);
    // The noon altitude depends on latitude and declination, not on the clock or zone, so one
    // value serves all rows: 90 - 40 + 23.449 = 73.449. It is a member and not one of the ten
    // texts.
    QVERIFY(qAbs(window().ogleyuksekligi - 73.449L) < 0.001L);
}

void TestCommand::theSystemZoneTakesItsOffsetsAtTheTypedTime_data()
{
    QTest::addColumn<QDateTime>("typed"); // the date and time fields, read as they stand
    QTest::addColumn<QString>("daylightSaving");
    QTest::addColumn<QString>("sameAsZone"); // the fixed offsets that give the same results
    QTest::addColumn<QString>("sameAsDaylightSaving");

    auto at = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2027, month, day), QTime(hour, minute));
    };
    // Berlin: +01:00, and +02:00 in summer from 02:00 on 28 March to 03:00 on
    // 31 October 2027.
    QTest::newRow("winter") << at(1, 15, 12, 0) << "Otomatik"
                            << "+01"
                            << "0";
    QTest::newRow("summer") << at(6, 21, 12, 0) << "Otomatik"
                            << "+01"
                            << "1";
    // 02:30 does not exist on this day. With +01 and no daylight saving it counts as 01:30 UTC.
    QTest::newRow("the hour skipped in spring: the offsets before")
        << at(3, 28, 2, 30) << "Otomatik"
        << "+01"
        << "0";
    // 02:30 comes first at 00:30 UTC in summer time and again at 01:30 UTC in winter time; the
    // first one is expected.
    QTest::newRow("the hour shown twice in autumn: summer's") << at(10, 31, 2, 30) << "Otomatik"
                                                              << "+01"
                                                              << "1";
    // Noon is then 11:00 UTC, although the zone's own summer offset would make it 10:00 UTC. A
    // choice by hand wins over the zone's rules.
    QTest::newRow("daylight saving picked by hand stays") << at(6, 21, 12, 0) << "0"
                                                          << "+01"
                                                          << "0";
}

// Runs the same date, time and place twice in one window: first with the row's fixed offsets, then
// with the system zone. No expected numbers are needed, since the two sets of texts have to agree.
void TestCommand::theSystemZoneTakesItsOffsetsAtTheTypedTime()
{
    QFETCH(QDateTime, typed);
    QFETCH(QString, daylightSaving);
    QFETCH(QString, sameAsZone);
    QFETCH(QString, sameAsDaylightSaving);
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // A scope guard, because QSKIP and failing checks return early. A null value means TZ was not
    // set at all, so it is removed again and not set to an empty text.
    const auto restore = qScopeGuard([&zone] {
        if (zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
    });
    if (!QTimeZone::systemTimeZone().isValid() ||
        QTimeZone::systemTimeZone().id() != QByteArray("Europe/Berlin"))
        QSKIP("the system has no zone Europe/Berlin (tzdata)");
    Inputs inputs;
    inputs.date = typed.date();
    inputs.time = typed.time();
    inputs.latitude = QStringLiteral("52.52");
    inputs.longitude = QStringLiteral("13.4");
    inputs.zoneItem = sameAsZone;
    inputs.dstIndex = window().gunisigiedit->findText(sameAsDaylightSaving);
    enter(inputs);
    window().formulbul->click();
    const QStringList fixed = resultTextsOf(window());

    Tanaf& w = window();
    QVERIFY(w.selectZoneItem(QStringLiteral("Sistem")));
    QVERIFY(w.selectDaylightSavingItem(daylightSaving));
    w.formulbul->click();
    QVERIFY2(fixture->dialogs.messages.isEmpty(), qPrintable(fixture->dialogs.messages.join('|')));
    QCOMPARE(resultTextsOf(w), fixed);
}

// 14:30:45.900 must give the texts of 14:30:45; rounding would give those of 14:30:46.
void TestCommand::timeIsCutToWholeSeconds()
{
    Inputs in;
    in.time = QTime(14, 30, 45);
    enter(in);
    window().formulbulClick(window().formulbul);
    const QStringList whole = resultTextsOf(window());
    in.time = QTime(14, 30, 45, 900);
    enter(in);
    window().formulbulClick(window().formulbul);
    QCOMPARE(resultTextsOf(window()), whole);
    // Shows that the texts are fine enough to tell one second apart: the sky turns 15 degrees an
    // hour, about 0.004 degrees a second, which reaches the third decimal. Without this the
    // equality above would prove little.
    in.time = QTime(14, 30, 46);
    enter(in);
    window().formulbulClick(window().formulbul);
    QVERIFY(resultTextsOf(window()) != whole);
}

void TestCommand::targetIsWrittenLast()
{
    enter(Inputs{});
    Tanaf& w = window();
    QStringList seenWithTarget;
    // Takes a copy of all fields at the moment the target changes. If any field were written after
    // the target, the copy would differ from the final texts, so whoever listens to the target can
    // read a complete set.
    connect(w.saataciedit, &QLineEdit::textChanged, this,
            [&] { seenWithTarget = resultTextsOf(w); });
    w.formulbulClick(w.formulbul);
    QCOMPARE(seenWithTarget, resultTextsOf(w));
    QCOMPARE(seenWithTarget.last(), QStringLiteral("107.681"));
}

void TestCommand::badInputIsReportedAndWritesNothing_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");

    // Each text goes into both fields, which makes (10 + 7) * 2 = 34 rows. A sign that belongs to
    // the other locale is refused and not taken as a group separator: "1,234" is no number with
    // the point, nor "1.234" with the comma.
    const QList<QPair<QLocale, QStringList>> badTexts{
        {kPointLocale, {"", "-", "1.2.3", "4a0", "abc", "40,5", "1,234", " ", "--1", "inf"}},
        {kTurkishLocale, {"", "-", "1,2,3", "4a0", "39.9", "1.234", "nan"}},
    };
    for (const auto& [locale, texts] : badTexts) {
        for (const char* field : {"enlemedit", "boylamedit"}) {
            for (const QString& text : texts) {
                QTest::addRow("%s %s '%s'", qPrintable(locale.name()), field, qPrintable(text))
                    << locale << QString::fromLatin1(field) << text
                    << QStringLiteral("'%1' is not a valid floating point value").arg(text);
            }
        }
    }

    // Numbers that name no place on the globe.
    const QString north = QStringLiteral("Enlem -90 ile 90 arasında olmalı: '%1'");
    const QString east = QStringLiteral("Boylam -180 ile 180 arasında olmalı: '%1'");
    // These texts are readable numbers, so they get the range message. That includes 1e400, which
    // is past what a double can hold. The message quotes the text as typed, decimal comma
    // included.
    const struct
    {
        QLocale locale;
        const char* field;
        QString text;
        QString message;
    } offTheGlobe[] = {
        {kPointLocale, "enlemedit", "95", north},
        {kPointLocale, "enlemedit", "-90.001", north},
        {kPointLocale, "enlemedit", "1e400", north},
        {kTurkishLocale, "enlemedit", "90,5", north},
        {kPointLocale, "boylamedit", "180.5", east},
        {kPointLocale, "boylamedit", "-1e300", east},
        {kTurkishLocale, "boylamedit", "-180,01", east},
    };
    for (const auto& row : offTheGlobe)
        QTest::addRow("%s %s '%s'", qPrintable(row.locale.name()), row.field, qPrintable(row.text))
            << row.locale << QString::fromLatin1(row.field) << row.text
            << row.message.arg(row.text);
}

void TestCommand::badInputIsReportedAndWritesNothing()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QLocale::setDefault(locale);
    enter(Inputs{});
    Tanaf& w = window();
    w.formulbulClick(w.formulbul);
    const QStringList before = resultTextsOf(w);
    const long double noonBefore = w.ogleyuksekligi;

    // Another date makes a run that got through visible: December results would replace those of
    // June. Equal texts afterwards therefore mean that nothing was written.
    Inputs other;
    other.date = QDate(2007, 12, 21);
    enter(other);
    w.findChild<QLineEdit*>(field)->setText(text);
    w.formulbul->click();
    QCOMPARE(fixture->dialogs.messages, QStringList{message});
    QCOMPARE(resultTextsOf(w), before);
    QCOMPARE(w.ogleyuksekligi, noonBefore);

    // In a tick of automatic run it goes to status panel 1, without a box,
    // until a tick gets through again.
    const QString resting = w.Durum->panelText(1);
    // Emitting the signal stands in for the timer's own tick. The message count stays at 1 because
    // the click above already opened that box.
    emit w.engine().otomatikcalistirtmr->tick();
    QCOMPARE(fixture->dialogs.messages.size(), 1);
    QCOMPARE(w.Durum->panelText(1), message);
    QCOMPARE(resultTextsOf(w), before);

    // The program goes on: the next good run works. (The tick took the date
    // and time to the clock's.)
    enter(other);
    // 30 is good both as a latitude and as a longitude, so one text repairs whichever field the
    // row spoiled.
    w.findChild<QLineEdit*>(field)->setText(QStringLiteral("30"));
    w.formulbul->click();
    QCOMPARE(fixture->dialogs.messages.size(), 1);
    QVERIFY(resultTextsOf(w) != before);
    // A tick that gets through puts the resting text back, which the click before it is not asked
    // to show.
    emit w.engine().otomatikcalistirtmr->tick();
    QCOMPARE(w.Durum->panelText(1), resting);
}

void TestCommand::theGlobesEdgesAreTaken_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("longitude");

    QTest::newRow("north pole") << kPointLocale << "90"
                                << "30";
    QTest::newRow("south pole") << kPointLocale << "-90"
                                << "30";
    QTest::newRow("date line, east") << kPointLocale << "40"
                                     << "180";
    QTest::newRow("date line, west") << kTurkishLocale << "40"
                                     << "-180,0";
}

// The limits themselves count as valid. With the default June date the north pole has midnight sun
// and the south pole polar night, so a box about the sun is expected there, while a range message
// would fail the prefix check.
void TestCommand::theGlobesEdgesAreTaken()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, latitude);
    QFETCH(QString, longitude);
    QLocale::setDefault(locale);
    Inputs in;
    in.latitude = latitude;
    in.longitude = longitude;
    enter(in);
    Tanaf& w = window();
    w.formulbul->click();
    // At a pole the only box is the sun's own (it never sets or never rises).
    for (const QString& shown : std::as_const(fixture->dialogs.messages))
        QVERIFY2(shown.startsWith(QStringLiteral("Güneş asla")), qPrintable(shown));
    // The field starts empty in a new window, so any text in it proves that the run got through.
    QVERIFY(!w.azimuthaciedit->text().isEmpty());
}

void TestCommand::settingsWindowShowingWritesNoField()
{
    enter(Inputs{});
    Tanaf& w = window();
    w.formulbulClick(w.formulbul);
    const QStringList before = resultTextsOf(w);
    Inputs winter;
    winter.date = QDate(2007, 12, 21);
    enter(winter);
    // While this window is visible a run still calculates but leaves the result fields alone. The
    // noon altitude shows it: it moves to the winter value 90 - 40 - 23.45 = 26.55 while the texts
    // stay those of June.
    ayarf->show();
    w.formulbulClick(w.formulbul);
    ayarf->hide();
    QCOMPARE(resultTextsOf(w), before);
    QVERIFY(qAbs(w.ogleyuksekligi - (90.0L - 40.0L - 23.45L)) < 0.01L);
}

void TestCommand::sunThatNeverSetsOrRises_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("openFields"); // dogus, batis, dogus az., batis az., target

    // At latitude 70 the sun reaches just 90 - 70 - 23.45 = -3.45 degrees at noon, so it stays
    // below the horizon all day.
    QTest::newRow("polar night") << QDate(2007, 12, 21) << QStringLiteral("Güneş asla doğmayacak")
                                 << QStringList{"12:00 AM", "12:00 AM", "180.000", "180.000",
                                                "0.000"};
    // At midnight the sun still stands at 70 + 23.45 - 90 = 3.45 degrees. The day therefore fills
    // the whole clock, and the azimuth the whole circle from 0 to 360.
    QTest::newRow("midnight sun") << QDate(2007, 6, 21) << QStringLiteral("Güneş asla batmayacak")
                                  << QStringList{"12:00 AM", "11:59 PM", "0.000", "360.000",
                                                 "90.000"};
}

void TestCommand::sunThatNeverSetsOrRises()
{
    QFETCH(QDate, date);
    QFETCH(QString, message);
    QFETCH(QStringList, openFields);
    Inputs in;
    in.date = date;
    in.time = QTime(12, 0, 0);
    in.dstIndex = 0;
    in.latitude = QStringLiteral("70");
    // Noon exactly at 12:00 zone time: the target is 90 under the midnight sun.
    in.longitude = QStringLiteral("30");
    enter(in);
    Tanaf& w = window();
    w.formulbul->click();
    QCOMPARE(fixture->dialogs.messages, QStringList{message});
    const QStringList texts = resultTextsOf(w);
    for (const QString& text : texts)
        QVERIFY2(!text.isEmpty() && !text.contains(QLatin1String("nan"), Qt::CaseInsensitive),
                 qPrintable(texts.join('|')));
    // The December row alone fixes the altitude, which at noon is the -3.45 worked out in its
    // data.
    QCOMPARE(texts[1], date.month() == 12 ? QStringLiteral("-3.450") : texts[1]);
    // The target is checked with a tolerance, so its actual text is copied into the expected list
    // and the last comparison is left to the other four. An equation of time of -0.025 hours moves
    // noon by a minute and a half, which shifts the target by a fraction of a degree.
    if (QTest::currentDataTag() == QByteArray("midnight sun")) {
        // The target follows the hour angle over the whole day.
        openFields.last() = texts.last();
        QVERIFY(qAbs(texts.last().toDouble() - 90.0) < 1.0);
    }
    QCOMPARE((QStringList{texts[3], texts[4], texts[6], texts[7], texts[9]}), openFields);
}

void TestCommand::sunMessagesDoNotPileUp()
{
    Inputs in;
    in.date = QDate(2007, 12, 21);
    in.latitude = QStringLiteral("70");
    enter(in);
    Tanaf& w = window();
    int runsBehindTheBox = 0;
    // Called while a box counts as open, like timers that fire behind a modal dialog. Each pass
    // makes a timer run and a click, six runs in all, and none may add a message. A second box
    // would call this again, and the count would pass 3.
    fixture->dialogs.whileMessageOpen = [&](const QString&) {
        // Ticks go on behind the box and run the command again.
        for (int i = 0; i < 3; ++i, ++runsBehindTheBox) {
            w.formulbulRun(RunOrigin::Timer);
            w.formulbulClick(w.formulbul);
        }
    };
    w.formulbulClick(w.formulbul);
    QCOMPARE(runsBehindTheBox, 3);
    QCOMPARE(fixture->dialogs.messages.size(), 1);
    // Taken off first, since the next click opens a box and would otherwise start the three passes
    // again.
    fixture->dialogs.whileMessageOpen = nullptr;
    // Once it is closed, the operator's own click reports again.
    w.formulbulClick(w.formulbul);
    QCOMPARE(fixture->dialogs.messages.size(), 2);
}

void TestCommand::timerRunsReportOnlyChanges()
{
    // A timer's run never opens a box (the box would stop its timer): the sun's
    // state goes to status panel 1 and stays until the sun rises and sets again.
    Inputs in;
    in.date = QDate(2007, 12, 21);
    in.latitude = QStringLiteral("70");
    enter(in);
    Tanaf& w = window();
    const QString resting = w.Durum->panelText(1);
    for (int i = 0; i < 5; ++i)
        w.formulbulRun(RunOrigin::Timer);
    QVERIFY(fixture->dialogs.messages.isEmpty());
    QCOMPARE(w.Durum->panelText(1), QStringLiteral("Güneş asla doğmayacak"));
    w.enlemedit->setText(QStringLiteral("40")); // the sun rises and sets again
    w.formulbulRun(RunOrigin::Timer);
    QCOMPARE(w.Durum->panelText(1), resting);
    // Blocked by hand as in enter(): the date change would recalculate by itself, and the test
    // wants the timer run to be what meets the new state.
    w.tarihedit->blockSignals(true);
    w.tarihedit->setDate(QDate(2007, 6, 21));
    w.tarihedit->blockSignals(false);
    w.enlemedit->setText(QStringLiteral("70"));
    w.formulbulRun(RunOrigin::Timer);
    QCOMPARE(w.Durum->panelText(1), QStringLiteral("Güneş asla batmayacak"));
    QVERIFY(fixture->dialogs.messages.isEmpty());
    // The operator's click still shows its box; an operator's run that finds
    // the sun rising and setting clears the panel too.
    w.formulbulClick(w.formulbul);
    QCOMPARE(fixture->dialogs.messages, QStringList{QStringLiteral("Güneş asla batmayacak")});
    w.enlemedit->setText(QStringLiteral("40"));
    w.formulbulClick(w.formulbul);
    QCOMPARE(w.Durum->panelText(1), resting);
}

void TestCommand::batchReportsEachMessageOnce()
{
    Inputs in;
    in.latitude = QStringLiteral("70");
    enter(in);
    Tanaf& w = window();
    {
        // The batch lasts as long as this scope. The days alternate between midnight sun and polar
        // night, and the first state comes back on the last day. Five runs still give two
        // messages, because a text already told is not told again, even after a different one.
        SunMessages::Batch batch(w.sunMessages());
        for (const QDate& day : {QDate(2007, 6, 21), QDate(2007, 6, 22), QDate(2007, 12, 21),
                                 QDate(2007, 12, 22), QDate(2007, 6, 23)}) {
            w.tarihedit->blockSignals(true);
            w.tarihedit->setDate(day);
            w.tarihedit->blockSignals(false);
            w.formulbulClick(w.formulbul);
        }
    }
    QCOMPARE(fixture->dialogs.messages, (QStringList{QStringLiteral("Güneş asla batmayacak"),
                                                     QStringLiteral("Güneş asla doğmayacak")}));
    w.formulbulClick(w.formulbul); // a new action reports again
    QCOMPARE(fixture->dialogs.messages.size(), 3);
}

void TestCommand::pickerChangeRecalculates()
{
    enter(Inputs{});
    Tanaf& w = window();
    QVERIFY(w.azimuthaciedit->text().isEmpty());
    // The new time must differ from the 14:30:00 that enter() set, as Qt sends no change signal
    // for an equal value. One second is enough.
    w.saatedit->setTime(QTime(14, 30, 1)); // as the operator's edit does: the change event fires
    QVERIFY(!w.azimuthaciedit->text().isEmpty());
    const QString afternoon = w.saataciedit->text();
    w.tarihedit->setDate(QDate(2007, 12, 21));
    QVERIFY(w.saataciedit->text() != afternoon);
}

void TestCommand::girdileriAlChangesOnlyDateAndTime()
{
    Inputs in;
    in.date = QDate(2001, 1, 1);
    in.time = QTime(3, 0, 0);
    enter(in);
    Tanaf& w = window();
    // The 600 milliseconds show that the clock's time is cut and not rounded, since 09:08:08 would
    // be wrong. The still empty azimuth and the target's starting "0" show that taking the clock's
    // time starts no run, unlike an edit of the pickers.
    fixture->clock.set(QDateTime(QDate(2010, 3, 4), QTime(9, 8, 7, 600)));
    w.girdilerial->click();
    QCOMPARE(w.tarihedit->date(), QDate(2010, 3, 4));
    QCOMPARE(w.saatedit->time().toString(QStringLiteral("HH:mm:ss")), QStringLiteral("09:08:07"));
    QVERIFY(w.azimuthaciedit->text().isEmpty());
    QCOMPARE(w.saataciedit->text(), QStringLiteral("0"));
    QVERIFY(fixture->dialogs.messages.isEmpty());
}

int main(int argc, char* argv[])
{
    // Set before the application object and the first init(), so the first window is built under
    // the same locale as those after a cleanup().
    QLocale::setDefault(kPointLocale);
    QApplication app(argc, argv);
    TestCommand test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_command.moc"
