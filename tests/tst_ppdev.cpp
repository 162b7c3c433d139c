#include "port/ppdevport.h"

#include <QTest>

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace {

QString requestName(unsigned long request)
{
    static const std::map<unsigned long, const char*> names{
        {PPEXCL, "PPEXCL"},       {PPCLAIM, "PPCLAIM"}, {PPRELEASE, "PPRELEASE"},
        {PPDATADIR, "PPDATADIR"}, {PPRDATA, "PPRDATA"}, {PPRSTATUS, "PPRSTATUS"},
        {PPWDATA, "PPWDATA"}};
    const auto found = names.find(request);
    return found == names.end() ? QString::number(request) : QString::fromLatin1(found->second);
}

// A kernel that records every call, answers reads from two registers and
// fails the calls it is told to.
class RecordingSystem : public PpdevSystem
{
public:
    int open(const char* path, int flags) override
    {
        calls << QStringLiteral("open %1 %2").arg(QString::fromLocal8Bit(path)).arg(flags);
        if (openError != 0)
            return fail(openError);
        return kFd;
    }

    int ioctl(int fd, unsigned long request, void* arg) override
    {
        QString call = QStringLiteral("ioctl %1 %2").arg(fd).arg(requestName(request));
        if (request == PPDATADIR)
            call += QStringLiteral(" %1").arg(*static_cast<int*>(arg));
        if (request == PPWDATA)
            call += QStringLiteral(" %1").arg(*static_cast<unsigned char*>(arg));
        calls << call;
        if (const auto failing = failures.find(request); failing != failures.end())
            return fail(failing->second);
        if (request == PPRDATA)
            *static_cast<unsigned char*>(arg) = data;
        if (request == PPRSTATUS)
            *static_cast<unsigned char*>(arg) = status;
        if (request == PPWDATA)
            data = *static_cast<unsigned char*>(arg);
        return 0;
    }

    int close(int fd) override
    {
        calls << QStringLiteral("close %1").arg(fd);
        return 0;
    }

    static constexpr int kFd = 7;
    QStringList calls;
    int openError = 0;
    std::map<unsigned long, int> failures; // request -> errno
    unsigned char data = 0;
    unsigned char status = 0;

private:
    static int fail(int error)
    {
        errno = error;
        return -1;
    }
};

const QString kOpen = QStringLiteral("open /dev/parport0 %1").arg(O_RDWR | O_CLOEXEC);
const QStringList kClaim{kOpen, "ioctl 7 PPEXCL", "ioctl 7 PPCLAIM", "ioctl 7 PPDATADIR 0"};

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

class TestPpdev : public QObject
{
    Q_OBJECT

private slots:
    void claimsReadsWritesAndReleases();
    void otherPortsTouchNothing();
    void openFailureNamesDeviceReasonAndFix_data();
    void openFailureNamesDeviceReasonAndFix();
    void missingDeviceOnTheRealSystem();
    void claimFailureClosesTheDevice_data();
    void claimFailureClosesTheDevice();
    void failuresWhileRunningAreRememberedNotThrown();
    void realPortWhenOneIsGiven();
};

void TestPpdev::claimsReadsWritesAndReleases()
{
    RecordingSystem system;
    system.data = 0x5C;
    system.status = 0x38;
    {
        PpdevPort port(QStringLiteral("/dev/parport0"), system);
        QCOMPARE(system.calls, kClaim);
        QCOMPARE(int(port.readByte(kDataPort)), 0x5C);
        QCOMPARE(int(port.readByte(kStatusPort)), 0x38);
        port.writeByte(kDataPort, 0x81);
        QCOMPARE(int(port.readByte(kDataPort)), 0x81);
        QVERIFY(port.lastError().isEmpty());
    }
    const QStringList used{"ioctl 7 PPRDATA", "ioctl 7 PPRSTATUS", "ioctl 7 PPWDATA 129",
                           "ioctl 7 PPRDATA", "ioctl 7 PPRELEASE", "close 7"};
    QCOMPARE(system.calls, kClaim + used);
}

void TestPpdev::otherPortsTouchNothing()
{
    RecordingSystem system;
    PpdevPort port(QStringLiteral("/dev/parport0"), system);
    system.calls.clear();
    QCOMPARE(int(port.readByte(890)), 0);
    port.writeByte(kStatusPort, 0xFF); // the status register is never written
    port.writeByte(890, 0xFF);
    QVERIFY(system.calls.isEmpty());
}

void TestPpdev::openFailureNamesDeviceReasonAndFix_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("fix");

    QTest::newRow("no permission") << EACCES << "sudo adduser $USER lp";
    QTest::newRow("no device file") << ENOENT << "sudo modprobe ppdev";
    QTest::newRow("no port behind it") << ENXIO << "sudo modprobe ppdev";
    QTest::newRow("busy") << EBUSY << "başka bir program";
    QTest::newRow("unusual reason: every fix") << EIO << "sudo adduser $USER lp";
    QTest::newRow("unusual reason: module too") << EIO << "sudo modprobe ppdev";
}

