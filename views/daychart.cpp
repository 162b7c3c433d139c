/*
 * Draws one day as a chart: the sun's target angle and altitude calculated afresh, the panel angle
 * as the journal and live polling give it, and marks for the day's events. showDay() sets the date
 * picker, which holds the shown day, and reload() reads that day's journal and hands it to draw(),
 * which refills the series. While the window is visible and shows today, livePoll() reloads a
 * changed journal file and adds the present motor angle. Everything on the time axis is in
 * milliseconds since the epoch, so calculated, journalled and live points can share it.
 */
#include "views/daychart.h"

#include "port/mechanics.h"
#include "port/services.h"
#include "solar/guneskonumu.h"
#include "toolkit/errors.h"
#include "toolkit/handlerguard.h"
#include "toolkit/quietset.h"
#include "toolkit/regularfile.h"
#include "toolkit/windowplacement.h"
#include "toolkit/windowshell.h"
#include "toolkit/windowtimer.h"
#include "toolkit/zoneoffset.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPen>
#include <QPushButton>
#include <QSaveFile>
#include <QScatterSeries>
#include <QStandardPaths>
#include <QToolTip>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMinutesADay = 24 * 60;
constexpr qint64 kMsAnHour = 3600 * 1000;

const QColor kTargetColour(0xE0, 0x8A, 0x00);
const QColor kPanelColour(0x1F, 0x5F, 0xB4);
const QColor kAltitudeColour(0xC9, 0xA2, 0x00);
const QColor kHomeColour(0x60, 0x60, 0x60);
const QColor kForwardEndColour(0xB0, 0x30, 0x30);
const QColor kNightReturnColour(0x20, 0x20, 0x70);
const QColor kFaultColour(0xD0, 0x10, 0x10);
const QColor kStopColour(0x30, 0x30, 0x30);

// The program clock's time `hours` after the day's midnight as the axis
// counts it: local milliseconds since the epoch. Hours past 24 fall on the
// next day.
qint64 axisTime(QDate day, double hours)
{
    // Days are counted by rounding down, so that the remainder is a valid time of day for negative
    // hours too. 24 gives day 1 at 00:00; -0.5 gives -1,800,000 ms, day -1 and a remainder of
    // 84,600,000 ms, which is 23:30 of the day before.
    const qint64 ms = std::llround(hours * kMsAnHour);
    const qint64 dayMs = qint64(kMinutesADay) * 60 * 1000;
    const qint64 days = ms >= 0 ? ms / dayMs : -((-ms + dayMs - 1) / dayMs);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms - days * dayMs));
    return QDateTime(day.addDays(days), time).toMSecsSinceEpoch();
}

// The place keeps its offsets in minutes and the calculation takes hours; placeOfInputs() converts
// the other way.
gunesgirdisi inputAt(QDate day, double hours, const JournalPlace& place)
{
    gunesgirdisi girdi;
    girdi.tarih = day;
    girdi.saat = hours;
    girdi.saatdilimi = hoursOfMinutes(place.zoneMinutes);
    girdi.gunisigi = hoursOfMinutes(place.daylightSavingMinutes);
    girdi.enlem = place.latitude;
    girdi.boylam = place.longitude;
    return girdi;
}

// "ANKARA (enlem 39.93, boylam 32.86, saat dilimi +02:00, yaz saati +01:00)"
QString placeDescription(const JournalPlace& place)
{
    // A name of blanks alone counts as none. The arg() below takes all its texts in one call, so a
    // "%2" inside a place name is not taken for a placeholder.
    const QString name = place.name.trimmed().isEmpty() ? QStringLiteral("adsız yer") : place.name;
    return QStringLiteral("%1 (enlem %2, boylam %3, saat dilimi %4, yaz saati %5)")
        .arg(name, QString::number(place.latitude), QString::number(place.longitude),
             offsetText(place.zoneMinutes), offsetText(place.daylightSavingMinutes));
}

// The series has no parent yet: the chart takes ownership when buildChart() adds it. The same
// holds for makeMarks().
QLineSeries* makeLine(const QString& name, const QColor& colour, qreal width,
                      Qt::PenStyle style = Qt::SolidLine)
{
    auto* series = new QLineSeries;
    series->setName(name);
    QPen pen(colour);
    pen.setWidthF(width);
    pen.setStyle(style);
    series->setPen(pen);
    return series;
}

