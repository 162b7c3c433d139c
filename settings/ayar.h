#pragma once

#include "port/lines.h"
#include "settings/placeline.h"
#include "settings/settingshost.h"
#include "tracker/calibrationjog.h"

#include <QDialog>
#include <QStringList>

class QGroupBox;
class QHideEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class SpinEdit;
class StatusReports;
class WindowTimer;
struct MainCalculation;
struct Services;

// The settings window "AYARLAR": places, calibration jog, tolerance and the
// average tilt calculator. Created once at start-up, shown modally from the
// main window, hidden again, never rebuilt.
class Tayarf : public QDialog, public JogDisplay
{
    Q_OBJECT

public:
    Tayarf(Services& services, SettingsHost& host);
    ~Tayarf() override;

    // Handlers of this window.
    void FormCreate(QObject* Sender);
    // Closes the window; the modal showing returns. A jog under way stops,
    // whatever else runs goes on.
    void cikisClick(QObject* Sender);

    // The places list (settings/places.cpp).
    void yukleClick(QObject* Sender);
    void kaydetClick(QObject* Sender);
    void yerlerClick(QObject* Sender);
    void ekleClick(QObject* Sender);
    void duzenleClick(QObject* Sender);
    void silClick(QObject* Sender);
    // Whether the list differs from what was last loaded or saved.
    bool placesUnsaved() const;
    // Before the list is thrown away (a load, the program's end): with
    // unsaved places, asks whether to save them. Evet saves (a failed save
    // throws its error, and the list stays), Hayır drops them; false for
    // İptal, which keeps the list and whatever was to throw it away.
    bool placesMayGo();

    // The calibration jog's buttons (settings/jog.cpp): the engine's jog
    // starts or stops, or refuses to start while another run is under way.
    void ileribtnClick(QObject* Sender);
    void geribtnClick(QObject* Sender);
    // What the jog shows.
    void showJogRunning(bool forward, bool running) override;
    void showPulseCount(bool ileriyon, int darbesayac) override;

    // The main window's side, as it was handed in.
    SettingsHost& host() const { return host_; }
    // The combo's picked place selected in the list (what "Sil" and
    // "Düzenle" act on): its line's latitude and longitude for the
    // calculation's fields, a number with the other decimal separator in the
    // locale's spelling (zenitra::withLocaleSeparator). The settings window's
    // fields stay as they are.
    PlaceFields pickPlace();

    // The average tilt calculator (settings/tilt.cpp).
    void se1Enter(QObject* Sender);
    void hesaplaClick(QObject* Sender);

    // The tracking tolerance in whole degrees, as automatic run reads it on
    // every tick: the whole number the spin's text holds now, typed or not
    // yet brought into range, or 1 when the text is no whole number.
    int hassasiyetValue() const;

    // Places group " Yer Seçimi ".
    QGroupBox* yersec = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* sehir = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* enlem = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* boylam = nullptr;
    QListWidget* yerler = nullptr;
    QPushButton* ekle = nullptr;
    QPushButton* duzenle = nullptr;
    QPushButton* sil = nullptr;
    QPushButton* kaydet = nullptr;
    QPushButton* yukle = nullptr;

    // Calibration jog group "     Ayar ".
    QGroupBox* motorayar = nullptr;
    QPushButton* ileribtn = nullptr;
    QLabel* ilerilbl = nullptr;
    QPushButton* geribtn = nullptr;
    QLabel* gerilbl = nullptr;

    // Average tilt group " Yükseklik Açısı Hesabı ".
    QGroupBox* yukseklikhesap = nullptr;
    QRadioButton* haftalik = nullptr;
    QRadioButton* aylik = nullptr;
    QRadioButton* aylik3 = nullptr;
    QRadioButton* aylik6 = nullptr;
    QRadioButton* yillik = nullptr;
    QRadioButton* ozel = nullptr;
    SpinEdit* se1 = nullptr;
    QPushButton* hesapla = nullptr;
    QLabel* sonuclbl = nullptr;

    // Tolerance and exit.
    QLabel* Label5 = nullptr;
    SpinEdit* hassasiyet = nullptr;
    QPushButton* cikis = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // However the window goes (its exit button, Esc, its close box), a jog
    // under way stops with it: nothing the operator cannot see drives on.
    void hideEvent(QHideEvent* event) override;

private:
    void buildLayout();
    // Each group builds its controls and connects its handlers in its own file.
    void buildPlacesGroup();
    void buildJogGroup();
    void buildTiltGroup();
    void setTabOrder();
    void connectHandlers();
    Services& services_;
    SettingsHost& host_;
    // The list's lines as last loaded or saved.
    QStringList savedLines_;
    // The last load stopped at a NUL byte: the next save keeps the old file,
    // which holds more than the list, whole beside it first.
    bool backupOnSave_ = false;
};

extern Tayarf* ayarf;
