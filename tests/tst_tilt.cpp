/*
 * Checks the tilt the settings window averages, 90 minus the mean noon altitude over a span of
 * days, against the same mean taken straight from the sun calculation. Each row gets a fresh
 * program fixture with a settable clock and recorded message boxes. A typical test types a place
 * into the main window, checks a span, clicks hesapla and compares the caption, and in some tests
 * also the boxes and the date field. The text tests call generalFloatText() and tiltCaption()
 * directly. Expected captions depend on the default locale and the main window's time, so a row
 * sets its locale and clock before it calls enter().
 */
#include "app/Unit1.h"
#include "settings/ayar.h"
#include "solar/averagetilt.h"
#include "solar/guneskonumu.h"
#include "support/programfixture.h"
#include "toolkit/spinedit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTest>
#include <QTimeEdit>

#include <clocale>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

const QLocale kPointLocale(QLocale::English, QLocale::UnitedStates);
const QLocale kTurkishLocale(QLocale::Turkish, QLocale::Turkey);

const QString kNeverSets = QStringLiteral("Güneş asla batmayacak");
const QString kNeverRises = QStringLiteral("Güneş asla doğmayacak");

// The main window's inputs for the averaging: the clock time, zone "+02",
// daylight saving 1, and a place.
struct Place
{
    // A mid-latitude place whose tilt has two digits before the separator, as
    // shownTiltInEveryDesktopLocale() requires. Tests that use Place{} share it.
    long double latitude = 40;
    long double longitude = 30;
};

gunesgirdisi inputsFor(QDate day, Place place, QTime time)
{
    gunesgirdisi girdi;
    girdi.tarih = day;
    // Clock time as a fraction of hours: 10:15:00 gives 10.25. The long double divisors matter,
    // since 15 / 60 in integers would be 0.
    girdi.saat = time.hour() + time.minute() / 60.0L + time.second() / 3600.0L;
    // Zone and daylight saving must equal the "+02" and "1" that enter() checks in the window's
    // boxes, or the expected values would come from other inputs than the click's.
    girdi.saatdilimi = 2;
    girdi.gunisigi = 1;
    girdi.enlem = place.latitude;
    girdi.boylam = place.longitude;
    return girdi;
}

// 90 minus the mean noon altitude of `days` days from `today`, straight from
// the sun calculation.
long double directTilt(QDate today, int days, Place place, QTime time)
{
    // Noon altitudes of 50 and 52 over two days would give 90 - 51 = 39. The count must be at
    // least 1 because it is the divisor.
    long double sum = 0;
    for (int i = 0; i < days; ++i)
        sum += guneskonumu(inputsFor(today.addDays(i), place, time)).ogleyuksekligi;
    return 90 - sum / days;
}

QStringList resultTextsOf(const Tanaf& w)
{
    // Copies of the ten output texts, so a snapshot taken before a click can be compared with the
    // fields after it.
    return {w.azimuthaciedit->text(),   w.Altitudeaciedit->text(),  w.deklinasyonaciedit->text(),
            w.dogusedit->text(),        w.batisedit->text(),        w.eqoftimeedit->text(),
            w.dogusazimuthedit->text(), w.batisazimuthedit->text(), w.gunortasiedit->text(),
            w.saataciedit->text()};
}

// The centre of one of the spin's arrow buttons, wherever the style draws them.
QPoint arrowCentre(SpinEdit* spin, QStyle::SubControl arrow)
{
    QStyleOptionSpinBox option;
    // initFrom() fills in only what all widgets share, such as the rectangle, state and palette.
    // The parts the style needs to place the arrows are set by hand below.
    option.initFrom(spin);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    option.frame = true;
    // The rectangle is in the spin's own coordinates, which is what QTest::mouseClick() expects
    // for a click on the spin.
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, spin).center();
}

