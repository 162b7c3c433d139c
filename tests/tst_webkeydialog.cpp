/*
 * Drives the web key window and the main window's status bar buttons by simulated clicks and key
 * presses, and checks what ends up on screen, in the clipboard and in the count of key reads.
 * KeyFile supplies the answers of the key file: its reader goes into a WebAccess, the window calls
 * it on a click, and the test compares the reads with the texts shown. Tests with a _data partner
 * run once for each of its rows. The clipboard is shared by them all, so it is reset before each
 * run.
 */
#include "app/Unit1.h"
#include "app/simulationcontrol.h"
#include "app/webkeydialog.h"
#include "port/simulatedtracker.h"
#include "support/programfixture.h"
#include "toolkit/statuspanels.h"
#include "toolkit/windowtimer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr char kKey[] = "0f3a9c2b7d1e4f6a8b5c0d9e2f1a3b4c";
constexpr char kRenewedKey[] = "9d12c6b0e7a4f3580b1e6d2c9a7f4e31";
const QString kRefusal = QStringLiteral(
    "/tmp/state/web-key: is open to others (mode 0644); make it its owner's alone (chmod 600) "
    "or remove it for a new key");
// Thirty-two pairs of digits, 95 characters with the colons between them. The literal breaks after
// the sixteenth pair, but the string itself holds no line break; the window has to add its own.
const QString kFingerprint = QStringLiteral("3F:9A:0C:71:B2:5E:D4:88:1A:6B:C3:E9:07:F2:4D:95:"
                                            "AE:10:5C:63:D8:2B:F7:81:49:E0:3A:C6:9D:12:74:BF");
const QString kShowCaption = QStringLiteral("Anahtarı göster");
const QString kHideCaption = QStringLiteral("Anahtarı gizle");

ApiKeyResult keyOf(const char* hex)
{
    return {ApiKey::fromHex(QByteArrayView(hex)), {}};
}

// The key file as the window reads it: its answers in turn, the last one
// again once they run out, and how often it was read.
struct KeyFile
{
    // One good key by default, given at each read. A test may replace the list by a sequence,
    // which must hold at least one answer, since reader() falls back on the last.
    QList<ApiKeyResult> answers{keyOf(kKey)};
    int reads = 0;

    std::function<ApiKeyResult()> reader()
    {
        // The function keeps a pointer to this KeyFile, so the object must stay alive and in place
        // while a window may still call it. The answers are looked up at the call, not when the
        // reader is made.
        return [this] {
            // With two answers, reads of 0, 1 and 2 pick indexes 0, 1 and 1.
            const ApiKeyResult answer = answers.at(std::min<qsizetype>(reads, answers.size() - 1));
            ++reads;
            return answer;
        };
    }
};

// Every text the window and its controls hold, whatever shows it: a
// screenshot, a tooltip, a screen reader.
QStringList textsOf(const QWidget& window)
{
    QList<const QWidget*> widgets{&window};
    for (const QWidget* child : window.findChildren<QWidget*>())
        widgets << child;
    QStringList texts;
    for (const QWidget* widget : std::as_const(widgets)) {
        texts << widget->windowTitle() << widget->toolTip() << widget->statusTip()
              << widget->whatsThis() << widget->accessibleName() << widget->accessibleDescription();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
    }
    // A selectable label keeps its text in a document of its own too.
    for (const QTextDocument* document : window.findChildren<QTextDocument*>())
        texts << document->toPlainText();
    return texts;
}

bool holdsText(const QWidget& window, const QString& text)
{
    const QStringList texts = textsOf(window);
    return std::any_of(texts.begin(), texts.end(),
                       [&text](const QString& one) { return one.contains(text); });
}

bool holdsKey(const QWidget& window, const char* key)
{
    return holdsText(window, QString::fromLatin1(key));
}

