#include "app/Unit1.h"
#include "settings/ayar.h"
#include "settings/codepage.h"
#include "settings/kayit.h"
#include "settings/placeline.h"
#include "support/fifopartner.h"
#include "support/programfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QLocale kTurkish(QLocale::Turkish, QLocale::Turkey);

// The lines as a places file holds them: Windows-1254, each ending in CR LF.
QByteArray placesFile(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return toWindows1254(text);
}

QStringList listLines(const QListWidget* list)
{
    QStringList lines;
    for (int row = 0; row < list->count(); ++row)
        lines.append(list->item(row)->text());
    return lines;
}

QStringList comboItems(const QComboBox* combo)
{
    QStringList items;
    for (int index = 0; index < combo->count(); ++index)
        items.append(combo->itemText(index));
    return items;
}

// The line the list shows selected, or nothing.
std::optional<QString> selectedLine(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    return selected.front()->text();
}

// Types `text` as key presses (QTest::keyClicks takes Latin-1 letters only,
// and Turkish has more).
void type(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The next control that Tab can reach.
QWidget* nextFocusable(QWidget* control)
{
    QWidget* next = control->nextInFocusChain();
    while (next != control && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

class TestPlaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineReaders_data();
    void lineReaders();

    void groupSitsWhereDesigned_data();
    void groupSitsWhereDesigned();
    void recordDialogSitsWhereDesigned_data();
    void recordDialogSitsWhereDesigned();
    void tabOrderWithinTheGroupAndTheDialog();

    void loadsSortedAndPicksTheFirstPlace_data();
    void loadsSortedAndPicksTheFirstPlace();
    void startWithoutPlaces_data();
    void startWithoutPlaces();
    void failedLoadKeepsTheList();
    void fifoInPlaceOfTheFileIsReported();
    void savesSortedLinesWithCrLf();
    void sortsInTurkishOrder();

    void clickingALineShowsItsFields();
    void addThroughTheDialog_data();
    void addThroughTheDialog();
    void editReplacesTheSelectedLine();
    void deleteRemovesTheSelectedLine();
    void typedTextTurnsUpperCase_data();
    void typedTextTurnsUpperCase();

    void comboFollowsAnAdd();
    void comboFollowsAnEdit();
    void comboFollowsADelete();
    void comboFollowsALoad_data();
    void comboFollowsALoad();
    void comboItemsStandForTheirOwnLines();

private:
    // Starts the program in a working folder of its own that holds `file` as
    // yerler.dat (no file at all when it is null).
    void start(const std::optional<QByteArray>& file);
    void writeFile(const QByteArray& bytes);
    QByteArray readFile() const;

    Tanaf& main() const { return fixture->windows->main(); }
    // The operator picks the combo's item that reads `city` (the `nth` one
    // with that name).
    void pick(const QString& city, int nth = 0);
    // The operator clicks the list's line `line`.
    void click(const QString& line);
    // Runs `open` (a handler that shows the record dialog modally) and, once
    // the dialog is up, `whileOpen`, which must close it. Returns the dialog's
    // result; a dialog that never came up is closed after a generous deadline.
    int withRecordDialog(const std::function<void()>& open, const std::function<void()>& whileOpen);
    // Opens the dialog through `open`, types the fields over what they show,
    // and presses Enter (its default button "Tamam").
    void enterRecord(const std::function<void()>& open, const QString& city,
                     const QString& latitude, const QString& longitude);

    QString previousFolder;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<ProgramFixture> fixture;
};

void TestPlaces::initTestCase()
{
    previousFolder = QDir::currentPath();
}

void TestPlaces::init()
{
    // The operator's locale: Turkish letters, Turkish order, a decimal comma.
    QLocale::setDefault(kTurkish);
}

void TestPlaces::cleanup()
{
    fixture.reset();
    QDir::setCurrent(previousFolder);
    folder.reset();
    QLocale::setDefault(QLocale::c());
}

void TestPlaces::start(const std::optional<QByteArray>& file)
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(QDir::setCurrent(folder->path()));
    if (file)
        writeFile(*file);
    fixture = std::make_unique<ProgramFixture>(QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0)),
                                               PlacesFolder::AsItStands);
}