// The C library's locale as Qt sets it at start from the environment, for as
// long as the object lives; the one before comes back after it.
class CLibraryLocale
{
public:
    // An unknown locale name makes setlocale() return null and change nothing. isSet() is then
    // false and the test skips its row.
    explicit CLibraryLocale(const QByteArray& name)
        : before_(std::setlocale(LC_ALL, nullptr)),
          set_(std::setlocale(LC_ALL, name.constData()) != nullptr)
    {
    }
    // Also runs when QSKIP or a failed QCOMPARE returns early, so the changed locale cannot reach
    // the next row.
    ~CLibraryLocale() { std::setlocale(LC_ALL, before_.c_str()); }
    CLibraryLocale(const CLibraryLocale&) = delete;
    CLibraryLocale& operator=(const CLibraryLocale&) = delete;

    bool isSet() const { return set_; }

private:
    // A copy, since a later setlocale() call may overwrite the string the earlier one returned. It
    // must stay declared before set_: members are initialised in this order, and the old name has
    // to be read before the new locale is set.
    std::string before_;
    bool set_;
};

// The desktops the tilt is shown on: the C library's locale and Qt's, alike.
void addDesktopLocales(
    const std::function<void(const char*, const QByteArray&, const QLocale&)>& add)
{
    // The C library always has its "C" locale, so this row runs even on a machine without the
    // other three.
    add("C", "C", QLocale::c());
    add("en_US", "en_US.UTF-8", kPointLocale);
    add("de_DE", "de_DE.UTF-8", QLocale(QLocale::German, QLocale::Germany));
    add("tr_TR", "tr_TR.UTF-8", kTurkishLocale);
}

} // namespace

// QtTest runs init() and cleanup() around each data row, so rows share no window, clock or
// recorded message.
class TestTilt : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void generalTextOfReals_data();
    void generalTextOfReals();
    void captionIsCutToFiveCharacters_data();
    void captionIsCutToFiveCharacters();
    void captionInEveryDesktopLocale_data();
    void captionInEveryDesktopLocale();

    void groupAsDesigned_data();
    void groupAsDesigned();
    void averagesTheCheckedSpan_data();
    void averagesTheCheckedSpan();
    void shownTiltInEveryDesktopLocale_data();
    void shownTiltInEveryDesktopLocale();
    void leavesTheMainWindowAtTodayWithItsResults();
    void failingRunEndsTheClick_data();
    void failingRunEndsTheClick();
    void polarYearShowsEachMessageOnce();
    void midnightDuringTheClick();
    void enteringTheSpinPicksTheCustomCount_data();
    void enteringTheSpinPicksTheCustomCount();

private:
    // Goes through the fixture, so it may be called only between init() and cleanup().
    Tanaf& window() const { return fixture->windows->main(); }
    QDate today() const { return fixture->clock.today(); }
    // Types the place into the main window and puts its date elsewhere.
    void enter(Place place) const;
    void setMainDate(QDate date) const;

    std::unique_ptr<ProgramFixture> fixture;
};

void TestTilt::init()
{
    // The locale is set first, so the windows are built under it. Rows that need another one
    // change it afterwards.
    QLocale::setDefault(kPointLocale);
    fixture = std::make_unique<ProgramFixture>();
    // Whatever the start-up had to say (no places file here) is not ours.
    fixture->dialogs.messages.clear();
    // The calculation leaves the main window's outputs alone only while the
    // settings window is showing, as it is whenever its button is reachable.
    ayarf->show();
}

void TestTilt::cleanup()
{
    // Destroyed here and not left to the next init(): assigning a new fixture there would build
    // the second program while the first was still alive.
    fixture.reset();
    QLocale::setDefault(kPointLocale);
}

void TestTilt::enter(Place place) const
{
    Tanaf& w = window();
    // Written in the default locale, so 55.5 becomes "55,5" under the Turkish one. toString()
    // keeps six significant digits; a place with more would reach the window rounded and no longer
    // match directTilt().
    w.enlemedit->setText(QLocale().toString(double(place.latitude)));
    w.boylamedit->setText(QLocale().toString(double(place.longitude)));
    // These two boxes are checked, not set. A failed QCOMPARE here returns only from enter(); the
    // calling test carries on but is already marked as failed.
    QCOMPARE(w.saatdilimiedit->currentText(), QStringLiteral("+02"));
    QCOMPARE(w.gunisigiedit->currentText(), QStringLiteral("1"));
    // A date for the click to move away from: the averaging has to start at the clock's today,
    // whatever the field holds.
    setMainDate(QDate(2001, 2, 3));
}

