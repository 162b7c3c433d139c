#include "app/webkeydialog.h"

#include "toolkit/windowshell.h"
#include "toolkit/windowtimer.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);
const QColor kValueColour(0xB3, 0xDB, 0xF2);

constexpr char16_t kDot = u'•';

const QString kShowCaption = QStringLiteral("Anahtarı göster");
const QString kHideCaption = QStringLiteral("Anahtarı gizle");

// The key and its dots in one fixed-width font: both take the same room, so
// the window keeps its size as the key shows and hides, and no "l" passes
// for a "1".
QFont fixedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(12);
    return font;
}

// A value's frame and margin: its caption stands this far down, level with
// the value's first line.
constexpr int kValueInset = 3;

QLabel* makeCaption(QWidget* parent, const char* name, const QString& caption)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setContentsMargins(0, kValueInset, 0, 0);
    return label;
}

// A value the operator may select and copy, on the result fields' colour.
QLabel* makeValue(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setMargin(kValueInset - 1);
    fillBackground(label, kValueColour);
    return label;
}

// A button the window's layout places.
QPushButton* makeDialogButton(QWidget* parent, const char* name, const QString& caption)
{
    return makeButton(parent, name, caption, QRect());
}

} // namespace

QString hiddenKeyText()
{
    return QString(ApiKey::kLength, QChar(kDot));
}

QString fingerprintLines(const QString& fingerprint)
{
    const qsizetype colon = fingerprint.indexOf(u':', fingerprint.size() / 2);
    if (colon < 0)
        return fingerprint;
    return fingerprint.left(colon + 1) + u'\n' + fingerprint.mid(colon + 1);
}

WebKeyDialog::WebKeyDialog(WebAccess access, QWidget* parent, std::chrono::milliseconds shownFor)
    : QDialog(parent), access_(std::move(access))
{
    setObjectName(QStringLiteral("webf"));
    setWindowTitle(QStringLiteral("Web arayüzü"));
    fillBackground(this, kMoneyGreen);
    setFont(designFont());
    setDialogBorder(this);
    setWindowIcon(programIcon());

    gizletmr = new WindowTimer(QStringLiteral("gizletmr"), shownFor, this);
    buildLayout();
    connectHandlers();
}

void WebKeyDialog::buildLayout()
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    int row = 0;

    adreslbl = makeCaption(this, "adreslbl", QStringLiteral("Adres:"));
    adres = makeValue(this, "adres", access_.url);
    grid->addWidget(adreslbl, row, 0, Qt::AlignTop);
    grid->addWidget(adres, row++, 1, 1, 2);

    if (!access_.fingerprint.isEmpty()) {
        parmakizilbl =
            makeCaption(this, "parmakizilbl", QStringLiteral("Sertifika parmak izi (SHA-256):"));
        parmakizi = makeValue(this, "parmakizi", fingerprintLines(access_.fingerprint));
        parmakizi->setFont(fixedFont());
        grid->addWidget(parmakizilbl, row, 0, Qt::AlignTop);
        grid->addWidget(parmakizi, row++, 1, 1, 2);
    }

    anahtarlbl = makeCaption(this, "anahtarlbl", QStringLiteral("Anahtar:"));
    anahtar = makeValue(this, "anahtar", hiddenKeyText());
    anahtar->setTextInteractionFlags(Qt::NoTextInteraction);
    anahtar->setFont(fixedFont());
    anahtar->setMinimumWidth(anahtar->sizeHint().width() + kValueInset);
    // A key that cannot be read leaves the reason in its place, on lines at
    // least as wide as the key's.
    anahtar->setWordWrap(true);
    // Wide enough for either caption: the window keeps its size.
    goster = makeDialogButton(this, "goster", kHideCaption);
    const int hideWidth = goster->sizeHint().width();
    goster->setText(kShowCaption);
    goster->setMinimumWidth(std::max(hideWidth, goster->sizeHint().width()));
    grid->addWidget(anahtarlbl, row, 0, Qt::AlignTop);
    grid->addWidget(anahtar, row, 1);
    grid->addWidget(goster, row++, 2, Qt::AlignTop);
    grid->setColumnStretch(1, 1);

    kopyala = makeDialogButton(this, "kopyala", QStringLiteral("Kopyala"));
    kopyala->setToolTip(QStringLiteral("Anahtarı panoya kopyalar"));
    kapat = makeDialogButton(this, "kapat", QStringLiteral("Kapat"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(kopyala);
    buttons->addWidget(kapat);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->addLayout(grid);
    column->addLayout(buttons);
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The first button has the focus when the window opens.
    goster->setFocus();
}

void WebKeyDialog::connectHandlers()
{
    connect(goster, &QPushButton::clicked, this, [this] { gosterClick(goster); });
    connect(kopyala, &QPushButton::clicked, this, [this] { kopyalaClick(kopyala); });
    connect(kapat, &QPushButton::clicked, this, &QDialog::close);
    connect(gizletmr, &WindowTimer::tick, this, [this] { gizletmrTimer(gizletmr); });
}

void WebKeyDialog::gosterClick(QObject* /*Sender*/)
{
    if (keyShown_) {
        hideKey();
        return;
    }
    const ApiKeyResult read = access_.key();
    if (!read.key) {
        showFailure(read.error);
        return;
    }
    anahtar->setText(QString::fromLatin1(read.key->revealed()));
    anahtar->setTextInteractionFlags(Qt::TextSelectableByMouse);
    goster->setText(kHideCaption);
    keyShown_ = true;
    gizletmr->setEnabled(true);
}

void WebKeyDialog::kopyalaClick(QObject* /*Sender*/)
{
    const ApiKeyResult read = access_.key();
    if (!read.key) {
        showFailure(read.error);
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromLatin1(read.key->revealed()));
}

void WebKeyDialog::gizletmrTimer(QObject* /*Sender*/)
{
    hideKey();
}

void WebKeyDialog::hideEvent(QHideEvent* event)
{
    // Closed, hidden or minimised, the window keeps no key for its next showing.
    hideKey();
    QDialog::hideEvent(event);
}

void WebKeyDialog::hideKey()
{
    gizletmr->setEnabled(false);
    keyShown_ = false;
    // A selectable label keeps its text in a document of its own as well,
    // filled again only when the label is next laid out, which a hidden
    // window never is. Made plain first, the label drops that document, and
    // the key in it, at once; the dots need no selecting.
    anahtar->setTextInteractionFlags(Qt::NoTextInteraction);
    anahtar->setFont(fixedFont());
    anahtar->setText(hiddenKeyText());
    goster->setText(kShowCaption);
}

void WebKeyDialog::showFailure(const QString& error)
{
    hideKey();
    anahtar->setFont(font());
    anahtar->setText(QStringLiteral("Anahtar okunamadı: %1").arg(error));
    anahtar->setTextInteractionFlags(Qt::TextSelectableByMouse);
}
