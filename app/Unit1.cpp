#include "app/Unit1.h"

#include "toolkit/mailbox.h"
#include "toolkit/stallwatch.h"
#include "tracker/displayrelay.h"

#include "port/lines.h"
#include "port/services.h"
#include "settings/ayar.h"
#include "solar/calculationinput.h"
#include "toolkit/clock.h"
#include "toolkit/dialogs.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/pickerstyle.h"
#include "toolkit/quietset.h"
#include "toolkit/repaintpacer.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/statuspanels.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowshell.h"
#include "toolkit/windowtimer.h"
#include "toolkit/zoneoffset.h"
#include "tracker/linewatch.h"
#include "tracker/runcaptions.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QGroupBox>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

// Null until a window has built its controls and its engine; the constructor sets it just before
// FormCreate, and the destructor clears it again.
Tanaf* anaf = nullptr;

namespace {

const QColor kAqua(0x00, 0xFF, 0xFF);
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor kEntryColour(0xC2, 0xE2, 0xF5);
const QColor kResultColour(0xB3, 0xDB, 0xF2);
const QColor kSilver(0xC0, 0xC0, 0xC0);
const QColor kWindowColour(Qt::white);

// The groups end at 105, the row starts one pixel below them and ends at 106 + 30 = 136, which is
// where buildStatusBar puts the bar.
constexpr int kButtonTop = 106;
constexpr int kButtonHeight = 30;
// Result columns start 64 pixels apart (16, 80, 144, 208, 272), so a width of 60 leaves a gap of 4
// between fields.
constexpr int kResultWidth = 60;
constexpr int kFieldHeight = 21;

// The buttons over the status bar's right end, beyond its panels, 2 pixels
// apart: the about button at the end, the web button before it, and the
// simulation's mark from just past the last panel up to them.
constexpr QRect kAboutButton(760, 136, 33, 20);
constexpr QRect kWebButton(725, 136, 33, 20);
constexpr int kMarkLeft = 652;
constexpr int kButtonGap = 2;
// A caption keeps 2 pixels clear of its button's sides, in a font no smaller
// than this.
constexpr int kCaptionRoom = 4;
constexpr int kSmallestCaptionPixels = 8;

const QStringList& timeZoneItems()
{
    // The offsets in use, west to east. The whole hours keep their stored
    // items, blanks and abbreviations included: the calculation takes the
    // leading signed offset of whichever is picked.
    static const QStringList items{
        QStringLiteral("-12"),        QStringLiteral("-11"),          QStringLiteral("-10"),
        QStringLiteral("-09:30"),     QStringLiteral("-09"),          QStringLiteral("-08  (PST)"),
        QStringLiteral("-07  (MST)"), QStringLiteral("-06   (CST) "), QStringLiteral("-05  (EST)"),
        QStringLiteral("-04  "),      QStringLiteral("-03:30"),       QStringLiteral("-03  "),
        QStringLiteral("-02 "),       QStringLiteral("-01"),          QStringLiteral("00"),
        QStringLiteral("+01"),        QStringLiteral("+02"),          QStringLiteral("+03"),
        QStringLiteral("+03:30"),     QStringLiteral("+04"),          QStringLiteral("+04:30"),
        QStringLiteral("+05"),        QStringLiteral("+05:30"),       QStringLiteral("+05:45"),
        QStringLiteral("+06"),        QStringLiteral("+06:30"),       QStringLiteral("+07"),
        QStringLiteral("+08"),        QStringLiteral("+08:45"),       QStringLiteral("+09"),
        QStringLiteral("+09:30"),     QStringLiteral("+10"),          QStringLiteral("+10:30"),
        QStringLiteral("+11"),        QStringLiteral("+12"),          QStringLiteral("+12:45"),
        QStringLiteral("+13"),        QStringLiteral("+14"),
    };
    return items;
}

// The parent owns the field, as with the other widgets made by these helpers, so the window keeps
// plain pointers and never deletes them.
QLineEdit* makeField(QWidget* parent, const char* name, const QRect& place, const QColor& colour)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(place);
    setBaseColour(field, colour);
    return field;
}

QLineEdit* makeResultField(QWidget* parent, const char* name, int left, int top)
{
    QLineEdit* field =
        makeField(parent, name, QRect(left, top, kResultWidth, kFieldHeight), kResultColour);
    // Read-only stops typing but not setText from code, which is how the calculation fills these
    // fields. They can still take the focus and so have places in the tab order.
    field->setReadOnly(true);
    return field;
}