void TestTilt::setMainDate(QDate date) const
{
    // With the field's signals blocked, nothing connected to its date change runs, so the date
    // moves without a calculation or a box. The blocker lifts when the function returns.
    const QSignalBlocker block(window().tarihedit);
    window().tarihedit->setDate(date);
}

void TestTilt::generalTextOfReals_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<long double>("value");
    QTest::addColumn<QString>("text");

    // Every call adds the value twice, once with a decimal point and once with a comma.
    const auto row = [](const char* name, long double value, const char* point, const char* comma) {
        QTest::addRow("%s, point", name) << kPointLocale << value << QString::fromUtf8(point);
        QTest::addRow("%s, comma", name) << kTurkishLocale << value << QString::fromUtf8(comma);
    };
    row("two decimals", 39.876L, "39.876", "39,876");
    row("negative", -3.25L, "-3.25", "-3,25");
    row("whole", 45.0L, "45", "45");
    row("zero", 0.0L, "0", "0");
    row("negative zero", -0.0L, "0", "0");
    // Fifteen significant digits with the last one rounded: 0.6666... ends in 7.
    row("fifteen digits rounded", 2.0L / 3.0L, "0.666666666666667", "0,666666666666667");
    row("trailing zeros dropped after rounding", 1.0000000000000001L, "1", "1");
    // The double nearest to this rounds up at the fifteenth digit; the long double does not.
    row("long double digits", 1.000000000000004998L, "1", "1");
    row("no group separators", 1234567.5L, "1234567.5", "1234567,5");
    row("fifteen digits before the separator", 123456789012345.0L, "123456789012345",
        "123456789012345");
    // One digit more than the row above switches to the exponent form. The mantissa is still
    // rounded to fifteen digits, so ...3456 ends in 346.
    row("sixteen digits before the separator", 1234567890123456.0L, "1.23456789012346E15",
        "1,23456789012346E15");
    row("large power of ten", 1e20L, "1E20", "1E20");
    row("smallest fixed", 0.00001L, "0.00001", "0,00001");
    row("small fixed", -0.000123L, "-0.000123", "-0,000123");
    row("below the smallest fixed", 0.0000099L, "9.9E-6", "9,9E-6");
    // The form is chosen after rounding: at fifteen digits this value becomes exactly 0.00001, the
    // smallest number written in fixed form, although the value itself lies below it.
    row("rounds up into fixed", 0.00000999999999999999999L, "0.00001", "0,00001");
    row("tiny", 2.5e-300L, "2.5E-300", "2,5E-300");
    // Only a long double with a wider exponent range than double can hold this; passing through a
    // double would give infinity.
    row("beyond double", 1.5e4000L, "1.5E4000", "1,5E4000");
    row("not a number", std::numeric_limits<long double>::quiet_NaN(), "NAN", "NAN");
    row("infinite", std::numeric_limits<long double>::infinity(), "INF", "INF");
    row("minus infinite", -std::numeric_limits<long double>::infinity(), "-INF", "-INF");
}

void TestTilt::generalTextOfReals()
{
    QFETCH(QLocale, locale);
    QFETCH(long double, value);
    QFETCH(QString, text);
    QCOMPARE(generalFloatText(value, locale), text);
}

void TestTilt::captionIsCutToFiveCharacters_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<long double>("tilt");
    QTest::addColumn<QString>("caption");

    const auto row = [](const char* name, long double tilt, const char* point, const char* comma) {
        QTest::addRow("%s, point", name) << kPointLocale << tilt << QString::fromUtf8(point);
        QTest::addRow("%s, comma", name) << kTurkishLocale << tilt << QString::fromUtf8(comma);
    };
    // Rounded to two decimals this would be 39.88; the cut after five characters keeps 39.87.
    row("cut, not rounded", 39.876L, "39.87", "39,87");
    // The separator counts as one of the five characters, so three leading digits leave room for a
    // single decimal.
    row("three digits before the separator", 123.456L, "123.4", "123,4");
    row("shorter than five", 45.5L, "45.5", "45,5");
    row("negative", -3.25L, "-3.25", "-3,25");
    row("whole", 50.0L, "50", "50");
    // Rounding would carry to 20.00, the cut does not.
    row("nines are not carried", 19.99999L, "19.99", "19,99");
    // The general text is 1.2345E-6, and its first five characters leave out the exponent.
    row("exponent form cut", 0.0000012345L, "1.234", "1,234");
}