QScatterSeries* makeMarks(const QString& name, const QColor& colour,
                          QScatterSeries::MarkerShape shape)
{
    auto* series = new QScatterSeries;
    series->setName(name);
    series->setMarkerShape(shape);
    series->setMarkerSize(11);
    series->setColor(colour);
    series->setBorderColor(Qt::white);
    return series;
}

// A horizontal line across the whole day.
QList<QPointF> levelLine(QDate day, double degrees)
{
    // Two points are enough, as the series joins them. The second falls on the next day's
    // midnight, which is where draw() ends the time axis.
    return {QPointF(axisTime(day, 0), degrees), QPointF(axisTime(day, 24), degrees)};
}

// Writes the picture where a regular file is or may be made; a FIFO or a
// device in its place is refused before anything opens it.
void writePicture(const QString& path, const QByteArray& bytes)
{
    // Builds the exception without throwing it, so that each failure below names the file and its
    // own reason in the same form.
    const auto failed = [&path](const QString& reason) {
        return zenitra::FileError(QStringLiteral("Grafik kaydedilemedi: %1: %2.")
                                      .arg(QDir::toNativeSeparators(path), reason));
    };
    if (const std::optional<FileRefusal> refused = checkReplaceable(path))
        throw failed(refused->reason());
    // QSaveFile writes to a temporary file and puts it in place of the old one only at commit(): a
    // write that fails halfway leaves an earlier picture as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // The reason is taken before cancelWriting(), which sets an error text of its own and
        // would hide why the write failed.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw failed(reason);
    }
    if (!file.commit())
        throw failed(file.errorString());
}

} // namespace

// Calculates the day's curves in two passes: evenly spaced samples first, then the exact sunrise
// and sunset of each place, sorted in among them. The rows of `places` must be in ascending order
// of time, since placeAt() searches them by halving. No place, or a step of zero or less, gives
// empty curves.
DayCurves dayCurves(QDate day, const QList<JournalDayChart::PlaceFrom>& places, int stepMinutes)
{
    DayCurves curves;
    if (places.isEmpty() || stepMinutes <= 0)
        return curves;
    // Each place holds from its row on, the first from midnight on.
    QList<qint64> from;
    for (const JournalDayChart::PlaceFrom& place : places)
        from.append(place.from.toMSecsSinceEpoch());
    // Only ever moves the first place's start back to midnight, so the hours before its row are
    // calculated with it as well.
    from.first() = std::min(from.first(), axisTime(day, 0));
    // The index of the last place whose start is not after `at`. With starts at 00:00 and 10:00,
    // 09:59 gives 0 and 10:00 itself gives 1, as upper_bound() looks for the first start strictly
    // later.
    const auto placeAt = [&](qint64 at) {
        const auto after = std::upper_bound(from.cbegin(), from.cend(), at);
        return after == from.cbegin() ? 0 : qsizetype(after - from.cbegin()) - 1;
    };

    // Both ends are sampled, hence one point more than there are steps. A step of 5 minutes gives
    // 288 steps and 289 points, the last at 24:00; one of 7 gives 205 steps and ends at minute
    // 1435, because the division drops the remainder.
    const int steps = kMinutesADay / stepMinutes;
    curves.altitude.reserve(steps + 1);
    curves.target.reserve(steps + 2 * places.size() + 1);
    for (int step = 0; step <= steps; ++step) {
        const double hours = double(std::min(step * stepMinutes, kMinutesADay)) / 60.0;
        const qint64 at = axisTime(day, hours);
        const gunessonucu sun = guneskonumu(inputAt(day, hours, places.at(placeAt(at)).place));
        // The altitude is kept for the night as well. Values below zero fall under the altitude
        // axis, which starts at 0.
        curves.altitude.append(QPointF(at, double(sun.yukseklik)));
        // The target line has samples only while the sun is up: the whole day where it does not
        // set, from sunrise to sunset inclusive on a normal day, none otherwise.
        const bool up = sun.durum == Durum::batmaz ||
                        (sun.durum == Durum::normal && hours >= sun.dogus && hours <= sun.batis);
        if (up)
            curves.target.append(QPointF(at, double(sun.hedefaci)));
    }
    // Sunrise and sunset themselves, in the stretch of the place they belong to.
    for (qsizetype i = 0; i < places.size(); ++i) {
        // The hour passed in is noon, but only the sunrise and sunset of the result are used.
        // Without these points the target line would begin and end at the nearest sample inside
        // the day, up to one step short of 0° and 180°.
        const gunessonucu sun = guneskonumu(inputAt(day, 12.0, places.at(i).place));
        if (sun.durum != Durum::normal)
            continue;
        for (const auto& [hours, degrees] :
             {std::pair{double(sun.dogus), 0.0}, std::pair{double(sun.batis), 180.0}}) {
            // A place's sunrise or sunset counts only if that place holds at that moment. With a
            // change of place at 10:00, the first place gives its 06:00 sunrise but not its 18:00
            // sunset, which the second place supplies.
            const qint64 at = axisTime(day, hours);
            if (hours >= 0.0 && hours <= 24.0 && placeAt(at) == i)
                curves.target.append(QPointF(at, degrees));
        }
    }
    // The exact points were appended after all the samples, and a line series joins its points in
    // list order: unsorted, the line would run back across the chart.
    std::stable_sort(curves.target.begin(), curves.target.end(),
                     [](QPointF a, QPointF b) { return a.x() < b.x(); });
    return curves;
}