// Takes four signs together, since the flag alone could say hidden while the label still held the
// key or the timer still ran. After a failed read it is false, because the label then carries the
// refusal and not the dots.
bool keyHidden(const WebKeyDialog& dialog)
{
    return !dialog.keyShown() && dialog.anahtar->text() == hiddenKeyText() &&
           dialog.goster->text() == kShowCaption && !dialog.gizletmr->isEnabled();
}

// A window over the key file's reader, shown.
std::unique_ptr<WebKeyDialog>
shownDialog(KeyFile& file, const QString& fingerprint = {},
            std::chrono::milliseconds shownFor = WebKeyDialog::kShownFor)
{
    auto dialog = std::make_unique<WebKeyDialog>(
        WebAccess{QStringLiteral("https://192.168.1.20:8780/"), fingerprint, file.reader()},
        nullptr, shownFor);
    dialog->show();
    // QVERIFY leaves a function by a bare return, which does not fit one that returns a pointer. A
    // window that does not appear is told by nullptr instead, and the callers check for it.
    if (!QTest::qWaitForWindowExposed(dialog.get()))
        return nullptr;
    return dialog;
}

// How the key shown goes back to its dots.
enum class Hiding
{
    HideButton,
    TimeRunsOut,
    Kapat,
    Escape,
    WindowHidden,
};

} // namespace

// Lets QtTest carry the enum in a data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Hiding)

class TestWebKeyDialog : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row. The known text shows later
    // whether a click wrote to the clipboard, and replaces a key copied by an earlier test.
    void init() { QGuiApplication::clipboard()->setText(QStringLiteral("önceki")); }

    void opensWithTheKeyHidden_data();
    void opensWithTheKeyHidden();
    void theKeyShowsUntilItHidesAgain_data();
    void theKeyShowsUntilItHidesAgain();
    void aKeyThatCannotBeRead_data();
    void aKeyThatCannotBeRead();
    void copyReadsTheKeyAfreshAndShowsNothing();
    void webButtonOnlyWithAWebInterface();
    void statusBarButtonsStandApart_data();
    void statusBarButtonsStandApart();
};

void TestWebKeyDialog::opensWithTheKeyHidden_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("fingerprint");
    QTest::newRow("HTTP") << QStringLiteral("http://127.0.0.1:8780/") << QString();
    QTest::newRow("HTTPS") << QStringLiteral("https://192.168.1.20:8780/") << kFingerprint;
}

void TestWebKeyDialog::opensWithTheKeyHidden()
{
    QFETCH(QString, url);
    QFETCH(QString, fingerprint);
    KeyFile file;
    // Built without a duration, so that the constructor's own default is what the interval check
    // below sees.
    WebKeyDialog dialog(WebAccess{url, fingerprint, file.reader()});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Painted as it opens: that picture is what a screenshot would hold.
    (void)dialog.grab();

    // Opening must not touch the key file at all: the key is read on a click, so until then the
    // window has none to give away.
    QCOMPARE(file.reads, 0);
    QVERIFY(!holdsKey(dialog, kKey));
    QVERIFY(keyHidden(dialog));
    QCOMPARE(dialog.anahtar->text(), QString(32, QChar(u'•')));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Web arayüzü"));
    QCOMPARE(dialog.adres->text(), url);
    QVERIFY(dialog.kopyala->isEnabled());
    QCOMPARE(dialog.gizletmr->interval(), 30s);
    if (fingerprint.isEmpty()) {
        QVERIFY(dialog.parmakizi == nullptr);
        QVERIFY(!holdsText(dialog, QStringLiteral("SHA-256")));
    } else {
        QCOMPARE(dialog.parmakizilbl->text(), QStringLiteral("Sertifika parmak izi (SHA-256):"));
        QVERIFY(dialog.parmakizi->isVisible());
        // On two lines, the first ending with the colon between its halves.
        const QStringList lines = dialog.parmakizi->text().split(u'\n');
        QCOMPARE(lines.size(), 2);
        // Joined with nothing between, the lines must give the fingerprint back unchanged. Split
        // at the middle colon, 95 characters make 48 and 47, the colon staying on the first line.
        QCOMPARE(lines.join(QString()), fingerprint);
        QVERIFY(lines.first().endsWith(u':'));
        QVERIFY(dialog.parmakizi->textInteractionFlags() & Qt::TextSelectableByMouse);
    }
}

