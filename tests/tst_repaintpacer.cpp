// A widget whose text changes on every tick repaints at most 25 times a
// second, and always ends showing its last text.

#include "toolkit/repaintpacer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Counts a label's paints and the text each one painted.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QLabel& label) : label_(label) { label.installEventFilter(this); }

    int paints = 0;
    QString lastPainted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &label_ && event->type() == QEvent::Paint) {
            ++paints;
            lastPainted = label_.text();
        }
        return false;
    }

private:
    QLabel& label_;
};

struct Changes
{
    int paints;
    QString lastPainted;
    QString lastSet;
    qint64 elapsedMs;
};

// A new text every millisecond for `length`, as a drive tick sets the angle,
// the event loop running in between; then a quiet moment.
Changes changeEveryMillisecond(QLabel& label, RepaintPacer* pacer, std::chrono::milliseconds length)
{
    PaintWatch watch(label);
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    while (clock.elapsed() < length.count()) {
        if (pacer != nullptr)
            pacer->aboutToChange();
        label.setText(QString::number(++n));
        QTest::qWait(1);
    }
    const qint64 elapsed = clock.elapsed();
    QTest::qWait(100);
    return {watch.paints, watch.lastPainted, label.text(), elapsed};
}

} // namespace

class TestRepaintPacer : public QObject
{
    Q_OBJECT

private slots:
    void repaintsAtMostOnceAnInterval_data();
    void repaintsAtMostOnceAnInterval();
    void aChangeAfterAQuietSpellPaintsAtOnce();
};

void TestRepaintPacer::repaintsAtMostOnceAnInterval_data()
{
    QTest::addColumn<bool>("paced");
    QTest::newRow("paced") << true;
    // Without the pacer the same changes repaint far more often: the count
    // below is the pacer's doing.
    QTest::newRow("not paced") << false;
}

void TestRepaintPacer::repaintsAtMostOnceAnInterval()
{
    QFETCH(bool, paced);

    QLabel label;
    label.resize(80, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    RepaintPacer* pacer = paced ? new RepaintPacer(&label) : nullptr;

    const Changes changes = changeEveryMillisecond(label, pacer, 400ms);
    const qint64 allowed = changes.elapsedMs / RepaintPacer::kInterval.count() + 2;
    if (paced)
        QVERIFY2(
            changes.paints <= allowed,
            qPrintable(
                QStringLiteral("%1 paints in %2 ms").arg(changes.paints).arg(changes.elapsedMs)));
    else
        QVERIFY2(changes.paints > allowed, qPrintable(QString::number(changes.paints)));
    // Whatever was held back, the last text is the one on the screen.
    QCOMPARE(changes.lastPainted, changes.lastSet);
    QVERIFY(label.updatesEnabled());
}

void TestRepaintPacer::aChangeAfterAQuietSpellPaintsAtOnce()
{
    QLabel label;
    label.resize(80, 20);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    auto* pacer = new RepaintPacer(&label);
    PaintWatch watch(label);

    // The first change, and one after more than an interval of quiet, are
    // painted at the next paint, not held back.
    for (const char* text : {"24.000", "24.088"}) {
        QTest::qWait(2 * RepaintPacer::kInterval.count());
        pacer->aboutToChange();
        label.setText(QString::fromLatin1(text));
        QVERIFY(label.updatesEnabled());
        QCoreApplication::processEvents();
        QCOMPARE(watch.lastPainted, QString::fromLatin1(text));
    }
}

QTEST_MAIN(TestRepaintPacer)
#include "tst_repaintpacer.moc"
