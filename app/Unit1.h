#pragma once

#include "solar/sunmessages.h"
#include "toolkit/handlerguard.h"
#include "tracker/enginehost.h"
#include "tracker/engineinputs.h"
#include "tracker/trackerengine.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

struct ResultTexts;
struct SunReading;
class DisplayRelay;
class JogDisplay;
class Mailbox;
class QComboBox;
class QTimer;
class StallWatch;
class QDateEdit;
class QGroupBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class RepaintPacer;
class RotatableImage;
class StatusPanels;
class StatusReports;
class WebKeyDialog;
class WindowTimer;
struct Services;
struct WebAccess;

// The main window "ZENİTRA PROGRAMI": the calculation's inputs and results, the
// tracker's buttons, the motor panel and the status bar. It feeds the tracker
// engine (what the engine reads) and shows what the engine tells; the
// tracker's handlers forward to the engine under their own names. Its
// controls are public because the other windows reach into it, as the
// operator's program always has.
class Tanaf : public QWidget, public TrackerDisplay, public EngineHost
{
    Q_OBJECT

public:
    explicit Tanaf(Services& services);
    ~Tanaf() override;

    // Handlers of this window.
    void FormCreate(QObject* Sender);
    void saatacieditKeyPress(QObject* Sender, QChar& Key);
    void saatacieditChange(QObject* Sender);
    void cikisClick(QObject* Sender);
    void FormCloseQuery(QObject* Sender, bool& CanClose);

    // The calculation command and its inputs.
    void formulbulClick(QObject* Sender);
    void girdilerialClick(QObject* Sender);
    void tariheditChange(QObject* Sender);
    // The operator picked a place: its own line's latitude and longitude go
    // into the calculation's fields (settings/places.cpp).
    void yereditChange(QObject* Sender);
    // The command as a timer runs it: its sun messages only report changes.
    void formulbulRun(RunOrigin origin);

    // The tracker's handlers, the engine's (tracker/).
    void ileritmrTimer(QObject* Sender);
    void geritmrTimer(QObject* Sender);
    void manuelcalistirClick(QObject* Sender);
    void guvenliktmrTimer(QObject* Sender);
    void resetbtnClick(QObject* Sender);
    void resettmrTimer(QObject* Sender);
    // Starts or stops automatic run; closing the window stops it.
    void otomatikcalistirClick(QObject* Sender);
    // Automatic run from a panel whose angle is not known, with no one to
    // click (--automatic at the program's start): as its button starts it,
    // for the place the fields name, with the reset home as its first move.
    // A refusal is told in status panel 1 and on stderr, never in a box: a
    // box would wait for a click that does not come.
    void startAutomaticRunFromHome();
    void otomatikcalistirtmrTimer(QObject* Sender);
    // The angle dialog: a double click on the motor angle sets it.
    void motoracilblDblClick(QObject* Sender);

    // Shows or hides the graph window (views/resim.cpp).
    void grafikbtnClick(QObject* Sender);

    // Opens the about window (views/hakkinda.cpp).
    void hakkindaClick(QObject* Sender);

    // Opens the settings window (settings/ayar.cpp).
    void AyarlarClick(QObject* Sender);

    // Opens the web interface's window (app/webkeydialog.h): its address and,
    // on demand, its key.
    void webbtnClick(QObject* Sender);
    // The web interface the program serves: the web button shows, and opens
    // its window. Without it the button stays hidden.
    void setWebAccess(WebAccess access);
    // Fits the simulation's mark into the stretch beyond the status bar's
    // panels that the buttons at its end (the about button, the web button
    // while it shows) leave, its caption smaller where it would not fit whole.
    void fitSimulationMark();

    // The target angle: the number in saataciedit, read afresh on every call
    // (see TrackerEngine::targetAngle).
    long double targetAngle() { return engine_->targetAngle(); }
    // Shows the engine's motoraci on the motor-angle label, "%3.3f".
    void showMotorAngle() { engine_->showMotorAngle(); }
    // Status panel 1: the reports of the timers' handlers.
    StatusReports& statusReports() override { return *statusReports_; }

    Services& services() const { return services_; }
    TrackerEngine& engine() const override { return *engine_; }
    SunMessages& sunMessages() { return sunMessages_; }
    const void* sunMessagesCause() override { return &sunMessages_; }

    // What the engine reads, as this window hands it over.
    EngineInputs& engineInputs() const override { return *inputs_; }
    // Runs work on the engine's thread: at once where the engine runs on
    // this one, as in most tests; otherwise in order, later, and what it
    // throws is shown in a box as the window's own handler would.
    void toEngine(std::function<void()> work) override;
    // Runs work on the windows' thread, at once when called there.
    void toWindows(std::function<void()> work);
    bool engineOnItsThread() const;
    // Stops the engine's thread, within 1 s, with every run stopped and the
    // engine handed back to this thread; whether it stopped. Once stopped
    // the engine runs nothing more.
    bool retireEngine() override;
    // Who hears, on the engine's thread, that the windows have not answered
    // for 10 s and that they answer again (the journal); stderr hears too.
    void setStallWatch(std::function<void(const QString& text, bool stalled)> told);
    // Who shows the calibration jog (the settings window, or none).
    void showJogIn(JogDisplay* display);
    // The motor angle as this window last showed it.
    long double shownMotorAngle() const;
    // Automatic run's calculation: its date, time and results into the
    // fields, as "Girdileri Al" and "Hesapla" would write them.
    void showReading(const SunReading& reading);
    // The tolerance the settings window shows, handed to the engine.
    void toleranceChanged(int degrees);
    // The zone and daylight-saving items picked from code (the start, kept
    // choices, the command line): quietly, as every set from code is, with
    // "Otomatik" offered only beside "Sistem". False where no item has that
    // text; nothing is picked then.
    bool selectZoneItem(const QString& item);
    bool selectDaylightSavingItem(const QString& item);
    // The engine takes the place the fields name now, as a calculation would.
    void handOverPlace();