void TestPlaces::writeFile(const QByteArray& bytes)
{
    QFile out(folder->filePath(QStringLiteral("yerler.dat")));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

QByteArray TestPlaces::readFile() const
{
    QFile in(folder->filePath(QStringLiteral("yerler.dat")));
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray("(no file)");
    return in.readAll();
}

void TestPlaces::pick(const QString& city, int nth)
{
    QComboBox* combo = main().yeredit;
    int index = -1;
    for (int i = 0, seen = 0; i < combo->count() && index < 0; ++i) {
        if (combo->itemText(i) == city && seen++ == nth)
            index = i;
    }
    QVERIFY2(index >= 0, qPrintable(city));
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void TestPlaces::click(const QString& line)
{
    QListWidget* list = ayarf->yerler;
    const QList<QListWidgetItem*> found = list->findItems(line, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(line));
    list->show();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found.front()).center());
    list->hide();
}

int TestPlaces::withRecordDialog(const std::function<void()>& open,
                                 const std::function<void()>& whileOpen)
{
    QElapsedTimer waited;
    waited.start();
    std::function<void()> whenUp = [&] {
        if (QApplication::activeModalWidget() == kayitf && kayitf->isActiveWindow())
            whileOpen();
        else if (waited.elapsed() > 30000)
            kayitf->reject();
        else
            QTimer::singleShot(5ms, whenUp);
    };
    QTimer::singleShot(5ms, whenUp);
    open();
    return kayitf->result();
}

void TestPlaces::enterRecord(const std::function<void()>& open, const QString& city,
                             const QString& latitude, const QString& longitude)
{
    const int result = withRecordDialog(open, [&] {
        for (auto [field, text] :
             {std::pair{kayitf->sehir, city}, std::pair{kayitf->enlem, latitude},
              std::pair{kayitf->boylam, longitude}}) {
            field->selectAll();
            field->del();
            type(field, text);
        }
        QTest::keyClick(kayitf->boylam, Qt::Key_Return);
    });
    QCOMPARE(result, int(QDialog::Accepted));
}

void TestPlaces::lineReaders_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("latitude");
    QTest::addColumn<QString>("shownLongitude");       // the settings window's field
    QTest::addColumn<QString>("calculationLongitude"); // the main window's field

    QTest::newRow("as the dialog writes it") << "ANKARA 39,9 32,8"
                                             << "ANKARA"
                                             << "39,9"
                                             << "32,8"
                                             << "32,8";
    QTest::newRow("city typed with a trailing blank") << "ANKARA  39,9 32,8"
                                                      << "ANKARA"
                                                      << "39,9"
                                                      << "32,8"
                                                      << "32,8";
    QTest::newRow("latitude typed with a trailing blank") << "ANKARA 39,9  32,8"
                                                          << "ANKARA"
                                                          << "39,9"
                                                          << " 32,8"
                                                          << "32,8";
    QTest::newRow("longitude typed with a trailing blank") << "ANKARA 39,9 32,8 "
                                                           << "ANKARA"
                                                           << "39,9"
                                                           << "32,8"
                                                           << "32,8";
    QTest::newRow("two-word city splits at its blank") << "KAHRAMAN MARAŞ 37,58 36,93"
                                                       << "KAHRAMAN"
                                                       << "MARAŞ"
                                                       << "37,58 36,93"
                                                       << "37,58 36,93";
    QTest::newRow("no blank at all") << "ANKARA"
                                     << ""
                                     << ""
                                     << "ANKARA"
                                     << "ANKARA";
    QTest::newRow("city and latitude only") << "ANKARA 39,9"
                                            << "ANKARA"
                                            << ""
                                            << "39,9"
                                            << "39,9";
    QTest::newRow("leading blanks and control characters") << "\t  ANKARA 39,9 32,8\r\x01"
                                                           << "ANKARA"
                                                           << "39,9"
                                                           << "32,8"
                                                           << "32,8";
    QTest::newRow("a tab is no blank inside the line") << "ANKARA\t39,9 32,8"
                                                       << "ANKARA\t39,9"
                                                       << ""
                                                       << "32,8"
                                                       << "32,8";
    QTest::newRow("a no-break space is no blank") << "ANKARA\u00A039,9 32,8"
                                                  << "ANKARA\u00A039,9"
                                                  << ""
                                                  << "32,8"
                                                  << "32,8";
    QTest::newRow("blanks only") << "   "
                                 << ""
                                 << ""
                                 << ""
                                 << "";
    QTest::newRow("empty line") << ""
                                << ""
                                << ""
                                << ""
                                << "";
}

