#include "settings/kayit.h"

#include "settings/look.h"

#include "port/services.h"
#include "settings/placeline.h"
#include "toolkit/handlerguard.h"
#include "toolkit/windowshell.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tkayitf* kayitf = nullptr;

namespace {

const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

// What the operator types into the field turns upper case at once, by Turkish
// rules whatever the locale: "i" becomes "İ" and "ı" becomes "I". Texts set
// from code stay as they are.
void upperCaseWhatIsTyped(QLineEdit* field)
{
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& typed) {
        const QString upper = placeNameLocale().toUpper(typed);
        if (upper == typed)
            return;
        // Upper case can be longer than lower case ("ß" is "SS"); the cursor
        // keeps its distance from the end.
        const qsizetype fromEnd = typed.size() - field->cursorPosition();
        field->setText(upper);
        field->setCursorPosition(int(upper.size() - fromEnd));
    });
}

QLineEdit* makeField(QWidget* parent, const char* name, const QRect& place)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setGeometry(place);
    setBaseColour(field, kFieldColour);
    upperCaseWhatIsTyped(field);
    return field;
}

QPushButton* makeBitmapButton(QWidget* parent, const char* name, const QString& caption,
                              const QRect& place, const QString& glyphName)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    button->setIcon(glyph(glyphName));
    return button;
}

} // namespace

Tkayitf::Tkayitf(Services& services) : services_(services)
{
    setUpWindowFrame(this, "kayitf", QStringLiteral("Kayıt / Düzenle"), QSize(182, 129),
                     kMoneyGreen);
    setDialogBorder(this);
    // With no parent and no place of its own the dialog opens centred on the
    // desktop.
    buildLayout();
    connectHandlers();
    kayitf = this;
}

Tkayitf::~Tkayitf()
{
    if (kayitf == this)
        kayitf = nullptr;
}

void Tkayitf::buildLayout()
{
    // Created in their tab order ("Tamam" first), which the focus chain
    // follows: Qt 6.4's setTabOrder cannot move a control behind the last one
    // of a window that is still being built.
    tamam = makeBitmapButton(this, "tamam", QStringLiteral("Tamam"), QRect(24, 96, 65, 25),
                             QStringLiteral("tamam"));
    tamam->setDefault(true);
    iptal = makeBitmapButton(this, "iptal", QStringLiteral("İptal"), QRect(96, 96, 65, 25),
                             QStringLiteral("iptal"));
    Label1 = makeLabel(this, "Label1", QStringLiteral("Şehir"), 16, 8);
    sehir = makeField(this, "sehir", QRect(16, 28, 153, 21));
    Label2 = makeLabel(this, "Label2", QStringLiteral("Enlem"), 16, 53);
    enlem = makeField(this, "enlem", QRect(16, 68, 73, 21));
    Label3 = makeLabel(this, "Label3", QStringLiteral("Boylam"), 96, 53);
    boylam = makeField(this, "boylam", QRect(96, 68, 73, 21));
    // The first control in the tab order has the focus when the dialog opens.
    tamam->setFocus();
}

void Tkayitf::connectHandlers()
{
    // "Tamam" closes with the OK result even when its handler stops on an
    // error, except where it refused the fields: then the dialog stays open
    // for the operator to mend them. "İptal", Esc and the close box close
    // with the cancel result.
    connect(tamam, &QPushButton::clicked, this, [this] {
        bool refused = false;
        runHandler(services_.dialogs, [&] {
            try {
                tamamClick(tamam);
            } catch (const RecordRefused&) {
                refused = true;
                throw;
            }
        });
        if (!refused)
            accept();
    });
    connect(iptal, &QPushButton::clicked, this, &QDialog::reject);
}
