#include "app/startup.h"

#include "app/Unit1.h"
#include "app/keptchoices.h"
#include "port/services.h"
#include "settings/ayar.h"
#include "settings/kayit.h"
#include "settings/settingshost.h"
#include "toolkit/handlerguard.h"
#include "toolkit/windowplacement.h"
#include "views/daychart.h"
#include "views/hakkinda.h"
#include "views/resim.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

// Puts the main window at the placement rule's place for its frame size as
// the window system knows it. A window manager frames the window only after
// it is shown; the frame's first arrival places it again from its designed
// place. After that the window stays where the operator moves it.
class ProgramWindows::MainPlacement : public QObject
{
public:
    explicit MainPlacement(Tanaf& window) : window_(window), designed_(window.pos())
    {
        window_.installEventFilter(this);
    }

    void place()
    {
        placedFrame_ = frameSizeOf(&window_);
        window_.move(mainWindowPlace(designed_, placedFrame_,
                                     QSize(Tresimf::kWidth, Tresimf::kHeight),
                                     availableAreaOf(&window_))
                         .topLeft());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!framed_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            const QSize frame = frameSizeOf(&window_);
            framed_ = frame != window_.size();
            if (frame != placedFrame_)
                place();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Tanaf& window_;
    const QPoint designed_;
    QSize placedFrame_;
    bool framed_ = false;
};

// The main window as the settings window needs it.
class ProgramWindows::SettingsLink : public SettingsHost
{
public:
    explicit SettingsLink(Tanaf& window) : window_(window) {}

    QComboBox* placeCombo() override { return window_.yeredit; }
    void placePicked() override { window_.yereditChange(window_.yeredit); }
    StatusReports& reports() override { return window_.statusReports(); }
    void toEngine(std::function<void(TrackerEngine&)> work) override
    {
        TrackerEngine& engine = window_.engine();
        window_.toEngine([&engine, work = std::move(work)] { work(engine); });
    }
    void showJog(JogDisplay* display) override { window_.showJogIn(display); }
    void toleranceChanged(int degrees) override { window_.toleranceChanged(degrees); }
    MainCalculation calculation() override
    {
        return {window_.tarihedit, window_.sunMessages(), [this] {
                    window_.formulbulClick(window_.formulbul);
                    return window_.ogleyuksekligi;
                }};
    }

private:
    Tanaf& window_;
};

namespace {

// What the graph window shows of the main window; its button opens the day chart.
Tresimf::Source graphSource(Tanaf& window, std::function<void()> openDayChart)
{
    return {&window, [&window] { return window.saataciedit->text(); },
            [&window] { return window.shownMotorAngle(); }, std::move(openDayChart)};
}

// The main window's end is the program's: every other window still showing
// (the graph window, the day chart, the simulator window) closes with it.
void closeEveryOtherWindow(const QWidget& main)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window != &main && window->isVisible())
            window->close();
    }
}

// What the day chart reads of the main window.
DayChart::Source dayChartSource(Tanaf& window, const QString& journalFolder)
{
    return {journalFolder, &window, [&window] { return mainInputsOf(window); },
            [&window] { return window.shownMotorAngle(); }};
}

} // namespace

DayChart::MainInputs mainInputsOf(const Tanaf& window)
{
    return {window.yeredit->currentText(),
            {window.tarihedit->date(), window.saatdilimiedit->currentText(),
             window.boylamedit->text(), window.enlemedit->text(),
             window.gunisigiedit->currentText(), window.saatedit->time(),
             window.services().clock.timeZone()}};
}

ProgramWindows::ProgramWindows(Services& services, const QString& journalFolder)
    : anaf_(std::make_unique<Tanaf>(services)),
      resimf_(std::make_unique<Tresimf>(services,
                                        graphSource(*anaf_, [this] { gungrafigif_->open(); }))),
      gungrafigif_(std::make_unique<DayChart>(services, dayChartSource(*anaf_, journalFolder))),
      kayitf_(std::make_unique<Tkayitf>(services)),
      settingsLink_(std::make_unique<SettingsLink>(*anaf_)),
      ayarf_(std::make_unique<Tayarf>(services, *settingsLink_)),
      hakkindaf_(std::make_unique<Thakkindaf>(services, anaf_.get(), anaf_->statusReports()))
{
    // The graph window follows the target field and the motor angle.
    Dialogs& dialogs = services.dialogs;
    Tresimf* graph = resimf_.get();
    QObject::connect(anaf_->saataciedit, &QLineEdit::textChanged, graph,
                     guarded(dialogs, [graph] { graph->targetChanged(); }));
    QObject::connect(anaf_.get(), &Tanaf::motoraciChanged, graph,
                     guarded(dialogs, [graph] { graph->motorAngleChanged(); }));
    QObject::connect(anaf_.get(), &Tanaf::closed, anaf_.get(),
                     [main = anaf_.get()] { closeEveryOtherWindow(*main); });
    kept_ = std::make_unique<KeptChoices>(*anaf_, *ayarf_);
}

ProgramWindows::~ProgramWindows()
{
    kept_.reset();
    placement_.reset();
    hakkindaf_.reset();
    ayarf_.reset();
    settingsLink_.reset();
    kayitf_.reset();
    gungrafigif_.reset();
    resimf_.reset();
    anaf_.reset();
}

void ProgramWindows::showMain()
{
    if (!placement_)
        placement_ = std::make_unique<MainPlacement>(*anaf_);
    placement_->place();
    anaf_->show();
}