QComboBox* makePickList(QWidget* parent, const char* name, const QRect& place)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setGeometry(place);
    // With no free typing, the text the calculation reads is one of the list's own items.
    list->setEditable(false);
    setBaseColour(list, kEntryColour);
    // A combo that is not editable is usually painted as a button, so the base colour alone would
    // not reach its closed face; the Button role gets the same colour.
    QPalette palette = list->palette();
    palette.setColor(QPalette::Button, kEntryColour);
    list->setPalette(palette);
    return list;
}

// A button of the row under the two groups.
QPushButton* makeRowButton(QWidget* parent, const char* name, const QString& caption, int left,
                           int width)
{
    return makeButton(parent, name, caption, QRect(left, kButtonTop, width, kButtonHeight));
}

QGroupBox* makeGroup(QWidget* parent, const char* name, const QString& caption, const QRect& place)
{
    auto* group = new QGroupBox(caption, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setGeometry(place);
    fillBackground(group, kMoneyGreen);
    return group;
}

// The character a key press types, or none for keys that type nothing
// (arrows, Delete, Home, End, and the dialog keys the window handles itself).
std::optional<QChar> typedCharacter(const QKeyEvent& event)
{
    // Backspace, Return and Enter are also numbered above Key_Escape. Their own cases keep them
    // out of the test under default, so their text reaches the filter as a character.
    switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break; // they type 8 and 13, which the filter lets through
    default:
        // Qt numbers the keys that are no character from Key_Escape up. They
        // type nothing, whatever text the platform attaches: X11 gives Delete
        // the text 127, which the filter would otherwise throw away.
        if (event.key() >= Qt::Key_Escape)
            return std::nullopt;
        break;
    }
    // Ctrl with a letter types a control character (Ctrl+C is 3, Ctrl+V 22),
    // whatever text the platform attaches to the event.
    if ((event.modifiers() & Qt::ControlModifier) && event.key() >= Qt::Key_A &&
        event.key() <= Qt::Key_Z)
        return QChar(event.key() - Qt::Key_A + 1);
    // A press without text is reported as typing nothing, and eventFilter then passes it on to the
    // field instead of swallowing it.
    if (event.text().isEmpty())
        return std::nullopt;
    return event.text().at(0);
}

// The motor picture turns this far on every tick that finds the motor running.
constexpr int kMotorTurnPerTick = 10;

// What status panel 0 and the motor panel's pictures show for one row.
struct RowDisplay
{
    // Unchanged is not Hidden: it leaves whatever the previous tick showed, be that a direction or
    // no picture at all.
    enum class StatusPicture
    {
        Unchanged,
        Hidden,
        Forward,  // shown at 0
        Backward, // shown at 180
    };

    QString text;
    StatusPicture statusPicture;
    // Signed degrees per tick: 10 forward, -10 backward, and 0 where the picture must stand still.
    int motorTurn; // added to the motor picture's angle
};

// Pure mapping from the watched row to what is shown, with no access to the window; showRow
// applies the result. A row without a case of its own would get the idle display after the switch.
RowDisplay displayOf(LineWatchRow row)
{
    using Picture = RowDisplay::StatusPicture;
    switch (row) {
    case LineWatchRow::BothDrivesOn:
        // The warning neither turns the motor nor touches the direction picture, since two drives
        // on at once give no single direction to show.
        return {QStringLiteral("Dikkat! Sorun Var..."), Picture::Unchanged, 0};
    case LineWatchRow::ForwardEnd:
        return {QStringLiteral("Motor İleri Sonda"), Picture::Hidden, 0};
    case LineWatchRow::BackwardEnd:
        return {QStringLiteral("Motor Geri Sonda"), Picture::Hidden, 0};
    case LineWatchRow::RunningBackward:
        return {QStringLiteral("Motor Geri Sarıyor"), Picture::Backward, -kMotorTurnPerTick};
    case LineWatchRow::RunningForward:
        return {QStringLiteral("Motor İleri Sarıyor"), Picture::Forward, kMotorTurnPerTick};
    case LineWatchRow::Idle:
        break;
    }
    // Idle puts the resting text back, so a warning or running text from an earlier tick
    // disappears by itself.
    return {creditText(), Picture::Hidden, 0};
}

void showStatusPicture(RotatableImage* picture, qint16 angle)
{
    // The angle is set before the picture appears, so a hidden picture never comes up pointing the
    // way it was left.
    picture->setAngle(angle);
    picture->show();
}