void TestPlaces::lineReaders()
{
    QFETCH(QString, line);
    QFETCH(QString, city);
    QFETCH(QString, latitude);
    QFETCH(QString, shownLongitude);
    QFETCH(QString, calculationLongitude);

    QCOMPARE(placeFieldsShown(line), (PlaceFields{city, latitude, shownLongitude}));
    QCOMPARE(placeFieldsForCalculation(line).latitude, latitude);
    QCOMPARE(placeFieldsForCalculation(line).longitude, calculationLongitude);
    QCOMPARE(placeCity(line), city);
}

void TestPlaces::groupSitsWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // a label's size is its caption's
    QTest::addColumn<QString>("caption");

    QTest::newRow("yersec") << "yersec" << QRect(8, 8, 249, 337) << " Yer Seçimi ";
    QTest::newRow("Label1") << "Label1" << QRect(16, 16, 0, 0) << "Şehir";
    QTest::newRow("sehir") << "sehir" << QRect(16, 32, 217, 21) << "";
    QTest::newRow("Label2") << "Label2" << QRect(16, 56, 0, 0) << "Enlem";
    QTest::newRow("enlem") << "enlem" << QRect(16, 72, 97, 21) << "";
    QTest::newRow("Label3") << "Label3" << QRect(136, 56, 0, 0) << "Boylam";
    QTest::newRow("boylam") << "boylam" << QRect(136, 72, 97, 21) << "";
    QTest::newRow("yerler") << "yerler" << QRect(16, 104, 217, 169) << "";
    QTest::newRow("ekle") << "ekle" << QRect(16, 280, 73, 25) << "Ekle";
    QTest::newRow("duzenle") << "duzenle" << QRect(88, 280, 73, 25) << "Düzenle";
    QTest::newRow("sil") << "sil" << QRect(160, 280, 73, 25) << "Sil";
    QTest::newRow("kaydet") << "kaydet" << QRect(16, 304, 105, 25) << "Kaydet";
    QTest::newRow("yukle") << "yukle" << QRect(120, 304, 113, 25) << "Yükle";
}

void TestPlaces::groupSitsWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    start(placesFile({QStringLiteral("ADANA 37,00 35,32")}));

    auto* control = ayarf->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(),
             control == ayarf->yersec ? static_cast<QWidget*>(ayarf) : ayarf->yersec);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->pos(), place.topLeft());
        QCOMPARE(label->text(), caption);
        return;
    }
    QCOMPARE(control->geometry(), place);
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->palette().color(QPalette::Base), QColor(0xE6, 0xF3, 0xFB));
        QCOMPARE(field->text(), caption);
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        // Enter in the window clicks none of them.
        QVERIFY(!button->autoDefault());
    } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
        QCOMPARE(group->title(), caption);
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        QCOMPARE(list->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(list->visualItemRect(list->item(0)).height(), 13);
    }
}

void TestPlaces::recordDialogSitsWhereDesigned_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("place"); // a label's size is its caption's
    QTest::addColumn<QString>("caption");

    QTest::newRow("Label1") << "Label1" << QRect(16, 8, 0, 0) << "Şehir";
    QTest::newRow("sehir") << "sehir" << QRect(16, 28, 153, 21) << "";
    QTest::newRow("Label2") << "Label2" << QRect(16, 53, 0, 0) << "Enlem";
    QTest::newRow("enlem") << "enlem" << QRect(16, 68, 73, 21) << "";
    QTest::newRow("Label3") << "Label3" << QRect(96, 53, 0, 0) << "Boylam";
    QTest::newRow("boylam") << "boylam" << QRect(96, 68, 73, 21) << "";
    QTest::newRow("tamam") << "tamam" << QRect(24, 96, 65, 25) << "Tamam";
    QTest::newRow("iptal") << "iptal" << QRect(96, 96, 65, 25) << "İptal";
}

void TestPlaces::recordDialogSitsWhereDesigned()
{
    QFETCH(QString, name);
    QFETCH(QRect, place);
    QFETCH(QString, caption);
    start(std::nullopt);

    QCOMPARE(kayitf->windowTitle(), QStringLiteral("Kayıt / Düzenle"));
    QCOMPARE(kayitf->size(), QSize(182, 129));
    QCOMPARE(kayitf->minimumSize(), kayitf->maximumSize());
    QCOMPARE(kayitf->palette().color(QPalette::Window), QColor(0xC0, 0xDC, 0xC0));

    auto* control = kayitf->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->parentWidget(), kayitf);
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->pos(), place.topLeft());
        QCOMPARE(label->text(), caption);
        return;
    }
    QCOMPARE(control->geometry(), place);
    if (auto* field = qobject_cast<QLineEdit*>(control)) {
        QVERIFY(!field->isReadOnly());
        QCOMPARE(field->palette().color(QPalette::Base), QColor(0xE6, 0xF3, 0xFB));
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        QCOMPARE(button->text(), caption);
        QVERIFY(!button->icon().isNull());
        // "Tamam" is the default button (Enter); Esc closes the dialog anyway.
        QCOMPARE(button->isDefault(), button == kayitf->tamam);
    }
}

