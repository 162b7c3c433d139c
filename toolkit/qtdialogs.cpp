/*
 * Shows the program's modal question, message, input and save boxes with Turkish button texts. The
 * two question methods share `ask`, which returns the button pressed, and each turns that into its
 * own kind of answer. Every box belongs to the active window and blocks its caller in `exec()`.
 */
#include "toolkit/qtdialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace {

const QString kOk = QStringLiteral("Tamam");
const QString kYes = QStringLiteral("Evet");
const QString kNo = QStringLiteral("Hayır");
const QString kCancel = QStringLiteral("İptal");

// The box's standard buttons in Turkish, set here rather than left to a
// translation that the locale may not pick and the system may not have.
void speakTurkish(QMessageBox& box)
{
    // One table serves every box: `button()` gives null for a button the box lacks, and that entry
    // is passed over. The buttons must already be on the box when this runs.
    for (auto [which, text] :
         {std::pair{QMessageBox::Ok, kOk}, std::pair{QMessageBox::Yes, kYes},
          std::pair{QMessageBox::No, kNo}, std::pair{QMessageBox::Cancel, kCancel}}) {
        if (QAbstractButton* button = box.button(which))
            button->setText(text);
    }
}

QMessageBox::StandardButton ask(QMessageBox::StandardButtons buttons, const QString& caption,
                                const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, buttons, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    speakTurkish(box);
    // `exec()` returns an int, which is a `StandardButton` value because these boxes hold standard
    // buttons only.
    return QMessageBox::StandardButton(box.exec());
}

} // namespace

void QtDialogs::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf16(kApplicationTitle), text,
                    QMessageBox::Ok, QApplication::activeWindow());
    speakTurkish(box);
    box.exec();
}

bool QtDialogs::askYesNo(const QString& caption, const QString& text)
{
    return ask(QMessageBox::Yes | QMessageBox::No, caption, text) == QMessageBox::Yes;
}

Dialogs::Answer QtDialogs::askYesNoCancel(const QString& caption, const QString& text)
{
    switch (ask(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, caption, text)) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Esc and the close box arrive here too, since Cancel is the box's escape button.
    default:
        return Answer::Cancel;
    }
}

QString QtDialogs::input(const QString& title, const QString& prompt, const QString& initial)
{
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setLabelText(prompt);
    box.setTextValue(initial);
    box.setOkButtonText(kOk);
    box.setCancelButtonText(kCancel);
    // A cancelled box drops what was typed and gives `initial` back; an accepted empty text stays
    // empty.
    return box.exec() == QDialog::Accepted ? box.textValue() : initial;
}

QString QtDialogs::saveFileName(const QString& caption, const QString& suggested,
                                const QString& filter)
{
    QFileDialog box(QApplication::activeWindow(), caption);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    box.setNameFilter(filter);
    // The suffix of the filter's first pattern, "*.png", when none is typed.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.(\\w+)"));
    // "PNG resmi (*.png)" captures "png", so a typed "grafik" comes back as "grafik.png". A filter
    // without such a pattern captures nothing and no suffix is added.
    box.setDefaultSuffix(pattern.match(filter).captured(1));
    box.selectFile(suggested);
    box.setLabelText(QFileDialog::Accept, QStringLiteral("Kaydet"));
    box.setLabelText(QFileDialog::Reject, kCancel);
    box.setLabelText(QFileDialog::FileName, QStringLiteral("Dosya adı:"));
    box.setLabelText(QFileDialog::FileType, QStringLiteral("Dosya türü:"));
    box.setLabelText(QFileDialog::LookIn, QStringLiteral("Konum:"));
    // An empty path means that nothing was chosen, so callers must test for it before writing.
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    return box.selectedFiles().constFirst();
}