// The main window's inputs as they stand, but for the shown day, so that an earlier or later day
// gets a target curve of its own date. drawCurves() falls back on this when the journal names no
// place.
JournalPlace placeOfInputs(const DayChart::MainInputs& inputs, QDate day)
{
    CalculationInputTexts texts = inputs.texts;
    texts.date = day;
    const gunesgirdisi girdi = calculationInput(texts);
    JournalPlace place;
    place.name = inputs.place;
    place.latitude = double(girdi.enlem);
    place.longitude = double(girdi.boylam);
    // "Sistem" gives the offsets of the day at the main window's clock time.
    place.zoneMinutes = int(std::lround(double(girdi.saatdilimi) * 60));
    place.daylightSavingMinutes = int(std::lround(double(girdi.gunisigi) * 60));
    if (texts.zoneItem == kSystemZoneItem)
        place.zoneName = QString::fromLatin1(texts.systemZone.id());
    return place;
}

// The Turkish text that a mark's tooltip shows after its time. Events without a label of their own
// here show their journal name.
QString markLabel(JournalEvent event)
{
    switch (event) {
    case JournalEvent::NightReturn:
        return QStringLiteral("Gece dönüşü");
    case JournalEvent::BothLinesOn:
        return QStringLiteral("İki sürüş hattı birden açık");
    case JournalEvent::MotorWatch:
        return QStringLiteral("Motor gözetimi durdurdu");
    case JournalEvent::DriveGuard:
        return QStringLiteral("Program yanıtsız kaldı, motor durduruldu");
    case JournalEvent::PortFailure:
        return QStringLiteral("Port arızası");
    case JournalEvent::SunMessage:
        return QStringLiteral("Güneş uyarısı");
    case JournalEvent::TimerError:
        return QStringLiteral("Zamanlayıcı hatası");
    case JournalEvent::ManualEnd:
        return QStringLiteral("Manuel çalışma bitti");
    case JournalEvent::AutomaticStop:
        return QStringLiteral("Otomatik çalışma durdu");
    case JournalEvent::AutomaticHalted:
        return QStringLiteral("Otomatik çalışma kesildi");
    case JournalEvent::ProgramEnd:
        return QStringLiteral("Program kapandı");
    default:
        return QString::fromLatin1(journalEventName(event).toByteArray());
    }
}

// Parts of `source` may be empty, and each is checked where it is used: the journal folder in
// dayPath() and showStatus(), the inputs in drawCurves(), the motor angle in livePoll() and the
// main window in showEvent().
DayChart::DayChart(Services& services, Source source)
    : services_(services), source_(std::move(source))
{
    setObjectName(QStringLiteral("gungrafigif"));
    setWindowTitle(QStringLiteral("Gün Grafiği"));
    setWindowIcon(programIcon());
    resize(kDesignedSize);
    setMinimumSize(640, 420);
    keepInsideWhenShown(this);

    buildLayout();
    connectHandlers();
    setDateQuietly(datePicker, services_.clock.today());
}

DayChart::~DayChart() = default;