void TestPlaces::tabOrderWithinTheGroupAndTheDialog()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32")}));
    const QList<QWidget*> group{ayarf->yerler, ayarf->ekle,   ayarf->duzenle,
                                ayarf->sil,    ayarf->kaydet, ayarf->yukle,
                                ayarf->sehir,  ayarf->enlem,  ayarf->boylam};
    for (qsizetype i = 1; i < group.size(); ++i)
        QVERIFY2(nextFocusable(group[i - 1]) == group[i], qPrintable(group[i]->objectName()));
    // Focus given to the group goes to its list.
    QCOMPARE(ayarf->yersec->focusProxy(), ayarf->yerler);

    const QList<QWidget*> dialog{kayitf->tamam, kayitf->iptal,  kayitf->sehir,
                                 kayitf->enlem, kayitf->boylam, kayitf->tamam};
    for (qsizetype i = 1; i < dialog.size(); ++i)
        QVERIFY2(nextFocusable(dialog[i - 1]) == dialog[i], qPrintable(dialog[i]->objectName()));
}

void TestPlaces::loadsSortedAndPicksTheFirstPlace_data()
{
    QTest::addColumn<QByteArray>("file");

    QTest::newRow("CR LF") << QByteArray("KONYA 37.87 32.48\r\nADANA 37.00 35.32\r\n");
    QTest::newRow("LF only") << QByteArray("KONYA 37.87 32.48\nADANA 37.00 35.32\n");
    QTest::newRow("CR only") << QByteArray("KONYA 37.87 32.48\rADANA 37.00 35.32\r");
    QTest::newRow("no break after the last line")
        << QByteArray("KONYA 37.87 32.48\r\nADANA 37.00 35.32");
}

void TestPlaces::loadsSortedAndPicksTheFirstPlace()
{
    QFETCH(QByteArray, file);
    start(file);

    QCOMPARE(listLines(ayarf->yerler), (QStringList{"ADANA 37.00 35.32", "KONYA 37.87 32.48"}));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "KONYA"}));
    QCOMPARE(main().yeredit->currentIndex(), 0);
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37.00"));
    QCOMPARE(main().boylamedit->text(), QStringLiteral("35.32"));
    // The first item's line is the one "Sil" and "Düzenle" act on; the
    // settings window's fields show no line yet.
    QCOMPARE(selectedLine(ayarf->yerler), QStringLiteral("ADANA 37.00 35.32"));
    QCOMPARE(ayarf->sehir->text(), QString());
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::startWithoutPlaces_data()
{
    QTest::addColumn<std::optional<QByteArray>>("file");
    QTest::addColumn<int>("reports");

    // A missing file is reported; an empty one has nothing to complain of.
    QTest::newRow("no file") << std::optional<QByteArray>() << 1;
    QTest::newRow("an empty file") << std::optional<QByteArray>(QByteArray()) << 0;
}

void TestPlaces::startWithoutPlaces()
{
    QFETCH(std::optional<QByteArray>, file);
    QFETCH(int, reports);
    start(file);

    // At most one report while the program starts, and the windows are there.
    QCOMPARE(fixture->dialogs.messages.size(), reports);
    QCOMPARE(ayarf->yerler->count(), 0);
    QCOMPARE(main().yeredit->count(), 0);
    QCOMPARE(main().enlemedit->text(), QString());
    QCOMPARE(main().boylamedit->text(), QString());

    // "Kaydet" writes an empty file, which "Yükle" loads without a report.
    ayarf->kaydet->click();
    QCOMPARE(readFile(), QByteArray());
    ayarf->yukle->click();
    QCOMPARE(ayarf->yerler->count(), 0);
    QCOMPARE(fixture->dialogs.messages.size(), reports);
}

void TestPlaces::failedLoadKeepsTheList()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48")}));
    click(QStringLiteral("KONYA 37,87 32,48"));
    QCOMPARE(ayarf->sehir->text(), QStringLiteral("KONYA"));
    QVERIFY(QFile::remove(folder->filePath(QStringLiteral("yerler.dat"))));

    ayarf->yukle->click();
    QCOMPARE(fixture->dialogs.messages.size(), 1);
    QCOMPARE(listLines(ayarf->yerler), (QStringList{"ADANA 37,00 35,32", "KONYA 37,87 32,48"}));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "KONYA"}));
    QCOMPARE(main().yeredit->currentIndex(), 0);
    QCOMPARE(ayarf->sehir->text(), QString());
    QCOMPARE(ayarf->enlem->text(), QString());
    QCOMPARE(ayarf->boylam->text(), QString());
}

