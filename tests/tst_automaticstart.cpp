// --automatic on the real program, as after a power cut: the panel left out
// at 100°, where the count (which begins at the home angle) does not know
// it. The program drives it home first and then follows the sun; its button
// stops the lines in either part; and with no place to follow it does not
// start at all. This test starts itself as a child that runs the whole
// program on the simulated tracker, and judges its state log from outside.

#include "app/Unit1.h"
#include "port/mechanics.h"
#include "port/simulatedtracker.h"
#include "solar/sunfeed.h"
#include "support/programchild.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <signal.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

constexpr double kHome = mechanics::kHomeAngle;
constexpr double kLeftAt = 100.0;
// The longest day in Ankara at 09:30: the target stands near 50°, between
// home and where the panel was left.
const QString kMorning = QStringLiteral("2007-06-21T09:30:00");
const QString kLatitude = QStringLiteral("39.93");
const QString kLongitude = QStringLiteral("32.86");
constexpr int kZoneMinutes = 120; // the window's zone and daylight saving at start
constexpr int kDaylightSavingMinutes = 60;
constexpr double kTolerance = 2.0; // the settings window's hassasiyet at start
// A move's end may lie this far past the target: the count runs up to a
// half step ahead of the panel, and a late tick on a loaded machine lets it
// run on a little.
constexpr double kAllowance = 1.0;
// A safety bound, not a speed: the click's stop reaches the lines within it
// on a loaded machine and under sanitizers.
constexpr auto kOffWithin = 1s;

// Generous: a child under a sanitizer on a loaded machine.
constexpr auto kGenerous = 90s;

enum class Click
{
    None,          // the run left alone: home, then a move toward the target
    DuringReset,   // the button clicked on the way home
    DuringTracking // the button clicked during the first move toward the target
};

// ---- The child: the program, and the click. ----

// Watches the simulated panel on the windows' thread. With a click to make,
// clicks automatic run's button once the drive it is for is under way;
// without one, tells the parent when the first move after home has ended.
void watch(Tanaf& w, SimulatedTracker& simulator, Click click)
{
    struct Seen
    {
        bool home = false;
        bool moved = false;
        bool done = false;
    };
    auto seen = std::make_shared<Seen>();
    auto* timer = new QTimer(&w);
    QObject::connect(timer, &QTimer::timeout, &w, [=, &w, &simulator] {
        Seen& s = *seen;
        if (s.done)
            return;
        s.home = s.home || simulator.backwardEnd();
        s.moved = s.moved || (s.home && simulator.forwardDrive());
        bool now = false;
        switch (click) {
        case Click::None:
            now = s.moved && !simulator.forwardDrive();
            break;
        case Click::DuringReset:
            now = simulator.backwardDrive() && simulator.trueAngle() < kLeftAt - 10;
            break;
        case Click::DuringTracking:
            now = s.home && simulator.forwardDrive() && simulator.trueAngle() > kHome + 5;
            break;
        }
        if (!now)
            return;
        s.done = true;
        if (click == Click::None) {
            tellParent("tracked");
            return;
        }
        tellParent("clicked=" + QByteArray::number(qint64(steadyNow().count())));
        w.otomatikcalistirClick(w.otomatikcalistir);
    });
    timer->start(5);
}

// argv: the test program, --child, the click, then the program's own arguments.
int childMain(int argc, char* argv[])
{
    const QByteArray name = argv[2];
    const Click click = name == "reset"      ? Click::DuringReset
                        : name == "tracking" ? Click::DuringTracking
                                             : Click::None;
    return runChildProgram(argc, argv, 2, [click](Tanaf& w, SimulatedTracker& simulator) {
        watch(w, simulator, click);
    });
}

// ---- The parent. ----

const char* nameOf(Click click)
{
    switch (click) {
    case Click::None:
        return "none";
    case Click::DuringReset:
        return "reset";
    case Click::DuringTracking:
        return "tracking";
    }
    return "";
}

// Automatic run's target for Ankara at a moment of the program's clock.
double targetAt(const QDateTime& when)
{
    return automaticTargetAt(sunPlaceAt(kLatitude.toDouble(), kLongitude.toDouble(), kZoneMinutes,
                                        kDaylightSavingMinutes),
                             when);
}

QString describe(const StateLogLine& line)
{
    return QStringLiteral("%1° (lines %2%3)")
        .arg(line.angle, 0, 'f', 4)
        .arg(line.driving ? (line.forward ? QStringLiteral("forward") : QStringLiteral("backward"))
                          : QStringLiteral("off"))
        .arg(line.backwardEnd ? QStringLiteral(", at home") : QString());
}