void DayChart::buildLayout()
{
    previousButton = new QPushButton(QStringLiteral("◀ Önceki gün"), this);
    previousButton->setObjectName(QStringLiteral("oncekigun"));
    datePicker = new QDateEdit(this);
    datePicker->setObjectName(QStringLiteral("gunsecici"));
    datePicker->setCalendarPopup(true);
    datePicker->setDisplayFormat(pickerDateFormat(QLocale()));
    nextButton = new QPushButton(QStringLiteral("Sonraki gün ▶"), this);
    nextButton->setObjectName(QStringLiteral("sonrakigun"));
    saveButton = new QPushButton(QStringLiteral("Kaydet"), this);
    saveButton->setObjectName(QStringLiteral("kaydet"));

    // Has to come before the column is filled below, which takes the chart view made here.
    buildChart();

    placeLine = new QLabel(this);
    placeLine->setObjectName(QStringLiteral("yersatiri"));
    statusLine = new QLabel(this);
    statusLine->setObjectName(QStringLiteral("durumsatiri"));

    livePollTimer = new WindowTimer(QStringLiteral("canlitmr"), kLivePoll, this);

    auto* dayRow = new QHBoxLayout;
    auto* dayLabel = new QLabel(QStringLiteral("&Gün:"), this);
    // The buddy lets the label's Alt+G shortcut move the focus to the date picker.
    dayLabel->setBuddy(datePicker);
    dayRow->addWidget(dayLabel);
    dayRow->addWidget(previousButton);
    dayRow->addWidget(datePicker);
    dayRow->addWidget(nextButton);
    dayRow->addStretch();
    dayRow->addWidget(saveButton);

    auto* column = new QVBoxLayout(this);
    column->addLayout(dayRow);
    // The stretch of 1 gives the chart all the spare height; the rows around it keep their own.
    column->addWidget(chartView, 1);
    column->addWidget(placeLine);
    column->addWidget(statusLine);
}

void DayChart::buildChart()
{
    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chart_->setMargins(QMargins(4, 4, 4, 4));

    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setTitleText(QStringLiteral("Saat"));
    timeAxis_->setFormat(QStringLiteral("HH:mm"));
    // Thirteen ticks make twelve intervals, so the day that draw() sets as the range is labelled
    // every two hours.
    timeAxis_->setTickCount(13);
    angleAxis_ = new QValueAxis;
    angleAxis_->setTitleText(QStringLiteral("Açı (°)"));
    angleAxis_->setRange(0, 180);
    angleAxis_->setTickCount(7);
    angleAxis_->setLabelFormat(QStringLiteral("%d"));
    altitudeAxis_ = new QValueAxis;
    altitudeAxis_->setTitleText(QStringLiteral("Güneş yüksekliği (°)"));
    altitudeAxis_->setRange(0, 90);
    // Seven ticks on both upright axes: steps of 30° on the left and 15° on the right meet at the
    // same heights, so the left axis's grid serves both and this one's is switched off.
    altitudeAxis_->setTickCount(7);
    altitudeAxis_->setLabelFormat(QStringLiteral("%d"));
    altitudeAxis_->setGridLineVisible(false);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(angleAxis_, Qt::AlignLeft);
    chart_->addAxis(altitudeAxis_, Qt::AlignRight);

    targetSeries = makeLine(QStringLiteral("Hedef açı"), kTargetColour, 2.0);
    panelSeries = makeLine(QStringLiteral("Panel açısı"), kPanelColour, 2.5);
    altitudeSeries =
        makeLine(QStringLiteral("Güneş yüksekliği"), kAltitudeColour, 1.5, Qt::DashLine);
    homeSeries = makeLine(QStringLiteral("Ev (%1°)").arg(mechanics::kHomeAngle), kHomeColour, 1.0,
                          Qt::DashDotLine);
    forwardEndSeries =
        makeLine(QStringLiteral("İleri son"), kForwardEndColour, 1.0, Qt::DashDotLine);
    nightReturnMarks = makeMarks(QStringLiteral("Gece dönüşü"), kNightReturnColour,
                                 QScatterSeries::MarkerShapeCircle);
    faultMarks =
        makeMarks(QStringLiteral("Arıza"), kFaultColour, QScatterSeries::MarkerShapeTriangle);
    stopMarks =
        makeMarks(QStringLiteral("Durma"), kStopColour, QScatterSeries::MarkerShapeRectangle);

    // The order is the drawing order: reference lines first, then the curves with the panel's on
    // top, and the marks last so that no line covers them. A series can be attached to an axis
    // only once both are in the chart, so the axes are added above and attachAxis() follows
    // addSeries().
    for (QXYSeries* series : std::initializer_list<QXYSeries*>{
             homeSeries, forwardEndSeries, altitudeSeries, targetSeries, panelSeries,
             nightReturnMarks, faultMarks, stopMarks}) {
        chart_->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(series == altitudeSeries ? altitudeAxis_ : angleAxis_);
    }

    // The view takes ownership of the chart, and with it of the series and axes added to it.
    chartView = new QChartView(chart_, this);
    chartView->setObjectName(QStringLiteral("grafik"));
    chartView->setRenderHint(QPainter::Antialiasing);
}

