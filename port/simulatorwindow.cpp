/*
 * Shows the live state of a simulated tracker in a small window and lets the user switch its
 * faults on and off. State flows one way through refresh(), which polls the tracker and rewrites
 * the widgets; user actions flow the other way through the signal handlers connected in the
 * constructor, which call the tracker's setters. Because refresh() also sets the fault controls,
 * it blocks their signals while doing so, otherwise showing a fault would count as choosing it.
 * The timer that drives refresh() is switched on when the window is shown and off when it is
 * hidden.
 */
#include "port/simulatorwindow.h"

#include "port/simulatedtracker.h"
#include "toolkit/windowtimer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>

#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <chrono>

namespace {

// At the default speed of 3 degrees per second the panel turns 0.15 degrees between two refreshes,
// while the reed line changes every 0.088125 degrees. The level shown can therefore skip reed
// changes; the window is a view of the moment, not a record.
constexpr std::chrono::milliseconds kRefreshInterval{50};

// Uses the default locale's decimal sign but no group separators: 24.05812 gives 24.058, or 24,058
// where the locale has a decimal comma.
QString threeDecimals(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 3);
}

void showLevel(QLabel* label, bool on)
{
    label->setText(on ? QStringLiteral("1") : QStringLiteral("0"));
    label->setStyleSheet(on ? QStringLiteral("background: #3c3; color: black;")
                            : QStringLiteral("background: #bbb; color: black;"));
}

// Selects the entry by its stored enum value, not its position. Without the blocker, the index
// change would run the box's handler and write the fault back to the tracker.
void showFault(QComboBox* box, SwitchFault fault)
{
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findData(static_cast<int>(fault)));
}

} // namespace

// The tracker is used by reference and not owned, so it must outlive the window. Qt::Window keeps
// this a separate window even when it has a parent.
SimulatorWindow::SimulatorWindow(SimulatedTracker& tracker, QWidget* parent)
    : QWidget(parent, Qt::Window), tracker_(tracker),
      refreshTimer_(new WindowTimer(QStringLiteral("refreshTimer"), kRefreshInterval, this))
{
    setWindowTitle(QStringLiteral("Simülatör"));
    // Must come before the connections and the first refresh(), which use the widgets created
    // here.
    buildLayout();
    connect(refreshTimer_, &WindowTimer::tick, this, &SimulatorWindow::refresh);
    connect(reedStuckBox_, &QCheckBox::toggled, this,
            [this](bool stuck) { tracker_.setReedStuck(stuck); });
    connect(backwardEndBox_, &QComboBox::currentIndexChanged, this, [this] {
        tracker_.setBackwardEndFault(
            static_cast<SwitchFault>(backwardEndBox_->currentData().toInt()));
    });
    connect(forwardEndBox_, &QComboBox::currentIndexChanged, this, [this] {
        tracker_.setForwardEndFault(
            static_cast<SwitchFault>(forwardEndBox_->currentData().toInt()));
    });
    connect(secondWriterButton_, &QPushButton::clicked, this, [this] {
        tracker_.injectSecondWriter();
        // Greys the button out at once instead of at the next tick.
        refresh();
    });
    refresh();
}