void showRow(Tanaf& window, const RowDisplay& display)
{
    // Set on every tick, also when unchanged: the panel costs nothing then.
    window.Durum->setPanelText(0, display.text);
    switch (display.statusPicture) {
    case RowDisplay::StatusPicture::Unchanged:
        break;
    case RowDisplay::StatusPicture::Hidden:
        window.motordurumresim->hide();
        break;
    case RowDisplay::StatusPicture::Forward:
        showStatusPicture(window.motordurumresim, 0);
        break;
    case RowDisplay::StatusPicture::Backward:
        showStatusPicture(window.motordurumresim, 180);
        break;
    }
    // The turn adds to the angle already there: from 0, three forward ticks give 30 and one
    // backward tick then gives 20. Rows with no turn leave the angle where the motor stopped.
    if (display.motorTurn != 0) {
        // The picture's angle is a 16-bit whole number that wraps around and
        // draws modulo 360; it is never brought back into 0 to 360.
        window.motorresim->setAngle(
            RotatableImage::angleFromWide(window.motorresim->angle() + display.motorTurn));
    }
}

} // namespace

// Shared by buildStatusBar and the idle row of displayOf, so panel 0 reads the same before the
// first tick as on an idle one.
QString creditText()
{
    return QStringLiteral("Güneş Takip Sistemi");
}

QString secondCreditText()
{
    return QStringLiteral("Tek eksenli güneş paneli takip programı");
}

QString restingText(AutomaticRunState state)
{
    if (state == AutomaticRunState::Idle)
        return secondCreditText();
    return automaticRunStateText(state);
}

Tanaf::Tanaf(Services& services) : services_(services), sunMessages_(services.dialogs)
{
    setUpWindowFrame(this, "anaf", QStringLiteral("ZENİTRA PROGRAMI"), QSize(792, 156), kAqua);
    setWindowIcon(programIcon());
    // Single fixed border: system menu and minimise, no maximise, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    move(213, 457);

    buildInputGroup();
    buildOutputGroup();
    buildButtonRow();
    buildMotorPanel();
    buildStatusBar();
    makeEngine();
    setTabOrder();
    connectHandlers();
    connectHandOvers();

    // The first control in the tab order has the focus when the window opens.
    girdilerial->setFocus();

    anaf = this;
    runHandler(services_.dialogs, [this] { FormCreate(this); });
}

Tanaf::~Tanaf()
{
    retireEngine();
    if (anaf == this)
        anaf = nullptr;
}

void Tanaf::buildInputGroup()
{
    girdiler = makeGroup(this, "girdiler", QStringLiteral(" Girdiler "), QRect(0, 0, 353, 105));

    Tarihlbl = makeLabel(girdiler, "Tarihlbl", QStringLiteral("&Tarih"), 16, 16);
    tarihedit = new QDateEdit(girdiler);
    tarihedit->setObjectName(QStringLiteral("tarihedit"));
    tarihedit->setGeometry(16, 32, 81, 21);
    tarihedit->setCalendarPopup(true);
    usePickerStyle(tarihedit);
    tarihedit->setDisplayFormat(pickerDateFormat(QLocale()));
    setBaseColour(tarihedit, kEntryColour);
    Tarihlbl->setBuddy(tarihedit);

    Saatlbl = makeLabel(girdiler, "Saatlbl", QStringLiteral("&Saat"), 104, 16);
    saatedit = new QTimeEdit(girdiler);
    saatedit->setObjectName(QStringLiteral("saatedit"));
    saatedit->setGeometry(104, 32, 81, 21);
    usePickerStyle(saatedit);
    saatedit->setDisplayFormat(pickerTimeFormat(QLocale()));
    setBaseColour(saatedit, kEntryColour);
    Saatlbl->setBuddy(saatedit);

    Label4 = makeLabel(girdiler, "Label4", QStringLiteral("Saat Dilimi"), 192, 16);
    saatdilimiedit = makePickList(girdiler, "saatdilimiedit", QRect(192, 32, 65, 21));
    saatdilimiedit->addItems(timeZoneItems());
    // Last: the program clock's own zone, whose offsets follow summer time.
    saatdilimiedit->addItem(kSystemZoneItem.toString());

    Label10 = makeLabel(girdiler, "Label10", QStringLiteral("Gün Iş. Yar."), 264, 16);
    // Wide enough for "Otomatik", which stands beside "Sistem".
    gunisigiedit = makePickList(girdiler, "gunisigiedit", QRect(264, 32, 80, 21));
    gunisigiedit->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});

    Enlem = makeLabel(girdiler, "Enlem", QStringLiteral("Enlem"), 16, 56);
    enlemedit = makeField(girdiler, "enlemedit", QRect(16, 72, 49, 21), kEntryColour);

    Boylam = makeLabel(girdiler, "Boylam", QStringLiteral("Boylam"), 96, 56);
    boylamedit = makeField(girdiler, "boylamedit", QRect(96, 72, 49, 21), kEntryColour);

    Label3 = makeLabel(girdiler, "Label3", QStringLiteral("&Yer"), 176, 56);
    yeredit = makePickList(girdiler, "yeredit", QRect(176, 72, 153, 21));
    Label3->setBuddy(yeredit);
}