void TestPlaces::fifoInPlaceOfTheFileIsReported()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    QVERIFY(QDir::setCurrent(folder->path()));
    const QString fifo = QDir::current().absoluteFilePath(QStringLiteral("yerler.dat"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString refused =
        QStringLiteral("%1: düzenli bir dosya değil (adlandırılmış boru (FIFO)).").arg(fifo);
    const QString notOpened = QStringLiteral("Dosya açılamadı: ") + refused;

    // The load at start and "Yükle" each report it in the box, and the
    // windows come up without places.
    {
        FifoPartner partner(fifo, FifoPartner::Writer);
        QVERIFY(partner.ready());
        fixture = std::make_unique<ProgramFixture>(QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0)),
                                                   PlacesFolder::AsItStands);
        QCOMPARE(fixture->dialogs.messages, QStringList{notOpened});
        ayarf->yukle->click();
    }
    QCOMPARE(fixture->dialogs.messages, (QStringList{notOpened, notOpened}));
    QCOMPARE(ayarf->yerler->count(), 0);
    QCOMPARE(main().yeredit->count(), 0);

    // "Kaydet" leaves the FIFO as it is.
    ayarf->yerler->addItem(QStringLiteral("ADANA 37,00 35,32"));
    {
        FifoPartner partner(fifo, FifoPartner::Reader);
        QVERIFY(partner.ready());
        ayarf->kaydet->click();
    }
    QCOMPARE(fixture->dialogs.messages.size(), 3);
    QCOMPARE(fixture->dialogs.messages.last(),
             QStringLiteral("Yerler kaydedilemedi: ") + refused +
                 QStringLiteral(" Eski dosya olduğu gibi duruyor."));
    struct stat info = {};
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode));
}

void TestPlaces::savesSortedLinesWithCrLf()
{
    start(QByteArray("KONYA 37,87 32,48\nADANA 37,00 35,32"));
    enterRecord([] { ayarf->ekleClick(ayarf->ekle); }, QStringLiteral("izmir"),
                QStringLiteral("38,42"), QStringLiteral("27,14"));

    ayarf->kaydet->click();
    QCOMPARE(readFile(), QByteArray("ADANA 37,00 35,32\r\n"
                                    "\xDDZM\xDDR 38,42 27,14\r\n"
                                    "KONYA 37,87 32,48\r\n"));
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::sortsInTurkishOrder()
{
    const QStringList sorted{
        "adana 37,00 35,32", "CİZRE 37,33 42,19", "ÇORUM 40,55 34,95",     "IĞDIR 39,92 44,04",
        "İZMİR 38,42 27,14", "izmit 40,77 29,92", "SİVAS 39,75 37,02",     "ŞANLIURFA 37,16 38,80",
        "UŞAK 38,68 29,41",  "ÜNYE 41,13 37,29",  "ZONGULDAK 41,45 31,79",
    };
    QStringList shuffled = sorted;
    std::reverse(shuffled.begin(), shuffled.end());
    shuffled.swapItemsAt(0, 5);
    start(placesFile(shuffled));

    QCOMPARE(listLines(ayarf->yerler), sorted);
    QStringList cities;
    for (const QString& line : sorted)
        cities.append(placeCity(line));
    QCOMPARE(comboItems(main().yeredit), cities);
}

void TestPlaces::clickingALineShowsItsFields()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87  32,48")}));
    click(QStringLiteral("KONYA 37,87  32,48"));
    QCOMPARE(ayarf->sehir->text(), QStringLiteral("KONYA"));
    QCOMPARE(ayarf->enlem->text(), QStringLiteral("37,87"));
    QCOMPARE(ayarf->boylam->text(), QStringLiteral(" 32,48"));
    // A click moves the list's selection and nothing of the main window.
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("ADANA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,00"));

    // The keys move the selection too.
    QTest::keyClick(ayarf->yerler, Qt::Key_Up);
    QCOMPARE(ayarf->sehir->text(), QStringLiteral("ADANA"));
}