void TestWebKeyDialog::theKeyShowsUntilItHidesAgain_data()
{
    QTest::addColumn<Hiding>("hiding");
    QTest::addColumn<bool>("stillOpen");
    QTest::newRow("Anahtarı gizle") << Hiding::HideButton << true;
    QTest::newRow("the time runs out") << Hiding::TimeRunsOut << true;
    QTest::newRow("Kapat") << Hiding::Kapat << false;
    QTest::newRow("Escape") << Hiding::Escape << false;
    QTest::newRow("the window hidden") << Hiding::WindowHidden << false;
}

void TestWebKeyDialog::theKeyShowsUntilItHidesAgain()
{
    QFETCH(Hiding, hiding);
    QFETCH(bool, stillOpen);
    KeyFile file;
    // Only the row about the time shortens it: in the others the key stays
    // for 30 s, longer than the row takes.
    const auto shownFor = hiding == Hiding::TimeRunsOut ? 50ms : WebKeyDialog::kShownFor;
    std::unique_ptr<WebKeyDialog> dialog = shownDialog(file, kFingerprint, shownFor);
    QVERIFY(dialog);

    // The click reads the file once, shows the key and starts the timer. The checks up to the
    // switch do not run the event loop, so the 50 ms row gets through them with its key still on
    // show.
    QTest::mouseClick(dialog->goster, Qt::LeftButton);
    QCOMPARE(file.reads, 1);
    QVERIFY(dialog->keyShown());
    QCOMPARE(dialog->anahtar->text(), QString::fromLatin1(kKey));
    QCOMPARE(dialog->goster->text(), kHideCaption);
    QVERIFY(dialog->anahtar->textInteractionFlags() & Qt::TextSelectableByMouse);
    // QFontInfo tells the font really in use, while font() tells the one asked for, which the
    // machine may not have.
    QVERIFY(QFontInfo(dialog->anahtar->font()).fixedPitch());
    QVERIFY(dialog->gizletmr->isEnabled());

    switch (hiding) {
    case Hiding::HideButton:
        QTest::mouseClick(dialog->goster, Qt::LeftButton);
        break;
    case Hiding::TimeRunsOut:
        break;
    case Hiding::Kapat:
        QTest::mouseClick(dialog->kapat, Qt::LeftButton);
        break;
    case Hiding::Escape:
        QTest::keyClick(dialog->goster, Qt::Key_Escape);
        break;
    case Hiding::WindowHidden:
        // No button or key is involved here, so the key has to go because the window is hidden,
        // whatever hid it.
        dialog->hide();
        break;
    }
    // Retries while events run, which is what lets the 50 ms timer fire. holdsKey() searches the
    // labels' documents as well, so a copy of the key left behind the dots fails here.
    QTRY_VERIFY(!holdsKey(*dialog, kKey));
    QVERIFY(keyHidden(*dialog));
    QCOMPARE(dialog->isVisible(), stillOpen);

    // Shown again, the window reads nothing and shows the dots.
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QCOMPARE(file.reads, 1);
    QVERIFY(keyHidden(*dialog));
}

void TestWebKeyDialog::aKeyThatCannotBeRead_data()
{
    QTest::addColumn<bool>("copying");
    QTest::newRow("Anahtarı göster") << false;
    QTest::newRow("Kopyala") << true;
}