void Tanaf::buildOutputGroup()
{
    ciktilar = makeGroup(this, "ciktilar", QStringLiteral(" Çıktılar "), QRect(360, 0, 361, 105));
    // The tip tells the operator that both azimuths are measured from north; it sits on the labels
    // as well as the fields.
    const QString north = QStringLiteral("Kuzey baz alınmıştır.");

    Label1 = makeLabel(ciktilar, "Label1", QStringLiteral("Saat Açısı"), 16, 16);
    // Made with makeField, not makeResultField: this is the one output the operator may overwrite,
    // because its text is the target the engine reads through targetText.
    saataciedit =
        makeField(ciktilar, "saataciedit", QRect(16, 32, kResultWidth, kFieldHeight), kEntryColour);
    saataciedit->setText(QStringLiteral("0"));

    Altitude = makeLabel(ciktilar, "Altitude", QStringLiteral("Yükseklik"), 85, 16);
    Altitudeaciedit = makeResultField(ciktilar, "Altitudeaciedit", 80, 32);
    Azimuth = makeLabel(ciktilar, "Azimuth", QStringLiteral("Azimut"), 156, 16);
    azimuthaciedit = makeResultField(ciktilar, "azimuthaciedit", 144, 32);
    Label8 = makeLabel(ciktilar, "Label8", QStringLiteral("Doğ. Azimut"), 208, 16);
    Label8->setToolTip(north);
    dogusazimuthedit = makeResultField(ciktilar, "dogusazimuthedit", 208, 32);
    dogusazimuthedit->setToolTip(north);
    Label9 = makeLabel(ciktilar, "Label9", QStringLiteral("Bat. Azimut"), 272, 16);
    Label9->setToolTip(north);
    batisazimuthedit = makeResultField(ciktilar, "batisazimuthedit", 272, 32);
    batisazimuthedit->setToolTip(north);

    Label2 = makeLabel(ciktilar, "Label2", QStringLiteral("Deklinasyon"), 16, 56);
    deklinasyonaciedit = makeResultField(ciktilar, "deklinasyonaciedit", 16, 72);
    Label11 = makeLabel(ciktilar, "Label11", QStringLiteral("Eşit. Zamanı"), 80, 56);
    eqoftimeedit = makeResultField(ciktilar, "eqoftimeedit", 80, 72);
    Label6 = makeLabel(ciktilar, "Label6", QStringLiteral("Gün Doğuşu"), 144, 56);
    dogusedit = makeResultField(ciktilar, "dogusedit", 144, 72);
    Label12 = makeLabel(ciktilar, "Label12", QStringLiteral("Gün Ortası"), 212, 56);
    gunortasiedit = makeResultField(ciktilar, "gunortasiedit", 208, 72);
    Label7 = makeLabel(ciktilar, "Label7", QStringLiteral("Gün Batışı"), 276, 56);
    batisedit = makeResultField(ciktilar, "batisedit", 272, 72);
}