void TestTilt::captionIsCutToFiveCharacters()
{
    QFETCH(QLocale, locale);
    QFETCH(long double, tilt);
    QFETCH(QString, caption);
    QCOMPARE(tiltCaption(tilt, locale), caption);
}

void TestTilt::captionInEveryDesktopLocale_data()
{
    QTest::addColumn<QByteArray>("cLocale");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<long double>("tilt");
    QTest::addColumn<QString>("caption");

    // Expected texts are written with a point, which the row below replaces by the locale's
    // separator. 2/3 shows the cut again: 0.666, where rounding would give 0.667.
    const std::pair<long double, const char*> captions[] = {
        {13.5812345L, "13.58"}, {59.6L, "59.6"},          {36.9L, "36.9"}, {-3.25L, "-3.25"},
        {2.0L / 3, "0.666"},    {0.0000012345L, "1.234"}, {50.0L, "50"},
    };
    // Four desktops by seven tilts, 28 rows.
    addDesktopLocales([&](const char* name, const QByteArray& cLocale, const QLocale& locale) {
        for (const auto& [tilt, caption] : captions) {
            QTest::addRow("%s, %s", name, caption)
                << cLocale << locale << tilt
                << QString::fromLatin1(caption).replace(QLatin1Char('.'), locale.decimalPoint());
        }
    });
}

void TestTilt::captionInEveryDesktopLocale()
{
    QFETCH(QByteArray, cLocale);
    QFETCH(QLocale, locale);
    QFETCH(long double, tilt);
    QFETCH(QString, caption);
    // Needs a name: an unnamed temporary would put the old locale back before the comparison. C
    // functions such as snprintf() take their decimal separator from this locale, not from
    // QLocale.
    const CLibraryLocale desktop(cLocale);
    if (!desktop.isSet())
        QSKIP(qPrintable("the C library has no " + cLocale + " locale here (locale -a)"));
    QCOMPARE(tiltCaption(tilt, locale), caption);
}

void TestTilt::groupAsDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QString>("caption");

    // The group's rectangle is relative to the settings window, those of the rows below are
    // relative to the group.
    QTest::newRow("yukseklikhesap")
        << "yukseklikhesap" << QRect(264, 104, 145, 161) << " Yükseklik Açısı Hesabı ";
    QTest::newRow("haftalik") << "haftalik" << QRect(16, 24, 57, 17) << "Haftalık";
    QTest::newRow("aylik") << "aylik" << QRect(16, 40, 49, 17) << "Aylık";
    QTest::newRow("aylik3") << "aylik3" << QRect(16, 56, 57, 17) << "3 Aylık";
    QTest::newRow("aylik6") << "aylik6" << QRect(16, 72, 57, 17) << "6 Aylık";
    QTest::newRow("yillik") << "yillik" << QRect(16, 88, 49, 17) << "Yıllık";
    QTest::newRow("ozel") << "ozel" << QRect(16, 104, 49, 17) << "Özel";
    // The caption of a spin is its text, here the lowest value of its range.
    QTest::newRow("se1") << "se1" << QRect(72, 98, 57, 22) << "2";
    QTest::newRow("hesapla") << "hesapla" << QRect(16, 128, 57, 25) << "&Hesapla";
    // The designed "45.00" is gone once the window is created.
    QTest::newRow("sonuclbl") << "sonuclbl" << QRect(80, 128, 56, 25) << "";
}