void TestWebKeyDialog::aKeyThatCannotBeRead()
{
    QFETCH(bool, copying);
    KeyFile file;
    // The file refused, then mended by the operator.
    file.answers = {ApiKeyResult{std::nullopt, kRefusal}, keyOf(kKey)};
    std::unique_ptr<WebKeyDialog> dialog = shownDialog(file);
    QVERIFY(dialog);

    QTest::mouseClick(copying ? dialog->kopyala : dialog->goster, Qt::LeftButton);
    QCOMPARE(file.reads, 1);
    // The refusal takes the place of the dots, so keyHidden() would be false here; its other signs
    // are checked one by one.
    QCOMPARE(dialog->anahtar->text(), QStringLiteral("Anahtar okunamadı: ") + kRefusal);
    QVERIFY(!dialog->keyShown());
    QCOMPARE(dialog->goster->text(), kShowCaption);
    QVERIFY(!dialog->gizletmr->isEnabled());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("önceki"));

    // The next click reads the file again: the key shows.
    QTest::mouseClick(dialog->goster, Qt::LeftButton);
    QCOMPARE(file.reads, 2);
    QCOMPARE(dialog->anahtar->text(), QString::fromLatin1(kKey));
}

void TestWebKeyDialog::copyReadsTheKeyAfreshAndShowsNothing()
{
    KeyFile file;
    // Renewed (--new-key) while the window is open, and again.
    file.answers = {keyOf(kKey), keyOf(kRenewedKey), keyOf(kKey)};
    // Three clicks follow, one read each: the copy gets kKey, the show gets kRenewedKey, the last
    // copy gets kKey again. Neighbouring answers differ, so a key remembered from the read before
    // would be noticed.
    std::unique_ptr<WebKeyDialog> dialog = shownDialog(file);
    QVERIFY(dialog);

    // Hidden, the copy leaves the dots.
    QTest::mouseClick(dialog->kopyala, Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(kKey));
    QVERIFY(keyHidden(*dialog));
    QVERIFY(!holdsKey(*dialog, kKey));

    // Shown, the copy takes the file's key of now, not the one on show.
    QTest::mouseClick(dialog->goster, Qt::LeftButton);
    QCOMPARE(dialog->anahtar->text(), QString::fromLatin1(kRenewedKey));
    QVERIFY(dialog->kopyala->isEnabled());
    QTest::mouseClick(dialog->kopyala, Qt::LeftButton);
    QCOMPARE(file.reads, 3);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromLatin1(kKey));
    QCOMPARE(dialog->anahtar->text(), QString::fromLatin1(kRenewedKey));
}

void TestWebKeyDialog::webButtonOnlyWithAWebInterface()
{
    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    // isHidden() tells the button's own state. isVisible() would be false anyway, as the main
    // window is not shown yet.
    QVERIFY(w.webbtn->isHidden());
    QVERIFY(w.findChild<WebKeyDialog*>() == nullptr);

    KeyFile file;
    w.setWebAccess({QStringLiteral("http://127.0.0.1:8780/"), {}, file.reader()});
    QVERIFY(!w.webbtn->isHidden());
    QCOMPARE(w.webbtn->text(), QStringLiteral("Web"));
    QCOMPARE(w.webbtn->toolTip(), QStringLiteral("Web arayüzü: adres ve anahtar"));
    fixture.windows->showMain();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.webbtn->isVisible());

    // The operator's click, as it is wired; a second one opens no second window.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(w.webbtn, Qt::LeftButton);
        const QList<WebKeyDialog*> dialogs = w.findChildren<WebKeyDialog*>();
        // Counts the main window's children, hidden ones included, so a second window made and
        // kept out of sight would fail here as well.
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(QTest::qWaitForWindowExposed(dialogs.first()));
        QCOMPARE(dialogs.first()->adres->text(), QStringLiteral("http://127.0.0.1:8780/"));
    }
    QCOMPARE(file.reads, 0);
    QVERIFY(fixture.dialogs.messages.isEmpty());

    // Another access takes the former one's place.
    w.setWebAccess({QStringLiteral("https://[::1]:8443/"), kFingerprint, file.reader()});
    QTest::mouseClick(w.webbtn, Qt::LeftButton);
    const QList<WebKeyDialog*> dialogs = w.findChildren<WebKeyDialog*>();
    QCOMPARE(dialogs.size(), 1);
    QCOMPARE(dialogs.first()->adres->text(), QStringLiteral("https://[::1]:8443/"));
    QVERIFY(dialogs.first()->isVisible());
}