void DayChart::connectHandlers()
{
    Dialogs& dialogs = services_.dialogs;
    connect(previousButton, &QPushButton::clicked, this,
            guarded(dialogs, [this] { showDay(day().addDays(-1)); }));
    connect(nextButton, &QPushButton::clicked, this,
            guarded(dialogs, [this] { showDay(day().addDays(1)); }));
    connect(datePicker, &QDateEdit::dateChanged, this,
            guarded(dialogs, [this] { showDay(datePicker->date()); }));
    connect(saveButton, &QPushButton::clicked, this, guarded(dialogs, [this] { save(); }));
    connect(livePollTimer, &WindowTimer::tick, this, guarded(dialogs, [this] { livePoll(); }));
    for (QScatterSeries* series : {nightReturnMarks, faultMarks, stopMarks})
        connect(series, &QScatterSeries::hovered, this,
                [this, series](const QPointF& point, bool entered) {
                    hovered(series, point, entered);
                });
}

void DayChart::open()
{
    // A hidden window starts again on today, drawn before it is shown. One already on the screen
    // is only brought to the front and keeps the day the operator chose.
    if (!isVisible())
        showDay(services_.clock.today());
    show();
    raise();
    activateWindow();
}

QDate DayChart::day() const
{
    return datePicker->date();
}

void DayChart::showDay(QDate shown)
{
    if (shown != day() || !readStamp_)
        livePanel_.clear();
    // The picker must hold the new day before reload(), because day(), and through it the journal
    // path and the axis range, is read from the picker.
    setDateQuietly(datePicker, shown);
    readStamp_.reset();
    reload();
}

bool DayChart::showsToday() const
{
    // Compared with the clock on every call, so after midnight a window left open on the old day
    // stops polling by itself.
    return day() == services_.clock.today();
}

// Empty when no journal is kept; both callers check for that before they touch a file.
QString DayChart::dayPath() const
{
    return source_.journalFolder.isEmpty() ? QString()
                                           : journalDayPath(source_.journalFolder, day());
}

void DayChart::reload()
{
    JournalDay journal;
    const QString path = dayPath();
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        // The stamp is taken before the file is read: rows appended in between then differ from
        // it, and the next poll reads again. Taken afterwards, it would cover rows that the chart
        // does not show.
        readStamp_.emplace(info.size(), info.lastModified().toMSecsSinceEpoch());
        journal = readJournalDay(path);
    } else {
        readStamp_.emplace(-1, -1);
    }
    draw(journal);
}

void DayChart::livePoll()
{
    if (!isVisible() || !showsToday())
        return;
    const QString path = dayPath();
    if (!path.isEmpty()) {
        const QFileInfo info(path);
        // The file is read and parsed again only when its size or time of change differs; a stamp
        // not yet set counts as different too.
        if (readStamp_ != std::pair(info.size(), info.lastModified().toMSecsSinceEpoch()))
            reload();
    }
    if (source_.motorAngle) {
        const double angle = double(source_.motorAngle());
        // Added on every tick, even when the angle has not changed, so the panel's line reaches up
        // to the present moment between journal rows.
        livePanel_.append(QPointF(services_.clock.now().toMSecsSinceEpoch(), angle));
        drawPanel();
    }
}

void DayChart::draw(const JournalDay& journal)
{
    const QDate shown = day();
    timeAxis_->setRange(QDateTime(shown, QTime(0, 0)), QDateTime(shown.addDays(1), QTime(0, 0)));
    const JournalDayChart chart = journalDayChart(journal.rows, shown);
    chart_->setTitle(
        QLocale(QLocale::Turkish).toString(shown, QStringLiteral("d MMMM yyyy, dddd")));
    drawCurves(chart);

    journalPanel_.clear();
    journalPanel_.reserve(chart.motor.size());
    for (const JournalDayChart::Angle& angle : chart.motor)
        journalPanel_.append(QPointF(angle.at.toMSecsSinceEpoch(), angle.degrees));
    drawPanel();

    homeSeries->replace(levelLine(shown, mechanics::kHomeAngle));
    if (chart.forwardEnd) {
        forwardEndSeries->replace(levelLine(shown, *chart.forwardEnd));
        forwardEndSeries->setName(
            QStringLiteral("İleri son (%1°)").arg(*chart.forwardEnd, 0, 'f', 1));
    } else {
        forwardEndSeries->clear();
    }
    // The forward end is known only when the day's journal gives it; otherwise the line is emptied
    // and hidden, so that another day's level does not stay on the chart.
    forwardEndSeries->setVisible(chart.forwardEnd.has_value());
    drawMarks(chart);
    showStatus(journal);
}