void Tanaf::buildButtonRow()
{
    girdilerial = makeRowButton(this, "girdilerial", QStringLiteral("Girdileri Al"), 0, 80);

    formulbul = makeRowButton(this, "formulbul", QStringLiteral("Hesapla"), 80, 80);
    formulbul->setIcon(glyph(QStringLiteral("formulbul")));

    grafikbtn = makeRowButton(this, "grafikbtn", QStringLiteral("Grafik Göster"), 160, 80);
    Ayarlar = makeRowButton(this, "Ayarlar", QStringLiteral("Ayarlar"), 240, 80);
    Ayarlar->setLayoutDirection(Qt::RightToLeft);
    resetbtn = makeRowButton(this, "resetbtn", QStringLiteral("Reset"), 320, 105);

    QFont bold = font();
    bold.setBold(true);
    // The first captions come from the same functions that showManualRun and showAutomaticRun use,
    // so button and state agree before the engine has reported anything.
    manuelcalistir =
        makeRowButton(this, "manuelcalistir", manualRunCaption(ManualRunState::Idle), 424, 105);
    manuelcalistir->setFont(bold);
    otomatikcalistir = makeRowButton(this, "otomatikcalistir",
                                     automaticRunCaption(AutomaticRunState::Idle), 528, 105);
    otomatikcalistir->setFont(bold);

    cikis = makeRowButton(this, "cikis", QStringLiteral("Çıkış"), 632, 81);
    cikis->setIcon(glyph(QStringLiteral("cikis")));
}

void Tanaf::buildMotorPanel()
{
    // Created after ciktilar, so it lies on top where the two overlap: the group reaches 360 + 361
    // = 721 and this panel starts at 714.
    motorpan = new QFrame(this);
    motorpan->setObjectName(QStringLiteral("motorpan"));
    motorpan->setGeometry(714, 0, 77, 137);
    motorpan->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    motorpan->setLineWidth(1);
    fillBackground(motorpan, kMoneyGreen);

    // Children in stacking order, bottom first.
    motorresim = makeRotatableImage(motorpan, "motorresim", QRect(8, 8, 65, 97),
                                    QStringLiteral(":/pictures/motorresim.bmp"), QPoint(32, 48),
                                    kWindowColour);

    motoracilbl = new QLabel(QStringLiteral("0"), motorpan);
    motoracilbl->setObjectName(QStringLiteral("motoracilbl"));
    motorAnglePacer_ = new RepaintPacer(motoracilbl);
    motoracilbl->setGeometry(3, 104, 71, 25);
    QFont angleFont = font();
    angleFont.setBold(true);
    angleFont.setPixelSize(20);
    motoracilbl->setFont(angleFont);
    QPalette labelPalette = motoracilbl->palette();
    labelPalette.setColor(QPalette::WindowText, kSilver);
    motoracilbl->setPalette(labelPalette);

    // The point passed is the middle of the rectangle, 65 / 2 = 32 and 41 / 2 = 20, just as (32,
    // 48) is for the 65 by 97 motor picture. A new size needs a new point.
    motordurumresim = makeRotatableImage(motorpan, "motordurumresim", QRect(8, 0, 65, 41),
                                         QStringLiteral(":/pictures/motordurumresim.bmp"),
                                         QPoint(32, 20), kWindowColour);
}

void Tanaf::buildStatusBar()
{
    Durum = new StatusPanels({150, 350, 150}, this);
    Durum->setObjectName(QStringLiteral("Durum"));
    Durum->setGeometry(0, 136, 792, 20);
    fillBackground(Durum, kMoneyGreen);
    Durum->panel(0)->setLayoutDirection(Qt::RightToLeft);
    Durum->setPanelText(0, creditText());
    Durum->setPanelText(1, secondCreditText());
    statusReports_ = std::make_unique<StatusReports>(
        [this](const QString& text) { showReports(text); }, secondCreditText());
    Durum->setPanelText(2, QStringLiteral("ZENİTRA PROJESİ"));

    // The about button lies over the bar's right end, beyond its panels.
    hakkinda = new QPushButton(this);
    hakkinda->setObjectName(QStringLiteral("hakkinda"));
    hakkinda->setGeometry(kAboutButton);
    hakkinda->setAutoDefault(false);
    hakkinda->setToolTip(QStringLiteral("Hakkında"));
    hakkinda->setIcon(glyph(QStringLiteral("hakkinda")));
    hakkinda->raise();

    // Beside it, with a web interface only (setWebAccess).
    webbtn = makeButton(this, "webbtn", QStringLiteral("Web"), kWebButton);
    webbtn->setToolTip(QStringLiteral("Web arayüzü: adres ve anahtar"));
    webbtn->hide();
    webbtn->raise();
}

void Tanaf::fitSimulationMark()
{
    if (simulasyonbtn == nullptr)
        return;
    const int right = (webbtn->isHidden() ? kAboutButton : kWebButton).left() - kButtonGap;
    simulasyonbtn->setGeometry(kMarkLeft, kAboutButton.top(), right - kMarkLeft,
                               kAboutButton.height());
    QFont font = simulasyonbtn->font();
    font.setPixelSize(designFont().pixelSize());
    const QString caption = simulasyonbtn->text();
    while (font.pixelSize() > kSmallestCaptionPixels &&
           QFontMetrics(font).horizontalAdvance(caption) + kCaptionRoom > simulasyonbtn->width())
        font.setPixelSize(font.pixelSize() - 1);
    simulasyonbtn->setFont(font);
}