// The program in a folder of its own, with configuration and data folders of
// its own, on the simulated tracker with its state log.
class AutomaticChild
{
public:
    AutomaticChild(Click click, const QStringList& programArguments, const QByteArray& places = {})
        : log_(dir_.filePath(QStringLiteral("state.log")))
    {
        QFile file(dir_.filePath(QStringLiteral("yerler.dat")));
        if (file.open(QIODevice::WriteOnly))
            file.write(places);
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
            const QString folder = dir_.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QString::fromLatin1(name), folder);
        }
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(dir_.path());
        program_.start(QCoreApplication::applicationFilePath(),
                       QStringList{QString::fromLatin1(kChildArgument),
                                   QString::fromLatin1(nameOf(click)), QStringLiteral("-platform"),
                                   QStringLiteral("offscreen"), QStringLiteral("--sim-log"), log_} +
                           programArguments);
    }

    ~AutomaticChild() { killChild(program_); }

    QProcess& process() { return program_; }

    // Reads what the child says on stdout until `done` or the limit.
    template <typename Done> bool listenUntil(Done done, std::chrono::milliseconds limit)
    {
        const auto take = [this](const QByteArray& line) {
            if (line.startsWith("t0="))
                t0 = nanoseconds(line.mid(3).toLongLong());
            else if (line.startsWith("clicked="))
                clicked = nanoseconds(line.mid(8).toLongLong());
            else if (line == "tracked")
                tracked = true;
        };
        return listenToChild(program_, done, take, limit);
    }

    // Ends the child as a termination signal does and says whether it ended so.
    bool terminate()
    {
        signalChild(program_, SIGTERM);
        return program_.waitForFinished(int(std::chrono::milliseconds(kGenerous).count())) &&
               program_.exitStatus() == QProcess::NormalExit &&
               program_.exitCode() == 128 + SIGTERM;
    }

    std::vector<StateLogLine> log() const { return readStateLog(log_, t0.value_or(0ns)); }

    std::optional<nanoseconds> t0;
    std::optional<nanoseconds> clicked;
    bool tracked = false;

private:
    QTemporaryDir dir_;
    QString log_;
    QProcess program_;
};

const QStringList& automaticMorning()
{
    static const QStringList arguments{QStringLiteral("--automatic"),
                                       QStringLiteral("--lat"),
                                       kLatitude,
                                       QStringLiteral("--lon"),
                                       kLongitude,
                                       QStringLiteral("--sim-start-angle"),
                                       QString::number(kLeftAt),
                                       QStringLiteral("--sim-speed"),
                                       QStringLiteral("6"),
                                       QStringLiteral("--sim-clock"),
                                       kMorning};
    return arguments;
}

} // namespace

Q_DECLARE_METATYPE(Click)

class TestAutomaticStart : public QObject
{
    Q_OBJECT

private slots:
    void resetsHomeThenFollowsTheSun();
    void itsButtonSwitchesTheLinesOff_data();
    void itsButtonSwitchesTheLinesOff();
    void refusedWithoutItsPlace_data();
    void refusedWithoutItsPlace();
};

void TestAutomaticStart::resetsHomeThenFollowsTheSun()
{
    AutomaticChild child(Click::None, automaticMorning());
    QVERIFY(child.process().waitForStarted());
    QVERIFY2(child.listenUntil([&] { return child.tracked; }, kGenerous),
             "the panel never made a move after coming home");
    QVERIFY(child.terminate());

    const std::vector<StateLogLine> log = child.log();
    QVERIFY(!log.empty());
    QCOMPARE(log.front().angle, kLeftAt);
    // Backward first, from where the panel was left, nothing forward on the way.
    std::size_t i = 0;
    while (i < log.size() && !log[i].driving)
        ++i;
    QVERIFY2(i < log.size(), "no drive line ever went on");
    QVERIFY2(!log[i].forward, qPrintable(QStringLiteral("first drive: ") + describe(log[i])));
    while (i < log.size() && !log[i].backwardEnd) {
        QVERIFY2(!log[i].forward,
                 qPrintable(QStringLiteral("on the way home: ") + describe(log[i])));
        ++i;
    }
    QVERIFY2(i < log.size(), "the home switch never closed");
    // Home: the reset's end switch takes the line off before anything else.
    while (i < log.size() && log[i].driving) {
        QVERIFY2(!log[i].forward, qPrintable(QStringLiteral("at home: ") + describe(log[i])));
        ++i;
    }
    QVERIFY(i < log.size());
    QVERIFY2(std::abs(log[i].angle - kHome) <= 1.0, qPrintable(describe(log[i])));

    // Then a move toward the target, which ends within its reach.
    while (i < log.size() && !log[i].forward)
        ++i;
    QVERIFY2(i < log.size(), "no forward move after home");
    while (i < log.size() && log[i].forward)
        ++i;
    QVERIFY2(i < log.size(), "the forward move never ended");
    const StateLogLine& end = log[i];
    QVERIFY(end.clock.isValid());
    const double target = targetAt(end.clock);
    QVERIFY2(end.angle >= target - kTolerance && end.angle <= target + kAllowance,
             qPrintable(QStringLiteral("the move ended at %1, target %2°")
                            .arg(describe(end))
                            .arg(target, 0, 'f', 4)));
    QVERIFY2(!log.back().driving, qPrintable(describe(log.back())));
}