void SimulatorWindow::buildLayout()
{
    auto* layout = new QVBoxLayout(this);

    auto* state = new QFormLayout;
    angleLabel_ = new QLabel(this);
    angleLabel_->setObjectName(QStringLiteral("angleLabel"));
    state->addRow(QStringLiteral("Gerçek açı:"), angleLabel_);
    bothOnLabel_ = new QLabel(this);
    bothOnLabel_->setObjectName(QStringLiteral("bothOnLabel"));
    state->addRow(QStringLiteral("İki sürüş hattı birden açık:"), bothOnLabel_);
    const SimulatorSettings& settings = tracker_.settings();
    // The heartbeat and watchdog rows exist only if the settings ask for them, so refresh() checks
    // both label pointers before using them.
    if (settings.heartbeatBit) {
        heartbeatLabel_ = new QLabel(this);
        heartbeatLabel_->setObjectName(QStringLiteral("heartbeatLabel"));
        state->addRow(QStringLiteral("Kalp atışı (d%1):").arg(*settings.heartbeatBit),
                      heartbeatLabel_);
    }
    if (settings.watchdog) {
        watchdogLabel_ = new QLabel(this);
        watchdogLabel_->setObjectName(QStringLiteral("watchdogLabel"));
        state->addRow(QStringLiteral("Bekçi (%1 s):")
                          .arg(std::chrono::duration<double>(*settings.watchdog).count()),
                      watchdogLabel_);
    }
    layout->addLayout(state);

    auto* linesBox = new QGroupBox(QStringLiteral("Hatlar"), this);
    auto* lines = new QFormLayout(linesBox);
    // The order here fixes the index of each label in lineLabels_, and the levels array in
    // refresh() must list its values in the same order.
    const std::array<std::pair<const char*, QString>, 5> roles{{
        {"d0", QStringLiteral("İleri sürüş")},
        {"d1", QStringLiteral("Geri sürüş")},
        {"s3", QStringLiteral("Reed")},
        {"s4", QStringLiteral("Geri uç anahtarı")},
        {"s5", QStringLiteral("İleri uç anahtarı")},
    }};
    for (std::size_t i = 0; i < roles.size(); ++i) {
        const QString line = QString::fromLatin1(roles[i].first);
        auto* level = new QLabel(linesBox);
        level->setObjectName(QStringLiteral("line_") + line);
        level->setAlignment(Qt::AlignCenter);
        level->setFixedWidth(24);
        lines->addRow(line + QStringLiteral("  ") + roles[i].second, level);
        lineLabels_[i] = level;
    }
    layout->addWidget(linesBox);

    auto* faultsBox = new QGroupBox(QStringLiteral("Arızalar"), this);
    auto* faults = new QFormLayout(faultsBox);
    reedStuckBox_ = new QCheckBox(QStringLiteral("Reed takılı"), faultsBox);
    reedStuckBox_->setObjectName(QStringLiteral("reedStuck"));
    faults->addRow(reedStuckBox_);
    backwardEndBox_ = switchFaultBox(QStringLiteral("backwardEndFault"));
    faults->addRow(QStringLiteral("Geri uç anahtarı:"), backwardEndBox_);
    forwardEndBox_ = switchFaultBox(QStringLiteral("forwardEndFault"));
    faults->addRow(QStringLiteral("İleri uç anahtarı:"), forwardEndBox_);
    secondWriterButton_ =
        new QPushButton(QStringLiteral("İkinci yazıcı: iki hattı da aç"), faultsBox);
    secondWriterButton_->setObjectName(QStringLiteral("secondWriter"));
    faults->addRow(secondWriterButton_);
    layout->addWidget(faultsBox);
}

// Each entry carries its SwitchFault value as item data, which the change handlers cast back and
// showFault() searches for. A new enum value needs an entry here, or findData() returns -1 and the
// box goes blank.
QComboBox* SimulatorWindow::switchFaultBox(const QString& name)
{
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    box->addItem(QStringLiteral("Normal"), static_cast<int>(SwitchFault::None));
    box->addItem(QStringLiteral("Takılı açık"), static_cast<int>(SwitchFault::StuckOpen));
    box->addItem(QStringLiteral("Takılı kapalı"), static_cast<int>(SwitchFault::StuckClosed));
    return box;
}

void SimulatorWindow::refresh()
{
    // Each value comes from a call of its own, so one refresh can mix moments slightly apart while
    // the panel turns.
    angleLabel_->setText(threeDecimals(tracker_.trueAngle()));
    const std::array<bool, 5> levels{tracker_.forwardDrive(), tracker_.backwardDrive(),
                                     tracker_.reed(), tracker_.backwardEnd(),
                                     tracker_.forwardEnd()};
    for (std::size_t i = 0; i < levels.size(); ++i)
        showLevel(lineLabels_[i], levels[i]);
    bothOnLabel_->setText(QString::number(tracker_.bothOnCount()));
    if (heartbeatLabel_ != nullptr)
        heartbeatLabel_->setText(tracker_.heartbeatBeating() ? QStringLiteral("atıyor")
                                                             : QStringLiteral("durdu"));
    if (watchdogLabel_ != nullptr)
        watchdogLabel_->setText(QStringLiteral("%1, %2 kesinti")
                                    .arg(tracker_.motorPowered()
                                             ? QStringLiteral("motorda güç var")
                                             : QStringLiteral("motorun gücü kesik"))
                                    .arg(tracker_.watchdogTrips()));

    // The faults may also be set from elsewhere (the command line, a test).
    {
        // Keeps the toggled handler from sending the displayed state back to the tracker; the
        // scope ends the blocking right after, so user clicks still get through.
        const QSignalBlocker blocker(reedStuckBox_);
        reedStuckBox_->setChecked(tracker_.reedStuck());
    }
    showFault(backwardEndBox_, tracker_.backwardEndFault());
    showFault(forwardEndBox_, tracker_.forwardEndFault());
    // Pressed once, the second writer waits for the next port access.
    secondWriterButton_->setEnabled(!tracker_.secondWriterPending());
}

void SimulatorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Brings the values up to date before the first tick, since nothing polls the tracker while
    // the window is hidden.
    refresh();
    refreshTimer_->setEnabled(true);
}

void SimulatorWindow::hideEvent(QHideEvent* event)
{
    refreshTimer_->setEnabled(false);
    QWidget::hideEvent(event);
}
