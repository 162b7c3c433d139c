#include "views/hakkinda.h"

#include "port/services.h"
#include "toolkit/errors.h"
#include "toolkit/handlerguard.h"
#include "toolkit/rotatableimage.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowplacement.h"
#include "toolkit/windowshell.h"
#include "toolkit/windowtimer.h"
#include "views/jpegimage.h"

#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>

#include <algorithm>

Thakkindaf* hakkindaf = nullptr;

namespace {

const QColor kBackground(0xB5, 0xC6, 0xD2);
const QColor kPanelColour(0xBF, 0xE4, 0xF9);
const QColor kWindowColour(Qt::white);

constexpr char16_t kEscape = 27;

// The credits' memo on the shortest screens: three lines still show.
constexpr int kSmallestMemoHeight = 64;

// Tahoma, 16 pixels. A Linux desktop seldom has it; Liberation Sans is close
// enough in width for the credits' lines to keep within the memo.
QFont memoFont()
{
    return standInFont(QStringLiteral("Tahoma"), 16);
}

// The character a key press types, as the window's key preview sees it.
QChar typedCharacter(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Escape)
        return QChar(kEscape);
    return event.text().isEmpty() ? QChar() : event.text().at(0);
}

// One step of the animation's angle: on by a step, and back to 0 past the end.
void stepAngle(RotatableImage* picture)
{
    picture->setAngle(qint16(picture->angle() + Thakkindaf::kAnimationStep));
}

void wrapAngle(RotatableImage* picture)
{
    if (picture->angle() > Thakkindaf::kLastAnimationAngle)
        picture->setAngle(0);
}

} // namespace

const QStringList& aboutCredits()
{
    static const QStringList lines{
        QStringLiteral("ZENİTRA - Güneş Takip Programı"),
        QStringLiteral("Bu program güneş ışınılarının dünya ile hangi açıları"),
        QStringLiteral("yaptığını ve ışınların geliş açılarını belirlemek "),
        QStringLiteral("amacıyla geliştirilmitir."),
        QStringLiteral("Tarih, saat ve yere göre güneşin yüksekliğini,"),
        QStringLiteral("azimutunu, doğuş ve batış saatlerini hesaplar."),
        QStringLiteral("Tek eksenli paneli paralel porttan sürer:"),
        QStringLiteral("motor iki veri hattıyla döner, reed algılayıcı"),
        QStringLiteral("açıyı sayar, iki uç anahtarı yolu sınırlar."),
        QStringLiteral("Otomatik çalışmada panel güneşi gün boyu izler."),
        QStringLiteral("Port verilmezse benzetilmiş bir takipçi çalışır;"),
        QStringLiteral("program donanım olmadan da denenebilir."),
        QStringLiteral("Motorun durumu durum çubuğunda gösterilir."),
    };
    return lines;
}

QPoint aboutWindowPlace(const QRect& mainWindowFrame, QSize frameSize)
{
    const int left = mainWindowFrame.left() + (mainWindowFrame.width() - frameSize.width()) / 2;
    const int top = mainWindowFrame.top() + (mainWindowFrame.height() - frameSize.height()) / 2;
    return {std::max(left, 0), std::max(top, 0)};
}

