#pragma once

#include "solar/sunmessages.h"
#include "toolkit/handlerguard.h"
#include "tracker/motorwatch.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class RotatableImage;
class StatusPanels;
class StatusReports;
class WindowTimer;
struct Services;

// The main window "ZENİTRA PROGRAMI": the calculation's inputs and results, the
// tracker's buttons, the motor panel and the status bar. Its controls are
// public because the other windows reach into it, as the operator's program
// always has.
class Tanaf : public QWidget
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

    // Drive ticks, manual run and the angle dialog (tracker/drive.cpp).
    void ileritmrTimer(QObject* Sender);
    void geritmrTimer(QObject* Sender);
    void manuelcalistirClick(QObject* Sender);
    void motoracilblDblClick(QObject* Sender);

    // The safety and status monitor (tracker/monitor.cpp).
    void guvenliktmrTimer(QObject* Sender);

    // Reset and automatic run (tracker/reset.cpp, tracker/automatic.cpp).
    void resetbtnClick(QObject* Sender);
    void resettmrTimer(QObject* Sender);
    // Starts or stops automatic run; closing the window stops it.
    void otomatikcalistirClick(QObject* Sender);
    void otomatikcalistirtmrTimer(QObject* Sender);
    // Automatic run's reset for the night: the operator's reset, marked as
    // automatic run's own. After one before sunrise, as after every one of an
    // unattended run, automatic run waits for the morning.
    void startNightReturn(bool beforeSunrise);
    // Stops every run under way: automatic run by its own stop, the drive and
    // reset timers (the manual-run button idle again), the settings window's
    // jog. Writes no line itself.
    void stopEveryRun();
    // Whether any of those runs is under way.
    bool runUnderWay() const;

    // Shows or hides the graph window (views/resim.cpp).
    void grafikbtnClick(QObject* Sender);

    // Opens the about window (views/hakkinda.cpp).
    void hakkindaClick(QObject* Sender);

    // Opens the settings window (settings/ayar.cpp).
    void AyarlarClick(QObject* Sender);

    // The target angle: the number in saataciedit, read afresh on every call.
    // A text that does not convert is reported in status panel 1 until the
    // field converts again, and thrown as a ReportedError.
    long double targetAngle();
    // Shows motoraci on the motor-angle label, "%3.3f".
    void showMotorAngle();
    // Status panel 1: the reports of the timers' handlers.
    StatusReports& statusReports() { return *statusReports_; }

    Services& services() const { return services_; }
    // What the monitor's motor watch has seen of the lines.
    MotorWatch& motorWatch() { return motorWatch_; }
    SunMessages& sunMessages() { return sunMessages_; }

    // The noon altitude of the last calculation, in degrees.
    long double ogleyuksekligi = 0.0L;
    // The motor's step angle, set when the window is created.
    float adimaci = 0.0F;
    // The panel's angle in degrees, kept by counting the reed line's level
    // changes; 24 at the home end.
    long double motoraci = 24.0L;
    // The reed level last seen by a drive tick (or a calibration jog).
    char sonreed = '0';
    // The daylight flag, kept by the safety monitor, read by automatic run.
    bool gunduz = false;
    // The reset under way is automatic run's return for the night.
    bool nightReturnReset = false;
    // Automatic run came home for the night (unattended, or before sunrise)
    // and moves the panel again only once the day has begun.
    bool waitingForMorning = false;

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

    // Status bar and the about button over its right end.
    StatusPanels* Durum = nullptr;
    QPushButton* hakkinda = nullptr;

    // Timers.
    WindowTimer* guvenliktmr = nullptr;
    WindowTimer* ileritmr = nullptr;
    WindowTimer* geritmr = nullptr;
    WindowTimer* resettmr = nullptr;
    WindowTimer* otomatikcalistirtmr = nullptr;

signals:
    // A drive tick changed motoraci (read it from the window).
    void motoraciChanged();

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
    void createTimers();
    void setTabOrder();
    void connectHandlers();
    void connectTimer(WindowTimer* timer, void (Tanaf::*handler)(QObject*));
    void runTick(WindowTimer* timer, void (Tanaf::*handler)(QObject*));

    Services& services_;
    SunMessages sunMessages_;
    std::unique_ptr<StatusReports> statusReports_;
    MotorWatch motorWatch_;
};

// The one main window of the run.
extern Tanaf* anaf;

// The program's icon, for every window.
QIcon programIcon();

// Texts of the status bar at rest.
QString creditText();
QString secondCreditText();