// Chooses the place for the curves: the journal's places for that day, else the main window's
// inputs, else none. The choice is kept in placeSource_ and told in the place line.
void DayChart::drawCurves(const JournalDayChart& chart)
{
    const QDate shown = day();
    QList<JournalDayChart::PlaceFrom> places = chart.places;
    QString said;
    if (!places.isEmpty()) {
        placeSource_ = PlaceSource::Journal;
        QStringList parts;
        for (qsizetype i = 0; i < places.size(); ++i) {
            const QString described = placeDescription(places.at(i).place);
            // Later places carry the time from which they hold, as in "10:00'den ...". The first
            // goes without, because dayCurves() uses it from midnight on whatever its row's time.
            parts.append(
                i == 0 ? described
                       : QStringLiteral("%1'den %2")
                             .arg(places.at(i).from.toString(QStringLiteral("HH:mm")), described));
        }
        said = QStringLiteral("Yer, günlükten: ") + parts.join(QStringLiteral("; "));
    } else {
        // A missing input source and inputs refused with a HandlerError end in the same way: the
        // reason goes to the place line, and the rest of the chart is still drawn.
        try {
            if (!source_.mainInputs)
                throw zenitra::HandlerError(QStringLiteral("ana pencerenin girdileri yok"));
            const JournalPlace place = placeOfInputs(source_.mainInputs(), shown);
            places.append({QDateTime(shown, QTime(0, 0)), place});
            placeSource_ = PlaceSource::MainWindow;
            said = QStringLiteral("Yer, ana pencereden (günlükte yer yok): ") +
                   placeDescription(place);
        } catch (const zenitra::HandlerError& error) {
            placeSource_ = PlaceSource::None;
            said = QStringLiteral("Hedef açı çizilemedi: ") + error.text();
        }
    }
    placeLine->setText(said);
    // With no place the curves come back empty, and replacing the series with them wipes what an
    // earlier day left.
    const DayCurves curves = dayCurves(shown, places, kCurveStepMinutes);
    targetSeries->replace(curves.target);
    altitudeSeries->replace(curves.altitude);
}

