#pragma once

#include "journal/journalreader.h"
#include "solar/calculationinput.h"

#include <QDate>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QChart;
class QChartView;
class QDateEdit;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QValueAxis;
class WindowTimer;
struct Services;

// The day chart "Gün Grafiği": one day of tracking as a picture. The target
// angle the sun gave that day, the panel's angle as the journal recorded it
// (and, for today, as it stands now), the sun's altitude, the home angle and
// the forward end switch, and the events that stopped or troubled the
// tracker as marks on the time axis. Not modal; opened from the graph window.
class DayChart : public QWidget
{
    Q_OBJECT

public:
    // While the window shows today, the motor angle is looked at this often.
    static constexpr std::chrono::seconds kLivePoll{5};
    // The target and the sun's altitude are computed every this many minutes.
    static constexpr int kCurveStepMinutes = 5;
    static constexpr QSize kDesignedSize{900, 600};

    // The main window's inputs, for a day whose journal names no place.
    struct MainInputs
    {
        QString place; // the place combo's text
        CalculationInputTexts texts;
    };

    // What the window reads, afresh at each use.
    struct Source
    {
        QString journalFolder;         // the --journal folder; empty when none is kept
        QWidget* mainWindow = nullptr; // the first showing centres the window over it
        std::function<MainInputs()> mainInputs;
        std::function<long double()> motorAngle; // motoraci
    };

    // The program clock is the services' clock; boxes go through its dialogs.
    DayChart(Services& services, Source source);
    ~DayChart() override;

    // Shows the window in front, on the day it last showed.
    void open();

    QDate day() const;
    // Shows `day`, reading its journal afresh.
    void showDay(QDate day);
    // Reads the shown day's journal again and redraws.
    void reload();
    // "Kaydet": asks for a file name and saves the chart at its shown size as
    // PNG. Throws zenitra::FileError when it cannot be written.
    void save();
    // The poll's tick: today's motor angle now, and the journal's new rows.
    void livePoll();

    // The place the target curve of the shown day was computed with, where
    // the journal named none, or none at all when the inputs do not convert.
    enum class PlaceSource
    {
        Journal,
        MainWindow,
        None,
    };
    PlaceSource placeSource() const { return placeSource_; }
    // The marks' texts at a mark's point, one a line, as the hover shows them.
    QString markText(const QScatterSeries* series, QPointF point) const;
    // The angle a series of marks stands at, just above the time axis.
    double markHeight(const QScatterSeries* series) const;

    QDateEdit* datePicker = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* nextButton = nullptr;
    QPushButton* saveButton = nullptr;
    QChartView* chartView = nullptr;
    QLabel* placeLine = nullptr;
    QLabel* statusLine = nullptr;
    QLineSeries* targetSeries = nullptr;
    QLineSeries* panelSeries = nullptr;
    QLineSeries* altitudeSeries = nullptr;
    QLineSeries* homeSeries = nullptr;
    QLineSeries* forwardEndSeries = nullptr;
    QScatterSeries* nightReturnMarks = nullptr;
    QScatterSeries* faultMarks = nullptr;
    QScatterSeries* stopMarks = nullptr;
    WindowTimer* livePollTimer = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct ShownMark
    {
        qint64 at = 0; // milliseconds since the epoch, as the axis counts
        QString text;
    };

    void buildLayout();
    void buildChart();
    void connectHandlers();
    // The series from the day's rows.
    void draw(const JournalDay& journal);
    void drawCurves(const JournalDayChart& chart);
    void drawPanel();
    void drawMarks(const JournalDayChart& chart);
    void showStatus(const JournalDay& journal);
    void hovered(const QScatterSeries* series, QPointF point, bool entered);
    QList<ShownMark>& marksOf(const QScatterSeries* series);
    const QList<ShownMark>& marksOf(const QScatterSeries* series) const;
    bool showsToday() const;
    QString dayPath() const;

    Services& services_;
    Source source_;
    QChart* chart_ = nullptr;
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* angleAxis_ = nullptr;
    QValueAxis* altitudeAxis_ = nullptr;
    PlaceSource placeSource_ = PlaceSource::None;
    QList<QPointF> journalPanel_; // the journal's motor angles of the shown day
    QList<QPointF> livePanel_;    // the motor angles the poll saw, today only
    QList<ShownMark> nightReturns_, faults_, stops_;
    // What the shown day's file was at its last reading, to read it again
    // only when it changed.
    std::optional<std::pair<qint64, qint64>> readStamp_; // size, modification time
    bool placed_ = false;
};

// One point of a day's curve: the program clock's milliseconds and the value.
struct DayCurves
{
    QList<QPointF> target;   // only while the sun is up: 0 at sunrise to 180 at sunset
    QList<QPointF> altitude; // the whole day
};

// The target angle and the sun's altitude over `day`, every `stepMinutes`,
// each stretch of the day with the place that held then: the first place from
// midnight on, each later one from its time. No places give no curves.
DayCurves dayCurves(QDate day, const QList<JournalDayChart::PlaceFrom>& places, int stepMinutes);

// The place of the main window's inputs, for the day's curves; throws
// zenitra::HandlerError when they do not convert.
JournalPlace placeOfInputs(const DayChart::MainInputs& inputs, QDate day);

// The Turkish name of an event that marks the chart: "Gece dönüşü", ...
QString markLabel(JournalEvent event);