Thakkindaf::Thakkindaf(Services& services, QWidget* mainWindow, StatusReports& reports)
    : services_(services), mainWindow_(mainWindow), reports_(reports)
{
    setUpWindowFrame(this, "hakkindaf", QStringLiteral("Program Hakkında"), QSize(384, 526),
                     kBackground);
    setDialogBorder(this);
    setWindowIcon(programIcon());
    setModal(true);

    buildLayout();

    anim = new WindowTimer(QStringLiteral("anim"), kAnimationTick, this);
    connect(anim, &WindowTimer::tick, this, [this] {
        // A tick never opens a box; what could go wrong is reported in the
        // main window's status bar, as for its own timers.
        runTick(reports_, anim, [this] { animTimer(anim); });
    });

    hakkindaf = this;
    Dialogs& dialogs = services_.dialogs;
    runHandler(dialogs, [this] {
        // A photograph that will not open or decode is reported; the window
        // goes on without it.
        QFile file(QStringLiteral(":/pictures/Image1.jpg"));
        setPhotograph(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    });
    runHandler(dialogs, [this] { FormCreate(this); });
}

Thakkindaf::~Thakkindaf()
{
    if (hakkindaf == this)
        hakkindaf = nullptr;
}

void Thakkindaf::buildLayout()
{
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 385, 225);
    fillBackground(Panel1, kPanelColour);

    // Each later one is drawn over the earlier ones: the photograph covers
    // the panel wholly and the sun except at the left and, near 180, the right.
    gunes =
        makeRotatableImage(Panel1, "gunes", QRect(17, -8, 368, 284),
                           QStringLiteral(":/pictures/gunes.bmp"), QPoint(184, 142), kWindowColour);
    panel =
        makeRotatableImage(Panel1, "panel", QRect(129, 89, 76, 76),
                           QStringLiteral(":/pictures/panel.bmp"), QPoint(38, 38), kWindowColour);
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(88, 0, 265, 225);
    // Unscaled from the top-left corner; the control cuts the bottom rows.
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(0, 224, 385, 297);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(memoFont());
    setBaseColour(Memo1, kBackground);
    Memo1->setPlainText(aboutCredits().join(QLatin1Char('\n')));
    // The memo is the only control that takes the focus: it has it when the
    // window opens.
    Memo1->setFocusPolicy(Qt::StrongFocus);
    Memo1->setFocus();

    // Key preview: the window sees every key before the control that has the
    // focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void Thakkindaf::setPhotograph(const QByteArray& jpeg)
{
    const JpegResult photo = decodeJpeg(jpeg);
    if (photo.image.isNull()) {
        Image1->clear();
        throw zenitra::HandlerError(QStringLiteral("Fotoğraf gösterilemiyor: %1").arg(photo.error));
    }
    Image1->setPixmap(QPixmap::fromImage(photo.image));
}

void Thakkindaf::FormCreate(QObject* /*Sender*/)
{
    gunes->setAngle(0);
    panel->setAngle(0);
}

void Thakkindaf::animTimer(QObject* /*Sender*/)
{
    // Both are set before the window paints again, so the tick that reaches
    // 190 shows 0.
    stepAngle(gunes);
    stepAngle(panel);
    wrapAngle(gunes);
    wrapAngle(panel);
}

void Thakkindaf::FormKeyPress(QObject* /*Sender*/, QChar& Key)
{
    if (Key == QChar(kEscape)) {
        Key = QChar();
        close();
    }
}

bool Thakkindaf::previewKey(const QKeyEvent& event)
{
    QChar key = typedCharacter(event);
    if (key.isNull())
        return false;
    runHandler(services_.dialogs, [&] { FormKeyPress(this, key); });
    return key.isNull();
}

bool Thakkindaf::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && previewKey(*static_cast<QKeyEvent*>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void Thakkindaf::keyPressEvent(QKeyEvent* event)
{
    // Keys sent to the window itself get the same preview, so Escape always
    // goes through FormKeyPress. A key that a control let through comes here
    // previewed already; FormKeyPress acts on Escape alone and uses it up, so
    // a second look changes nothing.
    if (!previewKey(*event))
        QDialog::keyPressEvent(event);
}

void Thakkindaf::showEvent(QShowEvent* event)
{
    // The first showing centres the window over the main window, whole on
    // the screen; later ones keep the place it was left at.
    if (!placed_ && mainWindow_ != nullptr) {
        placed_ = true;
        // Not shown yet, the window has no frame to measure: it gets the
        // main window's.
        const QSize margins = mainWindow_->frameGeometry().size() - mainWindow_->size();
        const QRect area = availableAreaOf(mainWindow_);
        if (area.isValid())
            fitHeight(area.height() - margins.height());
        const QSize frame = size() + margins;
        move(keptInside(aboutWindowPlace(mainWindow_->frameGeometry(), frame), frame, area));
    }
    QDialog::showEvent(event);
}

void Thakkindaf::fitHeight(int room)
{
    // The photograph and the pictures keep their size; the credits' memo gives
    // up what the screen lacks and scrolls.
    const int lacking = height() - room;
    if (lacking <= 0)
        return;
    const int memo = std::max(kSmallestMemoHeight, Memo1->height() - lacking);
    setFixedHeight(height() - (Memo1->height() - memo));
    Memo1->resize(Memo1->width(), memo);
}