void TestTilt::groupAsDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    auto* control = ayarf->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    // geometry() is relative to the parent, so the rectangles mean something only once the parent
    // is known to be the right one.
    QCOMPARE(control->parentWidget(),
             name == u"yukseklikhesap" ? static_cast<QWidget*>(ayarf) : ayarf->yukseklikhesap);
    QCOMPARE(control->geometry(), place);
    // Radio buttons and the push button both go through QAbstractButton; text() keeps the
    // ampersand of "&Hesapla".
    if (auto* group = qobject_cast<QGroupBox*>(control))
        QCOMPARE(group->title(), caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), caption);
    else if (auto* spin = qobject_cast<SpinEdit*>(control))
        QCOMPARE(spin->text(), caption);
    else if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), caption);

    // Only the first option is checked; the spin's range and colour; the
    // result's looks; the order Tab walks the group in.
    QVERIFY(ayarf->haftalik->isChecked());
    for (QRadioButton* option :
         {ayarf->aylik, ayarf->aylik3, ayarf->aylik6, ayarf->yillik, ayarf->ozel})
        QVERIFY(!option->isChecked());
    QCOMPARE(ayarf->se1->minimum(), 2);
    QCOMPARE(ayarf->se1->maximum(), 3650);
    QCOMPARE(ayarf->se1->palette().color(QPalette::Base), QColor(0xE6, 0xF3, 0xFB));
    QLabel* result = ayarf->sonuclbl;
    QVERIFY(result->alignment() & Qt::AlignRight);
    QCOMPARE(result->palette().color(QPalette::Window), QColor(0xBF, 0xE4, 0xF9));
    QCOMPARE(result->palette().color(QPalette::WindowText), QColor(0x00, 0x40, 0x80));
    QVERIFY(result->autoFillBackground());
    QVERIFY(result->font().bold());
    // pixelSize() is -1 for a font sized in points, so this also checks that the size was set in
    // pixels.
    QCOMPARE(result->font().pixelSize(), 19);
    // The group follows the tolerance spin in the window's order.
    const QList<QWidget*> tabOrder{ayarf->hassasiyet, ayarf->haftalik, ayarf->aylik,
                                   ayarf->aylik3,     ayarf->aylik6,   ayarf->yillik,
                                   ayarf->ozel,       ayarf->se1,      ayarf->hesapla};
    QList<QWidget*> walked;
    // Widgets outside the list, such as a spin's inner line edit, are passed over. The focus chain
    // is a ring that comes back to hassasiyet, so the walk ends even if a control is missing from
    // it; a repeated entry then fails the comparison.
    for (QWidget* w = ayarf->hassasiyet; walked.size() < tabOrder.size();
         w = w->nextInFocusChain()) {
        if (tabOrder.contains(w))
            walked.append(w);
    }
    QCOMPARE(walked, tabOrder);
    QVERIFY(!ayarf->hesapla->autoDefault());
}

void TestTilt::averagesTheCheckedSpan_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("spin");
    QTest::addColumn<int>("days");
    QTest::addColumn<QLocale>("locale");

    QTest::newRow("week") << "haftalik" << 2 << 7 << kPointLocale;
    QTest::newRow("week, comma locale") << "haftalik" << 2 << 7 << kTurkishLocale;
    // Months are fixed counts of 30 days, not calendar months: 30, 90 and 180, with 365 for the
    // year.
    QTest::newRow("month") << "aylik" << 2 << 30 << kPointLocale;
    QTest::newRow("three months") << "aylik3" << 2 << 90 << kPointLocale;
    QTest::newRow("six months") << "aylik6" << 2 << 180 << kPointLocale;
    QTest::newRow("year") << "yillik" << 2 << 365 << kPointLocale;
    QTest::newRow("year, comma locale") << "yillik" << 2 << 365 << kTurkishLocale;
    // The spin's minimum. Today itself is the first of the counted days.
    QTest::newRow("custom 2: today and tomorrow") << "ozel" << 2 << 2 << kPointLocale;
    QTest::newRow("custom 12") << "ozel" << 12 << 12 << kPointLocale;
    QTest::newRow("custom 400") << "ozel" << 400 << 400 << kPointLocale;
    // The spin's number counts only while "Özel" is checked.
    QTest::newRow("spin ignored for a month") << "aylik" << 12 << 30 << kPointLocale;
}

