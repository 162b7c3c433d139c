// The calculation command of the main window: "Hesapla", "Girdileri Al" and the
// pickers' change events.

#include "app/Unit1.h"

#include "port/services.h"
#include "settings/ayar.h"
#include "solar/calculationinput.h"
#include "solar/resulttexts.h"
#include "solar/sunfeed.h"
#include "solar/sunmessages.h"
#include "toolkit/clock.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"
#include "toolkit/statusreports.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTimeEdit>

void Tanaf::formulbulClick(QObject* /*Sender*/)
{
    formulbulRun(RunOrigin::Operator);
}

void Tanaf::formulbulRun(RunOrigin origin)
{
    // The engine takes the place as this run reads it, or why it does not
    // convert: automatic run's ticks calculate for it.
    handOverPlace();
    // The first input that does not convert, or names no place on the globe,
    // ends the run before anything is stored or shown.
    const gunesgirdisi girdi = calculationInput(
        {tarihedit->date(), saatdilimiedit->currentText(), boylamedit->text(), enlemedit->text(),
         gunisigiedit->currentText(), saatedit->time(), services_.clock.timeZone()});
    const gunessonucu sonuc = guneskonumu(girdi);
    ogleyuksekligi = sonuc.ogleyuksekligi;
    // A timer's run reports in status panel 1, never in a box that would stop
    // its timer; the report stays until a calculation finds a sunrise and a
    // sunset again.
    if (sonuc.durum == Durum::normal)
        statusReports().clear(&sunMessages_);
    if (origin == RunOrigin::Timer) {
        if (sonuc.durum != Durum::normal)
            statusReports().raise(&sunMessages_, QString::fromUtf8(sunMessageText(sonuc.durum)));
    } else {
        sunMessages_.report(sonuc.durum, origin);
    }

    // The average tilt calculator runs the command day after day while the
    // settings window is showing; the main window's results stay as they were.
    if (ayarf != nullptr && ayarf->isVisible())
        return;

    showResults(resultTexts(sonuc));
}

void Tanaf::showResults(const ResultTexts& texts)
{
    setText(azimuthaciedit, texts.azimuthaciedit);
    setText(Altitudeaciedit, texts.Altitudeaciedit);
    setText(deklinasyonaciedit, texts.deklinasyonaciedit);
    setText(dogusedit, texts.dogusedit);
    setText(batisedit, texts.batisedit);
    setText(eqoftimeedit, texts.eqoftimeedit);
    setText(dogusazimuthedit, texts.dogusazimuthedit);
    setText(batisazimuthedit, texts.batisazimuthedit);
    setText(gunortasiedit, texts.gunortasiedit);
    // The target last: its change event sees the new value.
    setText(saataciedit, texts.saataciedit);
}

void Tanaf::girdilerialClick(QObject* /*Sender*/)
{
    // The picker shows whole seconds and every reader of it drops the rest;
    // kept, the milliseconds would change the picker on every automatic tick.
    const QTime now = services().clock.timeOfDay();
    setTimeQuietly(saatedit, QTime(now.hour(), now.minute(), now.second()));
    setDateQuietly(tarihedit, services().clock.today());
    handOverClock();
}

void Tanaf::tariheditChange(QObject* /*Sender*/)
{
    formulbulClick(formulbul);
}