void TestAutomaticStart::itsButtonSwitchesTheLinesOff_data()
{
    QTest::addColumn<Click>("click");
    QTest::newRow("during the reset") << Click::DuringReset;
    QTest::newRow("during the first move") << Click::DuringTracking;
}

void TestAutomaticStart::itsButtonSwitchesTheLinesOff()
{
    QFETCH(Click, click);
    AutomaticChild child(click, automaticMorning());
    QVERIFY(child.process().waitForStarted());
    QVERIFY2(child.listenUntil([&] { return child.clicked.has_value(); }, kGenerous),
             "the drive to click in never came");
    // Long enough for anything that would start again by itself.
    child.listenUntil([] { return false; }, 2s);
    QVERIFY(child.terminate());

    const std::vector<StateLogLine> log = child.log();
    const nanoseconds clicked = *child.clicked;
    // The log's times are whole milliseconds, and the stop may follow the
    // click within one: the line before the click is the last a millisecond
    // before it.
    const nanoseconds beforeClick = clicked - 1ms;
    const StateLogLine* atClick = nullptr;
    const StateLogLine* off = nullptr;
    for (const StateLogLine& line : log) {
        if (line.at <= beforeClick)
            atClick = &line;
        else if (off == nullptr && !line.driving)
            off = &line;
        else if (off != nullptr)
            QVERIFY2(!line.driving, qPrintable(QStringLiteral("on again: ") + describe(line)));
    }
    QVERIFY2(atClick != nullptr && atClick->driving,
             qPrintable(QStringLiteral("no drive line was on at the click: ") +
                        (atClick != nullptr ? describe(*atClick) : QStringLiteral("no line"))));
    QVERIFY2(off != nullptr, "the lines never went off after the click");
    QVERIFY2(
        off->at - clicked <= kOffWithin,
        qPrintable(QStringLiteral("off %1 ms after the click")
                       .arg(std::chrono::duration<double, std::milli>(off->at - clicked).count())));
    // Stopped where it was, not at an end.
    QVERIFY2(!off->backwardEnd && off->angle > kHome + 1 && off->angle < kLeftAt,
             qPrintable(describe(*off)));
}

void TestAutomaticStart::refusedWithoutItsPlace_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("places");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("no place in the list or the fields")
        << QStringList{QStringLiteral("--automatic"), QStringLiteral("--zone"),
                       QStringLiteral("+3")}
        << QByteArray()
        << QStringLiteral("zenitra: --automatic needs a place, and the fields name none ('' is not "
                          "a valid floating point value): give --place NAME, or --lat and --lon");
    QTest::newRow("a place the list does not hold")
        << QStringList{QStringLiteral("--automatic"), QStringLiteral("--place"),
                       QStringLiteral("SİVAS")}
        << QByteArray("ANKARA 39.93 32.86\r\nIZMIR 38.42 27.14\r\n")
        << QStringLiteral("zenitra: --place: 'SİVAS' is not in the places list (yerler.dat)");
}

void TestAutomaticStart::refusedWithoutItsPlace()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, places);
    QFETCH(QString, refusal);

    AutomaticChild child(
        Click::None,
        arguments + QStringList{QStringLiteral("--sim-start-angle"), QString::number(kLeftAt)},
        places);
    QProcess& program = child.process();
    QVERIFY(program.waitForFinished(int(std::chrono::milliseconds(kGenerous).count())));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 2);
    // Its window never showed: the hook that tells t0 never ran.
    QVERIFY(!program.readAllStandardOutput().contains("t0="));
    QStringList said;
    for (const QByteArray& line : program.readAllStandardError().split('\n')) {
        if (line.startsWith("zenitra:"))
            said.append(QString::fromUtf8(line));
    }
    QCOMPARE(said, QStringList{refusal});
    // No line ever went on.
    const std::vector<StateLogLine> log = child.log();
    QVERIFY(!log.empty());
    for (const StateLogLine& line : log)
        QVERIFY2(!line.driving, qPrintable(describe(line)));
}

int main(int argc, char* argv[])
{
    return childOrTests<TestAutomaticStart>(argc, argv, childMain);
}

#include "tst_automaticstart.moc"