void Tanaf::setTabOrder()
{
    const QList<QWidget*> chain{
        girdilerial,    formulbul,      grafikbtn,        Ayarlar,
        resetbtn,       manuelcalistir, otomatikcalistir, tarihedit,
        saatedit,       saatdilimiedit, gunisigiedit,     enlemedit,
        boylamedit,     yeredit,        saataciedit,      deklinasyonaciedit,
        azimuthaciedit, dogusedit,      dogusazimuthedit, Altitudeaciedit,
        eqoftimeedit,   gunortasiedit,  batisedit,        batisazimuthedit,
        cikis,          webbtn,         hakkinda,
    };
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void Tanaf::connectHandlers()
{
    Dialogs& dialogs = services_.dialogs;
    for (QLineEdit* field : {enlemedit, boylamedit, saataciedit})
        field->installEventFilter(this);
    connect(saataciedit, &QLineEdit::textChanged, this,
            guarded(dialogs, [this] { saatacieditChange(saataciedit); }));
    connect(cikis, &QPushButton::clicked, this, guarded(dialogs, [this] { cikisClick(cikis); }));
    connect(formulbul, &QPushButton::clicked, this,
            guarded(dialogs, [this] { formulbulClick(formulbul); }));
    connect(girdilerial, &QPushButton::clicked, this,
            guarded(dialogs, [this] { girdilerialClick(girdilerial); }));
    connect(tarihedit, &QDateEdit::dateChanged, this,
            guarded(dialogs, [this] { tariheditChange(tarihedit); }));
    connect(saatedit, &QTimeEdit::timeChanged, this,
            guarded(dialogs, [this] { tariheditChange(saatedit); }));
    // Only the operator's pick: the combo changed from code raises nothing.
    connect(yeredit, &QComboBox::activated, this,
            guarded(dialogs, [this] { yereditChange(yeredit); }));
    connect(saatdilimiedit, &QComboBox::activated, this,
            guarded(dialogs, [this] { offerAutomaticDaylightSaving(); }));

    connect(manuelcalistir, &QPushButton::clicked, this,
            guarded(dialogs, [this] { manuelcalistirClick(manuelcalistir); }));
    connect(resetbtn, &QPushButton::clicked, this,
            guarded(dialogs, [this] { resetbtnClick(resetbtn); }));
    connect(otomatikcalistir, &QPushButton::clicked, this,
            guarded(dialogs, [this] { otomatikcalistirClick(otomatikcalistir); }));
    connect(grafikbtn, &QPushButton::clicked, this,
            guarded(dialogs, [this] { grafikbtnClick(grafikbtn); }));
    connect(Ayarlar, &QPushButton::clicked, this,
            guarded(dialogs, [this] { AyarlarClick(Ayarlar); }));
    connect(hakkinda, &QPushButton::clicked, this,
            guarded(dialogs, [this] { hakkindaClick(hakkinda); }));
    connect(webbtn, &QPushButton::clicked, this, guarded(dialogs, [this] { webbtnClick(webbtn); }));
    motoracilbl->installEventFilter(this);
}

void Tanaf::FormCreate(QObject* /*Sender*/)
{
    setDateQuietly(tarihedit, services_.clock.today());
    motordurumresim->hide();
    motorresim->setAngle(0);
    toEngine([this] {
        engine_->FormCreate();
        if (stallPoll_ != nullptr)
            stallPoll_->start();
    });
    selectQuietly(yeredit, 0);
    // +02 and 1 whatever the system's zone: a board set to universal time
    // would otherwise start two hours off the place without a word.
    selectZoneItem(QStringLiteral("+02"));
    selectDaylightSavingItem(QStringLiteral("1"));
    setTimeQuietly(saatedit, services_.clock.timeOfDay());
    handOverClock();
    // The place the fields name at start is the one in use until another is taken.
    handOverPlace();
}

bool Tanaf::selectZoneItem(const QString& item)
{
    const int index = saatdilimiedit->findText(item);
    if (index < 0)
        return false;
    selectQuietly(saatdilimiedit, index);
    offerAutomaticDaylightSaving();
    return true;
}

bool Tanaf::selectDaylightSavingItem(const QString& item)
{
    const int index = gunisigiedit->findText(item);
    if (index < 0)
        return false;
    selectQuietly(gunisigiedit, index);
    return true;
}

void Tanaf::offerAutomaticDaylightSaving()
{
    const QString automatic = kAutomaticDaylightSavingItem.toString();
    const int offered = gunisigiedit->findText(automatic);
    if (saatdilimiedit->currentText() == kSystemZoneItem) {
        if (offered < 0)
            gunisigiedit->addItem(automatic);
        return;
    }
    if (offered < 0)
        return;
    if (gunisigiedit->currentIndex() == offered) {
        const ZoneOffsets now = zoneOffsetsAt(services_.clock.timeZone(), services_.clock.now());
        const int hours = std::clamp(now.daylightSavingMinutes / 60, 0, 2);
        selectQuietly(gunisigiedit, gunisigiedit->findText(QString::number(hours)));
    }
    const QSignalBlocker quiet(gunisigiedit);
    gunisigiedit->removeItem(offered);
}

// Key is both input and answer: left alone it may go on to the field, set to null it is refused.
// Despite the name, it serves enlemedit and boylamedit too.
void Tanaf::saatacieditKeyPress(QObject* /*Sender*/, QChar& Key)
{
    switch (Key.unicode()) {
    case 8: // backspace
    case 12:
    case 13: // carriage return
    case 28:
    case 29:
    // Comma and point both pass, and nothing checks position or number, so "1-2" can be typed.
    // Whether the text is a number shows only when it is converted.
    case u',':
    case u'-':
    case u'.':
        return;
    default:
        break;
    }
    if (Key >= u'0' && Key <= u'9')
        return;
    // Null is the refusal eventFilter looks for: an "a" ends here and never reaches the field,
    // while a "7" has returned above unchanged.
    Key = QChar(0);
}

void Tanaf::saatacieditChange(QObject* /*Sender*/)
{
    // An emptied target field reads "0" at once; the assignment raises this
    // handler again, which then finds "0" and leaves it.
    if (saataciedit->text().isEmpty())
        saataciedit->setText(QStringLiteral("0"));
}

void Tanaf::cikisClick(QObject* /*Sender*/)
{
    // close() leads to closeEvent, so the button, Esc and the title bar all meet the same
    // questions.
    close();
}

void Tanaf::FormCloseQuery(QObject* /*Sender*/, bool& CanClose)
{
    CanClose = services_.dialogs.askYesNo(QStringLiteral("Çıkış"),
                                          QStringLiteral("Çıkmak istiyormusunuz?"));
    if (!CanClose)
        return;
    // No tick may switch a line on between the confirmation and the end.
    toEngine([this] { engine_->stopEveryRun(); });
    // Places never saved are asked about with nothing running any more. A
    // save that fails has shown its error, and the program stays, with the
    // list; so does İptal.
    CanClose = false;
    if (ayarf == nullptr || ayarf->placesMayGo())
        CanClose = true;
}

void Tanaf::ileritmrTimer(QObject* /*Sender*/)
{
    toEngine([this] { engine_->ileritmrTimer(); });
}

void Tanaf::geritmrTimer(QObject* /*Sender*/)
{
    toEngine([this] { engine_->geritmrTimer(); });
}

void Tanaf::manuelcalistirClick(QObject* /*Sender*/)
{
    toEngine([this] { engine_->manuelcalistirClick(); });
}

void Tanaf::guvenliktmrTimer(QObject* /*Sender*/)
{
    toEngine([this] { engine_->guvenliktmrTimer(); });
}

void Tanaf::resetbtnClick(QObject* /*Sender*/)
{
    toEngine([this] { engine_->resetbtnClick(); });
}

void Tanaf::resettmrTimer(QObject* /*Sender*/)
{
    toEngine([this] { engine_->resettmrTimer(); });
}

void Tanaf::otomatikcalistirClick(QObject* /*Sender*/)
{
    statusReports_->clear(&automaticStartCause_);
    // Automatic run calculates for the place its button takes.
    const std::function<void()> takePlace = placeHandOver();
    toEngine([this, takePlace] {
        if (engine_->automaticRunState() == AutomaticRunState::Idle)
            takePlace();
        engine_->otomatikcalistirClick();
    });
}

void Tanaf::startAutomaticRunFromHome()
{
    const std::function<void()> takePlace = placeHandOver();
    toEngine([this, takePlace] {
        try {
            if (engine_->automaticRunState() == AutomaticRunState::Idle)
                takePlace();
            engine_->startAutomaticRunFromHome();
        } catch (const zenitra::HandlerError& error) {
            const QString text = automaticStartRefusalText(error.text());
            std::fprintf(stderr, "zenitra: %s\n", text.toUtf8().constData());
            std::fflush(stderr);
            statusReports_->raise(&automaticStartCause_, text);
        }
    });
}

void Tanaf::otomatikcalistirtmrTimer(QObject* /*Sender*/)
{
    toEngine([this] { engine_->otomatikcalistirtmrTimer(); });
}

void Tanaf::motoracilblDblClick(QObject* /*Sender*/)
{
    const QString home = QStringLiteral("24");
    QString text = services().dialogs.input(QStringLiteral("Motor Açı Değeri"),
                                            QStringLiteral("Motor açısını giriniz"), home);
    if (text.isEmpty())
        text = home;
    // A text that does not convert ends the handler here, the angle as it was.
    const long double angle = zenitra::textToFloat(text);
    toEngine([this, angle] { engine_->typeMotorAngle(angle); });
}

void Tanaf::showMotorAngle(long double motoraci)
{
    // On its own thread the engine's drive ticks cannot tell the graph
    // window themselves: the angle shown does.
    const bool changed = motoraci != shownMotoraci_;
    shownMotoraci_ = motoraci;
    if (changed && engineMailbox_)
        emit motoraciChanged();
    const QString text = zenitra::formatFixed3(motoraci);
    if (motoracilbl->text() == text)
        return;
    motorAnglePacer_->aboutToChange();
    motoracilbl->setText(text);
}

void Tanaf::showManualRun(ManualRunState state)
{
    setCaption(manuelcalistir, manualRunCaption(state));
}

void Tanaf::showAutomaticRun(AutomaticRunState state)
{
    // Every command that would move the panel or change the inputs under it
    // is locked while automatic run is on, halted or waiting: each tick
    // calculates from the inputs, so a value typed half-way ("4" on the way
    // from "39.93" to "41") would steer the panel.
    const bool on = state != AutomaticRunState::Idle;
    setCaption(otomatikcalistir, automaticRunCaption(state));
    // The caption reads "Durdur" in every state of a run that is on: status
    // panel 1 says which, whenever no report stands over it.
    statusReports_->setRestingText(restingText(state));
    for (QWidget* locked : std::initializer_list<QWidget*>{
             manuelcalistir, resetbtn, Ayarlar, formulbul, girdilerial, tarihedit, saatedit,
             saatdilimiedit, gunisigiedit, enlemedit, boylamedit, yeredit, saataciedit})
        locked->setEnabled(!on);
}

void Tanaf::showLineWatch(LineWatchRow row)
{
    showRow(*this, displayOf(row));
}

void Tanaf::hideMotorState()
{
    motordurumresim->hide();
}

void Tanaf::closeEvent(QCloseEvent* event)
{
    if (closeAccepted_) {
        event->accept();
        return;
    }
    bool canClose = false;
    runHandler(services_.dialogs, [&] { FormCloseQuery(this, canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    closeAccepted_ = true;
    event->accept();
    emit closed();
}

void Tanaf::keyPressEvent(QKeyEvent* event)
{
    // The exit button is the window's cancel button: Esc clicks it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        runHandler(services_.dialogs, [this] { cikisClick(cikis); });
        return;
    }
    QWidget::keyPressEvent(event);
}

bool Tanaf::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == motoracilbl && event->type() == QEvent::MouseButtonDblClick) {
        runHandler(services_.dialogs, [this] { motoracilblDblClick(motoracilbl); });
        // Consumes the double click, so the label does not handle it a second time.
        return true;
    }
    // Key presses of the three typed fields arrive here before the field sees them, which is why a
    // refused character never flickers up in the text.
    if (event->type() == QEvent::KeyPress) {
        const auto* keyEvent = static_cast<QKeyEvent*>(event);
        // Keys that type nothing skip the filter, so arrows, Home, End and Delete keep working in
        // the fields.
        if (std::optional<QChar> typed = typedCharacter(*keyEvent)) {
            QChar key = *typed;
            saatacieditKeyPress(watched, key);
            // Returning true swallows the press. Ctrl+V arrives as 22, which the key filter does
            // not list, so it stops here just like a letter.
            if (key.isNull())
                return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