void TestTilt::averagesTheCheckedSpan()
{
    QFETCH(QString, option);
    QFETCH(int, spin);
    QFETCH(int, days);
    QFETCH(QLocale, locale);
    // Has to precede enter(), which writes the coordinates in the default locale.
    QLocale::setDefault(locale);
    // An autumn start at latitude 55: the noon altitude changes from day to
    // day and over the year, so one day more or less shows in the caption.
    fixture->clock.set(QDateTime(QDate(2007, 9, 10), QTime(10, 15, 0)));
    // Both numbers are exact in binary and short enough for enter() to write in full, so the
    // window and directTilt() work with equal coordinates.
    const Place place{55.5L, 12.25L};
    enter(place);
    const QTime time = window().saatedit->time();

    const QString expected = tiltCaption(directTilt(today(), days, place, time), locale);
    // Without this check an averaging that is off by one day could still show the expected
    // caption. At custom 2 the neighbours are 1 and 3 days, so the divisor stays above zero.
    for (int other : {days - 1, days + 1}) {
        QVERIFY2(tiltCaption(directTilt(today(), other, place, time), locale) != expected,
                 "the row tells this count from its neighbours");
    }

    ayarf->se1->setValue(spin);
    // Checked after the spin is set, so the row's option is the one in force at the click. Its
    // neighbours in the group become unchecked by themselves.
    ayarf->findChild<QRadioButton*>(option)->setChecked(true);
    ayarf->hesapla->click();
    QVERIFY2(fixture->dialogs.messages.isEmpty(), qPrintable(fixture->dialogs.messages.join('|')));
    QCOMPARE(ayarf->sonuclbl->text(), expected);
}

void TestTilt::shownTiltInEveryDesktopLocale_data()
{
    QTest::addColumn<QByteArray>("cLocale");
    QTest::addColumn<QLocale>("locale");
    addDesktopLocales([](const char* name, const QByteArray& cLocale, const QLocale& locale) {
        QTest::addRow("%s", name) << cLocale << locale;
    });
}

void TestTilt::shownTiltInEveryDesktopLocale()
{
    QFETCH(QByteArray, cLocale);
    QFETCH(QLocale, locale);
    const CLibraryLocale desktop(cLocale);
    if (!desktop.isSet())
        QSKIP(qPrintable("the C library has no " + cLocale + " locale here (locale -a)"));
    QLocale::setDefault(locale);
    enter(Place{});

    ayarf->haftalik->setChecked(true);
    ayarf->hesapla->click();
    QCOMPARE(fixture->dialogs.messages, QStringList{});
    // The first five characters of the tilt, cut, with the locale's separator;
    // QString::number writes a point whatever the locales.
    const long double tilt = directTilt(today(), 7, Place{}, window().saatedit->time());
    // Two digits before the separator mean that five characters are exactly two decimals.
    QVERIFY2(tilt > 10 && tilt < 100, qPrintable(QString::number(double(tilt))));
    // Ten decimals keep the rounding of QString::number() away from the second one, so left(5)
    // really cuts.
    QCOMPARE(ayarf->sonuclbl->text(), QString::number(double(tilt), 'f', 10)
                                          .left(5)
                                          .replace(QLatin1Char('.'), locale.decimalPoint()));
}

void TestTilt::leavesTheMainWindowAtTodayWithItsResults()
{
    Tanaf& w = window();
    enter(Place{});
    setMainDate(QDate(2007, 1, 15));
    // The outputs are filled only while the settings window is hidden, so it is hidden for the
    // January calculation and shown again before the averaging.
    ayarf->hide();
    w.formulbulClick(w.formulbul);
    const QStringList results = resultTextsOf(w);
    // Empty fields before and after the click would compare equal and prove nothing.
    QVERIFY(!results.first().isEmpty());
    ayarf->show();
    setMainDate(QDate(2007, 12, 1));

    ayarf->hesapla->click();
    QVERIFY(fixture->dialogs.messages.isEmpty());
    QVERIFY(!ayarf->sonuclbl->text().isEmpty());
    // Today again, while the outputs still show the January calculation:
    // setting the date back runs nothing.
    QCOMPARE(w.tarihedit->date(), today());
    QCOMPARE(resultTextsOf(w), results);
}