    // What the engine tells.
    void showMotorAngle(long double motoraci) override;
    void showManualRun(ManualRunState state) override;
    void showAutomaticRun(AutomaticRunState state) override;
    void showLineWatch(LineWatchRow row) override;
    void hideMotorState() override;

    // The noon altitude of the last calculation, in degrees.
    long double ogleyuksekligi = 0.0L;

    // Input group.
    QGroupBox* girdiler = nullptr;
    QLabel* Tarihlbl = nullptr;
    QDateEdit* tarihedit = nullptr;
    QLabel* Saatlbl = nullptr;
    QTimeEdit* saatedit = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* saatdilimiedit = nullptr;
    QLabel* Label10 = nullptr;
    QComboBox* gunisigiedit = nullptr;
    QLabel* Enlem = nullptr;
    QLineEdit* enlemedit = nullptr;
    QLabel* Boylam = nullptr;
    QLineEdit* boylamedit = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* yeredit = nullptr;

    // Output group.
    QGroupBox* ciktilar = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* saataciedit = nullptr;
    QLabel* Altitude = nullptr;
    QLineEdit* Altitudeaciedit = nullptr;
    QLabel* Azimuth = nullptr;
    QLineEdit* azimuthaciedit = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* dogusazimuthedit = nullptr;
    QLabel* Label9 = nullptr;
    QLineEdit* batisazimuthedit = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* deklinasyonaciedit = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* eqoftimeedit = nullptr;
    QLabel* Label6 = nullptr;
    QLineEdit* dogusedit = nullptr;
    QLabel* Label12 = nullptr;
    QLineEdit* gunortasiedit = nullptr;
    QLabel* Label7 = nullptr;
    QLineEdit* batisedit = nullptr;

    // Button row.
    QPushButton* girdilerial = nullptr;
    QPushButton* formulbul = nullptr;
    QPushButton* grafikbtn = nullptr;
    QPushButton* Ayarlar = nullptr;
    QPushButton* resetbtn = nullptr;
    QPushButton* manuelcalistir = nullptr;
    QPushButton* otomatikcalistir = nullptr;
    QPushButton* cikis = nullptr;

    // Motor panel.
    QFrame* motorpan = nullptr;
    RotatableImage* motorresim = nullptr;
    QLabel* motoracilbl = nullptr;
    RotatableImage* motordurumresim = nullptr;

    // Status bar and the buttons over its right end: the about button, the
    // web button with a web interface, the simulation's mark on the simulated
    // tracker (app/simulationcontrol.h).
    StatusPanels* Durum = nullptr;
    QPushButton* hakkinda = nullptr;
    QPushButton* webbtn = nullptr;
    QPushButton* simulasyonbtn = nullptr;

signals:
    // A drive tick changed motoraci (read it from the engine).
    void motoraciChanged();
    // The operator's close was accepted, every run stopped: the program ends,
    // and every other window closes with this one.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildInputGroup();
    void buildOutputGroup();
    void buildButtonRow();
    void buildMotorPanel();
    void buildStatusBar();
    void setTabOrder();
    void connectHandlers();
    // The fields the engine reads, handed over as they change.
    void makeEngine();
    void connectHandOvers();
    void handOver(std::function<void(EngineInputs&)> change);
    void handOverClock();
    // The place the fields name, as a calculation or a run's button takes it.
    std::function<void()> placeHandOver();
    // "Otomatik" among the daylight-saving items exactly while the zone is
    // "Sistem"; where it goes, the zone's daylight saving of the present is
    // picked in its place.
    void offerAutomaticDaylightSaving();
    // Status panel 1, from whichever thread reported.
    void showReports(const QString& text);
    void showResults(const ResultTexts& texts);

    Services& services_;
    SunMessages sunMessages_;
    std::unique_ptr<StatusReports> statusReports_;
    std::unique_ptr<EngineInputs> inputs_;
    // With the engine on its own thread: the two mailboxes and the relay of
    // what it tells; none where it runs on this thread.
    std::unique_ptr<Mailbox> windowsMailbox_;
    std::unique_ptr<DisplayRelay> relay_;
    std::unique_ptr<TrackerEngine> engine_;
    std::unique_ptr<Mailbox> engineMailbox_;
    long double shownMotoraci_ = 0.0L;
    // The windows' stall watch: this thread beats, the engine's looks.
    std::unique_ptr<StallWatch> stallWatch_;
    QTimer* stallPoll_ = nullptr;
    std::function<void(const QString&, bool)> stallTold_; // the engine's thread's
    void lookAtTheWindows();
    // The motor angle may change on every drive tick; it repaints at most 25
    // times a second.
    RepaintPacer* motorAnglePacer_ = nullptr;
    // Once a close has been accepted, the program is ending: a later close
    // (the event loop's own end closes every window) asks nothing.
    bool closeAccepted_ = false;
    // The fields show the engine's own reading: nothing is handed back.
    bool showingReading_ = false;
    // The web interface's window, made with its access; one at a time.
    WebKeyDialog* webKeyDialog_ = nullptr;
    // The cause of status panel 1's report of a refused automatic start; the
    // operator's next click of the button takes it away.
    const char automaticStartCause_ = 0;
};

// The one main window of the run.
extern Tanaf* anaf;

// Texts of the status bar at rest.
QString creditText();
QString secondCreditText();
// Status panel 1 at rest: the program's name, or automatic run's state while it is on.
QString restingText(AutomaticRunState state);