void TestPlaces::addThroughTheDialog_data()
{
    QTest::addColumn<QStringList>("typed"); // city, latitude, longitude
    QTest::addColumn<bool>("pressOk");
    QTest::addColumn<QStringList>("lines");

    const QString adana = QStringLiteral("ADANA 37,00 35,32");
    const QString konya = QStringLiteral("KONYA 37,87 32,48");
    QTest::newRow("in its sorted place") << QStringList{"bursa", "40,19", "29,06"} << true
                                         << QStringList{adana, "BURSA 40,19 29,06", konya};
    QTest::newRow("fields joined by one blank each, as typed")
        << QStringList{"bursa ", "40,19", "x"} << true
        << QStringList{adana, "BURSA  40,19 X", konya};
    QTest::newRow("a duplicate is kept")
        << QStringList{"adana", "37,00", "35,32"} << true << QStringList{adana, adana, konya};
    QTest::newRow("an empty field adds nothing")
        << QStringList{"bursa", "", "29,06"} << true << QStringList{adana, konya};
    QTest::newRow("Esc adds nothing")
        << QStringList{"bursa", "40,19", "29,06"} << false << QStringList{adana, konya};
}

void TestPlaces::addThroughTheDialog()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, pressOk);
    QFETCH(QStringList, lines);
    start(placesFile({QStringLiteral("KONYA 37,87 32,48"), QStringLiteral("ADANA 37,00 35,32")}));
    // The dialog opens empty for a new record, whatever it showed before.
    kayitf->sehir->setText(QStringLiteral("ESKİ"));

    QString caption;
    bool openedEmpty = false;
    const int result = withRecordDialog([] { ayarf->ekle->click(); },
                                        [&] {
                                            caption = kayitf->windowTitle();
                                            openedEmpty = kayitf->sehir->text().isEmpty() &&
                                                          kayitf->enlem->text().isEmpty() &&
                                                          kayitf->boylam->text().isEmpty();
                                            type(kayitf->sehir, typed[0]);
                                            type(kayitf->enlem, typed[1]);
                                            type(kayitf->boylam, typed[2]);
                                            if (pressOk)
                                                QTest::mouseClick(kayitf->tamam, Qt::LeftButton);
                                            else
                                                QTest::keyClick(kayitf->boylam, Qt::Key_Escape);
                                        });

    QCOMPARE(caption, QStringLiteral("Yeni Kayıt"));
    QVERIFY(openedEmpty);
    QCOMPARE(result, int(pressOk ? QDialog::Accepted : QDialog::Rejected));
    QCOMPARE(listLines(ayarf->yerler), lines);
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::editReplacesTheSelectedLine()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48"),
                      QStringLiteral("SİVAS 39,75 37,02")}));
    click(QStringLiteral("KONYA 37,87 32,48"));

    // The dialog opens with the clicked line's fields.
    QStringList shown;
    QString caption;
    const int result = withRecordDialog(
        [] { ayarf->duzenle->click(); },
        [&] {
            caption = kayitf->windowTitle();
            shown = {kayitf->sehir->text(), kayitf->enlem->text(), kayitf->boylam->text()};
            kayitf->enlem->selectAll();
            type(kayitf->enlem, QStringLiteral("38,00"));
            QTest::mouseClick(kayitf->tamam, Qt::LeftButton);
        });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(caption, QStringLiteral("Kayıt Düzenle"));
    QCOMPARE(shown, (QStringList{"KONYA", "37,87", "32,48"}));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37,00 35,32", "KONYA 38,00 32,48", "SİVAS 39,75 37,02"}));
    // The selection moves with the line, so a second edit replaces it again.
    QCOMPARE(selectedLine(ayarf->yerler), QStringLiteral("KONYA 38,00 32,48"));

    // A new city takes its own sorted place.
    enterRecord([] { ayarf->duzenleClick(ayarf->duzenle); }, QStringLiteral("ağrı"),
                QStringLiteral("39,72"), QStringLiteral("43,05"));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37,00 35,32", "AĞRI 39,72 43,05", "SİVAS 39,75 37,02"}));
    QCOMPARE(selectedLine(ayarf->yerler), QStringLiteral("AĞRI 39,72 43,05"));

    // With no line selected an edit only adds.
    ayarf->silClick(ayarf->sil);
    enterRecord([] { ayarf->duzenleClick(ayarf->duzenle); }, QStringLiteral("BURSA"),
                QStringLiteral("40,19"), QStringLiteral("29,06"));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37,00 35,32", "BURSA 40,19 29,06", "SİVAS 39,75 37,02"}));
    QCOMPARE(selectedLine(ayarf->yerler), std::nullopt);
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::deleteRemovesTheSelectedLine()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48")}));
    click(QStringLiteral("KONYA 37,87 32,48"));

    ayarf->sil->click();
    QCOMPARE(listLines(ayarf->yerler), (QStringList{"ADANA 37,00 35,32"}));
    QCOMPARE(selectedLine(ayarf->yerler), std::nullopt);
    QCOMPARE(ayarf->sehir->text(), QString());
    QCOMPARE(ayarf->enlem->text(), QString());
    QCOMPARE(ayarf->boylam->text(), QString());

    // With none selected it only empties the fields.
    ayarf->sehir->setText(QStringLiteral("ADANA"));
    ayarf->sil->click();
    QCOMPARE(listLines(ayarf->yerler), (QStringList{"ADANA 37,00 35,32"}));
    QCOMPARE(ayarf->sehir->text(), QString());
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::typedTextTurnsUpperCase_data()
{
    QTest::addColumn<QString>("shown"); // before typing, the cursor at its end
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("cursorAfter");

    QTest::newRow("dotted i") << "" << 0 << "izmir"
                              << "İZMİR" << 5;
    QTest::newRow("dotless ı") << "" << 0 << "ığdır"
                               << "IĞDIR" << 5;
    QTest::newRow("other Turkish letters") << "" << 0 << "çanakkale şile ünye ödemiş"
                                           << "ÇANAKKALE ŞİLE ÜNYE ÖDEMİŞ" << 26;
    QTest::newRow("numbers stay") << "" << 0 << "37,5"
                                  << "37,5" << 4;
    QTest::newRow("typed inside the text") << "İZMR" << 3 << "i"
                                           << "İZMİR" << 4;
    QTest::newRow("a text set from code stays as it is") << "konya" << 5 << ""
                                                         << "konya" << 5;
}