void TestTilt::failingRunEndsTheClick_data()
{
    QTest::addColumn<QString>("badLatitude");
    QTest::addColumn<bool>("afterTheFirstBox");
    QTest::addColumn<int>("dayReached");

    // From the start: no day counts, the date field shows today.
    QTest::newRow("bad from the start") << "4a0" << false << 0;
    QTest::newRow("emptied from the start") << "" << false << 0;
    // The field goes bad behind the box of the first day.
    QTest::newRow("bad from the second day") << "abc" << true << 1;
}

void TestTilt::failingRunEndsTheClick()
{
    QFETCH(QString, badLatitude);
    QFETCH(bool, afterTheFirstBox);
    QFETCH(int, dayReached);
    Tanaf& w = window();
    // Midwinter in the north: every day's run shows "never rises" once.
    fixture->clock.set(QDateTime(QDate(2007, 12, 21), QTime(12, 0, 0)));
    enter(Place{70, 30});
    // A good run over the default week, so that there is a caption for the failing click to leave
    // alone. Its seven polar nights share one box.
    ayarf->hesapla->click();
    const QString earlier = ayarf->sonuclbl->text();
    QVERIFY(!earlier.isEmpty());
    QCOMPARE(fixture->dialogs.messages, QStringList{kNeverRises});
    fixture->dialogs.messages.clear();

    const QString error =
        QStringLiteral("'%1' is not a valid floating point value").arg(badLatitude);
    if (afterTheFirstBox) {
        // Runs while a box is open, between the first day's calculation and the second's. The
        // second day then fails to convert "abc".
        fixture->dialogs.whileMessageOpen = [&](const QString&) {
            w.enlemedit->setText(badLatitude);
        };
    } else {
        w.enlemedit->setText(badLatitude);
    }
    setMainDate(QDate(2001, 2, 3));
    // A year leaves hundreds of days after the bad one, yet a single error box is expected: the
    // failure ends the whole run, not just its day.
    ayarf->yillik->setChecked(true);
    ayarf->hesapla->click();
    // Must be cleared before the calculation below, whose box would otherwise put the bad latitude
    // back. The function also refers to locals of this test.
    fixture->dialogs.whileMessageOpen = nullptr;

    QStringList boxes{error};
    if (afterTheFirstBox)
        boxes.prepend(kNeverRises);
    QCOMPARE(fixture->dialogs.messages, boxes);
    // The date moves before the day is calculated: failing on the second day leaves the field at
    // 22 December, failing at once leaves it at the 21st.
    QCOMPARE(w.tarihedit->date(), today().addDays(dayReached));
    QCOMPARE(ayarf->sonuclbl->text(), earlier);

    // The click's batch ended with it: the next click reports its day again.
    w.enlemedit->setText(QStringLiteral("70"));
    // In the row that fails on the second day this message had already appeared during the click,
    // so it would be held back here if the batch were still open.
    w.formulbulClick(w.formulbul);
    QCOMPARE(fixture->dialogs.messages.size(), boxes.size() + 1);
    QCOMPARE(fixture->dialogs.messages.last(), kNeverRises);
}

void TestTilt::polarYearShowsEachMessageOnce()
{
    // Midsummer at latitude 70: weeks of midnight sun, then weeks of polar
    // night, some 127 days without a sunrise or a sunset in all.
    fixture->clock.set(QDateTime(QDate(2007, 6, 21), QTime(12, 0, 0)));
    const Place place{70, 30};
    enter(place);
    const QTime time = window().saatedit->time();
    int polarDays = 0;
    for (int i = 0; i < 365; ++i)
        polarDays += guneskonumu(inputsFor(today().addDays(i), place, time)).durum != Durum::normal;
    // Makes sure the year really crosses the polar seasons; otherwise two boxes would say little
    // about repeats being held back.
    QVERIFY2(polarDays > 100, qPrintable(QString::number(polarDays)));

    ayarf->yillik->setChecked(true);
    ayarf->hesapla->click();
    // In the order the year meets them from 21 June: midnight sun first, polar night later.
    QCOMPARE(fixture->dialogs.messages, (QStringList{kNeverSets, kNeverRises}));
    // The polar days count like any other.
    QCOMPARE(ayarf->sonuclbl->text(), tiltCaption(directTilt(today(), 365, place, time)));
    QCOMPARE(window().tarihedit->date(), today());

    // A new click is a new batch.
    ayarf->hesapla->click();
    // The list was not cleared: two boxes from the first click and two from this one.
    QCOMPARE(fixture->dialogs.messages.size(), 4);
}