void TestPpdev::openFailureNamesDeviceReasonAndFix()
{
    QFETCH(int, error);
    QFETCH(QString, fix);

    RecordingSystem system;
    system.openError = error;
    try {
        PpdevPort port(QStringLiteral("/dev/parport0"), system);
        QFAIL("a port that did not open was taken as open");
    } catch (const PortOpenError& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("Paralel port açılamadı: /dev/parport0: ") +
                                     reason(error) + u'.'),
                 qPrintable(e.text()));
        QVERIFY2(e.text().contains(fix), qPrintable(e.text()));
    }
    QCOMPARE(system.calls, QStringList{kOpen}); // nothing to close
}

void TestPpdev::missingDeviceOnTheRealSystem()
{
    const QString device = QStringLiteral("/dev/parport-does-not-exist");
    try {
        PpdevPort port(device);
        QFAIL("a device that does not exist was opened");
    } catch (const PortOpenError& e) {
        QCOMPARE(e.text(), QStringLiteral("Paralel port açılamadı: ") + device +
                               QStringLiteral(": ") + reason(ENOENT) +
                               QStringLiteral(".\nppdev modülünü yükleyin (sudo modprobe ppdev) "
                                              "ve aygıt adını denetleyin (ls /dev/parport*)."));
    }
}

void TestPpdev::claimFailureClosesTheDevice_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("after"); // the calls after the failing one
    QTest::addColumn<QString>("fix");

    // An exclusive claim is refused with ENXIO while another driver (lp) is registered.
    QTest::newRow("claim refused")
        << "PPCLAIM" << ENXIO << QStringList{"close 7"} << "sudo modprobe -r lp";
    QTest::newRow("claim busy") << "PPCLAIM" << EBUSY << QStringList{"close 7"}
                                << "başka bir program";
    QTest::newRow("exclusive refused")
        << "PPEXCL" << EINVAL << QStringList{"close 7"} << "sudo adduser $USER lp";
    QTest::newRow("direction refused: release what was claimed")
        << "PPDATADIR" << EIO << QStringList{"ioctl 7 PPRELEASE", "close 7"} << "ppdev";
}

void TestPpdev::claimFailureClosesTheDevice()
{
    QFETCH(QString, failing);
    QFETCH(int, error);
    QFETCH(QStringList, after);
    QFETCH(QString, fix);

    const std::map<QString, unsigned long> requests{
        {"PPEXCL", PPEXCL}, {"PPCLAIM", PPCLAIM}, {"PPDATADIR", PPDATADIR}};
    RecordingSystem system;
    system.failures[requests.at(failing)] = error;
    try {
        PpdevPort port(QStringLiteral("/dev/parport0"), system);
        QFAIL("a port that was not claimed was taken as claimed");
    } catch (const PortOpenError& e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("Paralel port kullanıma alınamadı: "
                                                    "/dev/parport0: ") +
                                     reason(error) + u'.'),
                 qPrintable(e.text()));
        QVERIFY2(e.text().contains(fix), qPrintable(e.text()));
    }
    const qsizetype failedAt = system.calls.indexOf(QStringLiteral("ioctl 7 ") + failing +
                                                    (failing == "PPDATADIR" ? " 0" : ""));
    QVERIFY(failedAt > 0);
    QCOMPARE(system.calls.mid(failedAt + 1), after);
}

void TestPpdev::failuresWhileRunningAreRememberedNotThrown()
{
    RecordingSystem system;
    system.status = 0x10;
    PpdevPort port(QStringLiteral("/dev/parport0"), system);
    QCOMPARE(int(port.readByte(kStatusPort)), 0x10);
    port.writeByte(kDataPort, 0x82);

    system.failures[PPRSTATUS] = EIO;
    system.failures[PPWDATA] = ENODEV;
    system.status = 0x38;
    QCOMPARE(int(port.readByte(kStatusPort)), 0x10); // the last status read
    QCOMPARE(port.lastError(),
             QStringLiteral("Paralel port /dev/parport0: durum portu okunamadı: ") + reason(EIO));
    port.writeByte(kDataPort, 0x80);
    QCOMPARE(port.lastError(),
             QStringLiteral("Paralel port /dev/parport0: veri portu yazılamadı: ") +
                 reason(ENODEV));
    QCOMPARE(port.failureCount(), 2);
    QCOMPARE(int(system.data), 0x82); // the failed write did not happen

    // Every call tries again; a read that works gives the port's real state.
    system.failures.clear();
    QCOMPARE(int(port.readByte(kStatusPort)), 0x38);
    QCOMPARE(int(port.readByte(kDataPort)), 0x82);
    QCOMPARE(port.failureCount(), 2);
}

void TestPpdev::realPortWhenOneIsGiven()
{
    // Opt-in: ZENITRA_TEST_PARPORT=/dev/parport0 on a machine with a tracker.
    const QString device = qEnvironmentVariable("ZENITRA_TEST_PARPORT");
    if (device.isEmpty())
        QSKIP("set ZENITRA_TEST_PARPORT to a parallel port device to test it");
    PpdevPort port(device);
    const std::uint8_t data = port.readByte(kDataPort);
    port.writeByte(kDataPort, data); // writes back what is there: nothing moves
    QCOMPARE(port.readByte(kDataPort), data);
    port.readByte(kStatusPort);
    QVERIFY2(port.lastError().isEmpty(), qPrintable(port.lastError()));
}

QTEST_MAIN(TestPpdev)
#include "tst_ppdev.moc"