void TestPlaces::typedTextTurnsUpperCase()
{
    QFETCH(QString, shown);
    QFETCH(int, cursor);
    QFETCH(QString, typed);
    QFETCH(QString, result);
    QFETCH(int, cursorAfter);
    start(std::nullopt);

    kayitf->show();
    QVERIFY(QTest::qWaitForWindowExposed(kayitf));
    for (QLineEdit* field : {kayitf->sehir, kayitf->enlem, kayitf->boylam}) {
        field->setText(shown);
        field->setCursorPosition(cursor);
        type(field, typed);
        QCOMPARE(field->text(), result);
        QCOMPARE(field->cursorPosition(), cursorAfter);
    }
    kayitf->hide();
}

void TestPlaces::comboFollowsAnAdd()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48"),
                      QStringLiteral("SİVAS 39,75 37,02")}));
    pick(QStringLiteral("KONYA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,87"));
    // The operator's own texts stay until a pick.
    main().enlemedit->setText(QStringLiteral("40"));

    enterRecord([] { ayarf->ekleClick(ayarf->ekle); }, QStringLiteral("ANKARA"),
                QStringLiteral("39,93"), QStringLiteral("32,86"));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "ANKARA", "KONYA", "SİVAS"}));
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("KONYA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("40"));

    const QList<QStringList> places{{"ADANA", "37,00", "35,32"},
                                    {"ANKARA", "39,93", "32,86"},
                                    {"KONYA", "37,87", "32,48"},
                                    {"SİVAS", "39,75", "37,02"}};
    for (const QStringList& place : places) {
        pick(place[0]);
        QCOMPARE(main().enlemedit->text(), place[1]);
        QCOMPARE(main().boylamedit->text(), place[2]);
        QCOMPARE(selectedLine(ayarf->yerler), place.join(QLatin1Char(' ')));
    }
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::comboFollowsAnEdit()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48"),
                      QStringLiteral("SİVAS 39,75 37,02")}));
    pick(QStringLiteral("KONYA"));

    // The pick selected KONYA's line; the edit replaces it and the item,
    // renamed, stays picked without a change to the main window's fields.
    enterRecord([] { ayarf->duzenleClick(ayarf->duzenle); }, QStringLiteral("TOKAT"),
                QStringLiteral("40,31"), QStringLiteral("36,55"));
    QCOMPARE(listLines(ayarf->yerler),
             (QStringList{"ADANA 37,00 35,32", "SİVAS 39,75 37,02", "TOKAT 40,31 36,55"}));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "SİVAS", "TOKAT"}));
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("TOKAT"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,87"));

    pick(QStringLiteral("TOKAT"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("40,31"));
    QCOMPARE(main().boylamedit->text(), QStringLiteral("36,55"));

    // An edit of another line leaves the pick where it is.
    click(QStringLiteral("ADANA 37,00 35,32"));
    enterRecord([] { ayarf->duzenleClick(ayarf->duzenle); }, QStringLiteral("ZARA"),
                QStringLiteral("39,90"), QStringLiteral("37,75"));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"SİVAS", "TOKAT", "ZARA"}));
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("TOKAT"));
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::comboFollowsADelete()
{
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48"),
                      QStringLiteral("SİVAS 39,75 37,02")}));

    // Another line goes: the pick stays.
    pick(QStringLiteral("SİVAS"));
    click(QStringLiteral("ADANA 37,00 35,32"));
    ayarf->silClick(ayarf->sil);
    QCOMPARE(comboItems(main().yeredit), (QStringList{"KONYA", "SİVAS"}));
    QCOMPARE(main().yeredit->currentText(), QStringLiteral("SİVAS"));

    // The picked line goes: nothing is picked, the main window keeps its texts.
    pick(QStringLiteral("SİVAS"));
    ayarf->silClick(ayarf->sil);
    QCOMPARE(comboItems(main().yeredit), (QStringList{"KONYA"}));
    QCOMPARE(main().yeredit->currentIndex(), -1);
    QCOMPARE(main().enlemedit->text(), QStringLiteral("39,75"));
    QCOMPARE(main().boylamedit->text(), QStringLiteral("37,02"));

    // The last item is still its own place.
    pick(QStringLiteral("KONYA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,87"));
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::comboFollowsALoad_data()
{
    QTest::addColumn<QStringList>("file");
    QTest::addColumn<QString>("picked"); // the combo's text after the load, empty for none

    QTest::newRow("the picked line is in the file")
        << QStringList{"ZARA 39,90 37,75", "KONYA 37,87 32,48", "AFYON 38,76 30,54"} << "KONYA";
    QTest::newRow("the picked line is in the file twice")
        << QStringList{"KONYA 37,87 32,48", "KONYA 37,87 32,48"} << "KONYA";
    QTest::newRow("only its city is in the file")
        << QStringList{"KONYA 37,88 32,48", "AFYON 38,76 30,54"} << "";
    QTest::newRow("an empty file") << QStringList{} << "";
}