void TestTilt::midnightDuringTheClick()
{
    // The clock passes midnight while the first day's box is open: the
    // remaining days count from the new today, and the field ends there.
    const QDate first(2007, 12, 21);
    fixture->clock.set(QDateTime(first, QTime(23, 59, 59)));
    const Place place{70, 30};
    enter(place);
    const QTime time = window().saatedit->time();
    // One second takes 23:59:59 to midnight of 22 December.
    fixture->dialogs.whileMessageOpen = [&](const QString&) { fixture->clock.advanceMs(1000); };
    ayarf->haftalik->setChecked(true);
    ayarf->hesapla->click();
    fixture->dialogs.whileMessageOpen = nullptr;

    QCOMPARE(fixture->dialogs.messages, QStringList{kNeverRises});
    // The first day is 21 December. From i = 1 the days count from the new today, the 22nd, so
    // they are the 23rd to the 28th and the 22nd itself is left out.
    long double sum = guneskonumu(inputsFor(first, place, time)).ogleyuksekligi;
    for (int i = 1; i < 7; ++i)
        sum += guneskonumu(inputsFor(first.addDays(1 + i), place, time)).ogleyuksekligi;
    QCOMPARE(ayarf->sonuclbl->text(), tiltCaption(90 - sum / 7));
    // Shows that the shifted days give another caption than the plain week from the 21st, so the
    // comparison above can tell them apart.
    QVERIFY(ayarf->sonuclbl->text() != tiltCaption(directTilt(first, 7, place, time)));
    QCOMPARE(window().tarihedit->date(), first.addDays(1));
}

void TestTilt::enteringTheSpinPicksTheCustomCount_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");

    QTest::newRow("Shift+Tab from the button") << "backtab"
                                               << "2";
    QTest::newRow("a click in the field") << "field"
                                          << "2";
    // The arrow both enters the spin and steps it, from 2 to 3.
    QTest::newRow("a click on the up arrow") << "arrow"
                                             << "3";
}

void TestTilt::enteringTheSpinPicksTheCustomCount()
{
    QFETCH(QString, way);
    QFETCH(QString, text);
    ayarf->activateWindow();
    // Key presses and focus changes need an active window; without one focusWidget() would not
    // name the button.
    QVERIFY(QTest::qWaitForWindowActive(ayarf));
    SpinEdit* spin = ayarf->se1;
    ayarf->aylik->setChecked(true);
    // The button follows the spin in the tab order, so Shift+Tab from here lands on the spin. For
    // the two mouse rows it makes the click a real change of focus.
    ayarf->hesapla->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), ayarf->hesapla);
    QVERIFY(!ayarf->ozel->isChecked());

    if (way == u"backtab") {
        QTest::keyClick(ayarf->hesapla, Qt::Key_Backtab, Qt::ShiftModifier);
    } else if (way == u"field") {
        // The click lands on the spin's inner line edit, whose focus proxy is the spin, so the
        // focus check below names the spin here too.
        auto* field = spin->findChild<QLineEdit*>();
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    } else {
        QTest::mouseClick(spin, Qt::LeftButton, {}, arrowCentre(spin, QStyle::SC_SpinBoxUp));
    }
    QCOMPARE(QApplication::focusWidget(), spin);
    QVERIFY(ayarf->ozel->isChecked());
    QVERIFY(!ayarf->aylik->isChecked());
    QCOMPARE(spin->text(), text);

    // The averaging then takes the spin's count.
    enter(Place{});
    ayarf->hesapla->click();
    QCOMPARE(ayarf->sonuclbl->text(),
             tiltCaption(directTilt(today(), text.toInt(), Place{}, window().saatedit->time())));
}

int main(int argc, char* argv[])
{
    // Set before the application object exists, so the point locale also holds for whatever runs
    // ahead of the first init(), the data functions included.
    QLocale::setDefault(kPointLocale);
    QApplication app(argc, argv);
    TestTilt test;
    // The exit code is zero only when no test failed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tilt.moc"