void TestWebKeyDialog::statusBarButtonsStandApart_data()
{
    QTest::addColumn<bool>("simulated");
    QTest::addColumn<bool>("web");
    // Matters where both are given: the buttons must stand apart whichever was added first.
    QTest::addColumn<bool>("webFirst");
    QTest::newRow("web interface alone") << false << true << false;
    QTest::newRow("simulation alone") << true << false << false;
    QTest::newRow("simulation, then the web interface") << true << true << false;
    QTest::newRow("web interface, then the simulation") << true << true << true;
}

void TestWebKeyDialog::statusBarButtonsStandApart()
{
    QFETCH(bool, simulated);
    QFETCH(bool, web);
    QFETCH(bool, webFirst);
    ProgramFixture fixture;
    Tanaf& w = fixture.windows->main();
    SimulatedTracker simulator;
    KeyFile file;
    // Called at one of two places below, chosen by webFirst, and does nothing in the rows without
    // a web interface.
    const auto giveWebAccess = [&] {
        if (web)
            w.setWebAccess({QStringLiteral("http://127.0.0.1:8780/"), {}, file.reader()});
    };
    if (webFirst)
        giveWebAccess();
    if (simulated)
        addSimulationControl(w, simulator);
    if (!webFirst)
        giveWebAccess();
    fixture.windows->showMain();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Left to right beyond the status bar's last panel, none over another,
    // each whole in the window but for the about button's designed place,
    // which runs a pixel past its right edge.
    QList<QPushButton*> buttons;
    if (simulated)
        buttons << w.simulasyonbtn;
    if (web)
        buttons << w.webbtn;
    buttons << w.hakkinda;
    // QRect::right() is x + width - 1, so one more gives the first column past the panel. The loop
    // asks for an x beyond that, a gap of at least a pixel: after a button at 652, 106 wide, left
    // is 758 and the next may start at 759.
    int left = w.Durum->panel(w.Durum->panelCount() - 1)->geometry().right() + 1;
    for (const QPushButton* button : std::as_const(buttons)) {
        QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
        QVERIFY2(button->x() > left, qPrintable(button->objectName()));
        QVERIFY2(button == w.hakkinda || w.rect().contains(button->geometry()),
                 qPrintable(button->objectName()));
        QCOMPARE(button->y(), w.Durum->y());
        left = button->geometry().right() + 1;
    }
    QCOMPARE(w.webbtn->isVisible(), web);
    if (web)
        QCOMPARE(w.webbtn->size(), w.hakkinda->size());
    if (!simulated)
        return;
    // The mark's caption whole, clear of its button's sides; at its designed
    // place and font where the web button leaves it the room.
    const QPushButton* mark = w.simulasyonbtn;
    QCOMPARE(mark->text(), QStringLiteral("SİMÜLASYON"));
    QVERIFY(mark->fontMetrics().horizontalAdvance(mark->text()) + 4 <= mark->width());
    QVERIFY(mark->font().bold());
    // The font may shrink to make room, but not below 8 pixels. A font sized in points would give
    // -1 here and fail.
    QVERIFY(mark->font().pixelSize() >= 8);
    if (!web) {
        QCOMPARE(mark->geometry(), QRect(652, 136, 106, 20));
        QCOMPARE(mark->font().pixelSize(), 11);
    }
}

// Makes a QApplication, which widgets need, and runs the private slots. The .moc include below is
// needed because the Q_OBJECT class lives in a source file.
QTEST_MAIN(TestWebKeyDialog)
#include "tst_webkeydialog.moc"
