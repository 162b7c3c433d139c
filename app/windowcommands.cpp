// The main window's buttons that open the other windows, and its place combo.

#include "app/Unit1.h"

#include "app/webkeydialog.h"
#include "port/services.h"
#include "settings/ayar.h"
#include "toolkit/dialogs.h"
#include "toolkit/quietset.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/windowplacement.h"
#include "toolkit/windowtimer.h"
#include "views/hakkinda.h"
#include "views/resim.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kShowCaption = QStringLiteral("Grafik Göster");
const QString kCloseCaption = QStringLiteral("Grafik Kapat");

} // namespace

void Tanaf::grafikbtnClick(QObject* /*Sender*/)
{
    if (grafikbtn->text() != kShowCaption) {
        setCaption(grafikbtn, kShowCaption);
        resimf->hide();
        return;
    }
    if (saataciedit->text().isEmpty()) {
        services().dialogs.message(QStringLiteral("Saat Açısını Giriniz"));
        return;
    }
    resimf->show();
    // On a screen too short for both the graph window stands behind the main
    // window, which stays whole in front of it.
    raise();
    resimf->panelresim->setAngle(RotatableImage::roundedAngle(shownMotorAngle()));
    // A target that does not convert ends the click here: the window shows,
    // the caption stays, and the next click runs the showing again.
    resimf->gunesresim->setAngle(resimf->targetPictureAngle());
    setCaption(grafikbtn, kCloseCaption);
}

void Tanaf::hakkindaClick(QObject* /*Sender*/)
{
    // Enabling the running animation changes nothing: a later opening shows
    // the pictures wherever the cycle has got to.
    hakkindaf->anim->setEnabled(true);
    hakkindaf->exec();
}

void Tanaf::AyarlarClick(QObject* /*Sender*/)
{
    ayarf->exec();
}

void Tanaf::setWebAccess(WebAccess access)
{
    // A window of the former access, shown or not, gives way to the new one.
    delete webKeyDialog_;
    webKeyDialog_ = new WebKeyDialog(std::move(access), this);
    keepInsideWhenShown(webKeyDialog_);
    webbtn->show();
    fitSimulationMark();
}

void Tanaf::webbtnClick(QObject* /*Sender*/)
{
    // Not modal: the operator may read the address and the key while the
    // tracker's buttons stay at hand. A second click brings the one window
    // to the front. Without a web interface there is nothing to open.
    if (webKeyDialog_ == nullptr)
        return;
    webKeyDialog_->show();
    webKeyDialog_->raise();
    webKeyDialog_->activateWindow();
}

void Tanaf::yereditChange(QObject* /*Sender*/)
{
    if (ayarf == nullptr)
        return;
    // The picked item's own line becomes the list's selection; its latitude
    // and longitude go into the calculation's fields.
    const PlaceFields fields = ayarf->pickPlace();
    setText(enlemedit, fields.latitude);
    setText(boylamedit, fields.longitude);
    // A place picked is the one in use from now on.
    handOverPlace();
}