void TestPlaces::comboFollowsALoad()
{
    QFETCH(QStringList, file);
    QFETCH(QString, picked);
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("KONYA 37,87 32,48")}));
    pick(QStringLiteral("KONYA"));

    writeFile(placesFile(file));
    ayarf->yukleClick(ayarf->yukle);
    QCOMPARE(main().yeredit->currentText(), picked);
    QCOMPARE(main().yeredit->count(), file.size());
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,87"));

    // Every item gives its own line's place.
    for (int index = 0; index < main().yeredit->count(); ++index) {
        main().yeredit->setCurrentIndex(index);
        emit main().yeredit->activated(index);
        const std::optional<QString> line = selectedLine(ayarf->yerler);
        QVERIFY(line.has_value());
        QCOMPARE(placeCity(*line), main().yeredit->itemText(index));
        QCOMPARE(main().enlemedit->text(), placeFieldsForCalculation(*line).latitude);
    }
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

void TestPlaces::comboItemsStandForTheirOwnLines()
{
    // Two places of one name, and a line that sorts before its city's place
    // in the list but not in the combo.
    start(placesFile({QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("ADANA 36,99 35,33"),
                      QStringLiteral(" ZARA 39,90 37,75"), QStringLiteral("BURSA 40,19 29,06")}));
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "ADANA", "BURSA", "ZARA"}));

    pick(QStringLiteral("ZARA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("39,90"));
    pick(QStringLiteral("ADANA"), 1);
    const QString second = main().enlemedit->text();
    pick(QStringLiteral("ADANA"), 0);
    const QString first = main().enlemedit->text();
    QCOMPARE((QStringList{first, second}), (QStringList{"36,99", "37,00"}));

    // Deleting the picked one of the two leaves the other, unpicked.
    ayarf->silClick(ayarf->sil);
    QCOMPARE(comboItems(main().yeredit), (QStringList{"ADANA", "BURSA", "ZARA"}));
    QCOMPARE(main().yeredit->currentIndex(), -1);
    pick(QStringLiteral("ADANA"));
    QCOMPARE(main().enlemedit->text(), QStringLiteral("37,00"));
    QCOMPARE(fixture->dialogs.messages.join(QLatin1Char('|')), QString());
}

QTEST_MAIN(TestPlaces)
#include "tst_places.moc"