// Joins the journalled and the live angles into one line. The merge needs each list in order of
// time already; at equal times the journal's point comes first.
void DayChart::drawPanel()
{
    QList<QPointF> points;
    points.reserve(journalPanel_.size() + livePanel_.size());
    std::merge(journalPanel_.cbegin(), journalPanel_.cend(), livePanel_.cbegin(), livePanel_.cend(),
               std::back_inserter(points), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    panelSeries->replace(points);
}

void DayChart::drawMarks(const JournalDayChart& chart)
{
    nightReturns_.clear();
    faults_.clear();
    stops_.clear();
    for (const JournalDayChart::Mark& mark : chart.marks) {
        // Faults are the default: a mark that is neither a night return nor a stop is shown as
        // one.
        QList<ShownMark>* into = &faults_;
        if (mark.kind == JournalDayChart::MarkKind::NightReturn)
            into = &nightReturns_;
        else if (mark.kind == JournalDayChart::MarkKind::Stopped)
            into = &stops_;
        QString text =
            mark.at.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + markLabel(mark.event);
        if (!mark.text.isEmpty())
            text += QStringLiteral(": ") + mark.text;
        into->append({mark.at.toMSecsSinceEpoch(), text});
    }
    // Just above the time axis, each kind at a height of its own, so that
    // marks of one moment do not hide each other.
    for (QScatterSeries* series : {stopMarks, nightReturnMarks, faultMarks}) {
        QList<QPointF> points;
        for (const ShownMark& mark : marksOf(series))
            points.append(QPointF(mark.at, markHeight(series)));
        series->replace(points);
    }
}

QList<DayChart::ShownMark>& DayChart::marksOf(const QScatterSeries* series)
{
    if (series == nightReturnMarks)
        return nightReturns_;
    if (series == stopMarks)
        return stops_;
    return faults_;
}

const QList<DayChart::ShownMark>& DayChart::marksOf(const QScatterSeries* series) const
{
    // The other overload only picks a list and changes nothing, and its result goes out as const
    // here, so the choice is written once.
    return const_cast<DayChart*>(this)->marksOf(series);
}

// Heights are in degrees of the left axis, to which the marks are attached: 15 of its 180 is a
// twelfth of the way up.
double DayChart::markHeight(const QScatterSeries* series) const
{
    if (series == stopMarks)
        return 3.0;
    if (series == nightReturnMarks)
        return 9.0;
    return 15.0;
}

QString DayChart::markText(const QScatterSeries* series, QPointF point) const
{
    QStringList texts;
    for (const ShownMark& mark : marksOf(series)) {
        // Times are whole milliseconds, so less than 1.0 apart means the same one. Two faults of
        // one moment lie on the same spot, and the tooltip lists both, one to a line.
        if (std::abs(double(mark.at) - point.x()) < 1.0)
            texts.append(mark.text);
    }
    return texts.join(QLatin1Char('\n'));
}

void DayChart::hovered(const QScatterSeries* series, QPointF point, bool entered)
{
    if (entered)
        QToolTip::showText(QCursor::pos(), markText(series, point), chartView);
    else
        QToolTip::hideText();
}

void DayChart::showStatus(const JournalDay& journal)
{
    QString status;
    // The first case that holds is told: no journal kept, a read error, no file for the day, then
    // the number of rows. Skipped rows are added after whichever it was, as in "120 satır, 2 bozuk
    // satır atlandı".
    if (source_.journalFolder.isEmpty())
        status = QStringLiteral("Günlük tutulmuyor (--journal ile açılır)");
    else if (!journal.error.isEmpty())
        status = journal.error;
    else if (!journal.found)
        status = QStringLiteral("Bu gün için günlük yok");
    else
        status = QStringLiteral("%1 satır").arg(journal.rows.size());
    if (journal.skipped > 0)
        status += QStringLiteral(", %1 bozuk satır atlandı").arg(journal.skipped);
    statusLine->setText(status);
}

void DayChart::save()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The home folder stands in where the system names no pictures folder or the one it names does
    // not exist.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QString suggested = QDir(folder).filePath(
        QStringLiteral("gun-grafigi-%1.png").arg(day().toString(QStringLiteral("yyyy-MM-dd"))));
    QString path = services_.dialogs.saveFileName(QStringLiteral("Gün Grafiğini Kaydet"), suggested,
                                                  QStringLiteral("PNG resmi (*.png)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".png");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Only the chart view is painted, at its present size: the title, the axes and the legend are
    // in the picture, the place and status lines are not.
    chartView->grab().save(&buffer, "PNG");
    writePicture(path, bytes);
}

void DayChart::showEvent(QShowEvent* event)
{
    // The first showing centres the window over the main window, whole on
    // its screen and no larger than it; later ones keep the place and size
    // the operator left.
    if (!placed_) {
        placed_ = true;
        const QRect area = availableAreaOf(source_.mainWindow ? source_.mainWindow : this);
        // This window has no frame to measure before its first showing, so the main window's is
        // borrowed. A frame of 816x639 around 800x600 gives margins of 16x39.
        const QSize margins = source_.mainWindow ? source_.mainWindow->frameGeometry().size() -
                                                       source_.mainWindow->size()
                                                 : QSize();
        // The room for the frame is taken off the screen's area first. The minimum size is applied
        // last and therefore wins on a screen smaller than it.
        if (area.isValid())
            resize(size().boundedTo(area.size() - margins).expandedTo(minimumSize()));
        const QSize frame = size() + margins;
        QPoint wanted = pos();
        if (source_.mainWindow) {
            const QRect over = source_.mainWindow->frameGeometry();
            wanted = over.center() - QPoint(frame.width() / 2, frame.height() / 2);
        }
        move(keptInside(wanted, frame, area));
    }
    // The poll runs only between a show and a hide event, so a hidden window neither checks the
    // journal file nor collects live angles.
    livePollTimer->setEnabled(true);
    QWidget::showEvent(event);
}

void DayChart::hideEvent(QHideEvent* event)
{
    livePollTimer->setEnabled(false);
    QWidget::hideEvent(event);
}
