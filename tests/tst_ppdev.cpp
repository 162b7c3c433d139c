#include "port/ppdevport.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/major.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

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

// One of the requests that claim the port, by name.
unsigned long claimRequest(const QString& name)
{
    static const std::map<QString, unsigned long> requests{
        {"PPEXCL", PPEXCL}, {"PPCLAIM", PPCLAIM}, {"PPDATADIR", PPDATADIR}};
    return requests.at(name);
}

// What a device path names, as stat() would tell it.
struct Node
{
    mode_t mode = S_IFCHR | 0660;
    dev_t device = makedev(PP_MAJOR, 0);
    int statError = 0; // stat() fails with this when set
};

Node nodeNamed(const QString& name)
{
    static const std::map<QString, Node> nodes{
        {"parport", {}},
        {"missing", {0, 0, ENOENT}},
        {"unreachable", {0, 0, EACCES}}, // a folder on the way may not be searched
        {"folder", {S_IFDIR | 0755, 0, 0}},
        {"plain file", {S_IFREG | 0600, 0, 0}},
        {"socket", {S_IFSOCK | 0777, 0, 0}},
        {"/dev/null", {S_IFCHR | 0666, makedev(1, 3), 0}},
        {"printer /dev/lp0", {S_IFCHR | 0660, makedev(LP_MAJOR, 0), 0}},
    };
    return nodes.at(name);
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

    // Not recorded: it asks about the path and touches no port.
    int stat(const char*, struct stat* info) override
    {
        if (node.statError != 0)
            return fail(node.statError);
        *info = {};
        info->st_mode = node.mode;
        info->st_rdev = node.device;
        return 0;
    }

    static constexpr int kFd = 7;
    QStringList calls;
    Node node;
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

// A piece of each fix that no other fix has.
const std::map<QString, QString> kFixes{
    {"module", "sudo modprobe ppdev"},
    {"group", "sudo adduser $USER lp"},
    {"not a port", "paralel port (ppdev) aygıtı değil"},
    {"busy", "sudo modprobe -r lp"},
    {"path", "ls -ld"},
    {"unusual", "Beklenmeyen bir hata"},
};

// The failure's text: the device and the system's reason on the first line,
// then the expected fix and none of the others.
void verifyFailureText(const QString& text, const QString& start, const QString& fix)
{
    const QStringList lines = text.split(u'\n');
    QVERIFY2(lines.size() == 2, qPrintable(text));
    QVERIFY2(lines.first() == start, qPrintable(text));
    for (const auto& [name, part] : kFixes) {
        const bool given = lines.last().contains(part);
        QVERIFY2(
            given == (name == fix),
            qPrintable(
                QStringLiteral("the %1 fix %2: %3").arg(name, given ? "given" : "missing", text)));
    }
}

} // namespace

class TestPpdev : public QObject
{
    Q_OBJECT

private slots:
    void claimsReadsWritesAndReleases();
    void otherPortsTouchNothing();
    void failureNamesDeviceReasonAndItsOneFix_data();
    void failureNamesDeviceReasonAndItsOneFix();
    void realSystemNamesTheCause_data();
    void realSystemNamesTheCause();
    void somethingElseIsNeverOpened_data();
    void somethingElseIsNeverOpened();
    void claimFailureClosesTheDevice_data();
    void claimFailureClosesTheDevice();
    void failuresWhileRunningAreRememberedNotThrown();
    void switchOffNowIsOneDataWrite();
    void realPortWhenOneIsGiven();

private:
    QTemporaryDir scratch_; // a plain file and a link loop for the real system to refuse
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

void TestPpdev::failureNamesDeviceReasonAndItsOneFix_data()
{
    QTest::addColumn<QString>("failing"); // "open" or the refused request
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("node"); // what the path names
    QTest::addColumn<QString>("fix");

    // Each reason, opening and claiming: the same fix but for ENXIO, which
    // from open means no driver behind the device and from an exclusive claim
    // another driver (lp) registered on the port.
    struct Reason
    {
        const char* name;
        int error;
        const char* openFix;
        const char* claimFix;
    };
    const Reason reasons[] = {
        {"ENOENT", ENOENT, "module", "module"},
        {"ENODEV", ENODEV, "module", "module"},
        {"ENXIO", ENXIO, "module", "busy"},
        {"EACCES", EACCES, "group", "group"},
        {"EPERM", EPERM, "group", "group"},
        {"EISDIR", EISDIR, "not a port", "not a port"},
        {"ENOTTY", ENOTTY, "not a port", "not a port"},
        {"EBUSY", EBUSY, "busy", "busy"},
        {"ELOOP", ELOOP, "path", "path"},
        {"ENAMETOOLONG", ENAMETOOLONG, "path", "path"},
        {"ENOTDIR", ENOTDIR, "path", "path"},
        {"EIO", EIO, "unusual", "unusual"},
        {"EINVAL", EINVAL, "unusual", "unusual"},
    };
    for (const Reason& r : reasons) {
        QTest::addRow("%s opening", r.name) << "open" << r.error << "parport" << r.openFix;
        QTest::addRow("%s claiming", r.name) << "PPCLAIM" << r.error << "parport" << r.claimFix;
    }
    QTest::newRow("exclusive use refused: another driver") << "PPEXCL" << ENXIO << "parport"
                                                           << "busy";
    QTest::newRow("direction refused") << "PPDATADIR" << EIO << "parport"
                                       << "unusual";

    // Whatever a device that is a ppdev device by its number says, its own
    // error decides; the printer's device is never opened (see below).
    // A path that cannot be looked at leaves it to the error.
    QTest::newRow("no device file") << "open" << ENOENT << "missing"
                                    << "module";
    QTest::newRow("folder on the way not searchable") << "open" << EACCES << "unreachable"
                                                      << "group";
}

void TestPpdev::failureNamesDeviceReasonAndItsOneFix()
{
    QFETCH(QString, failing);
    QFETCH(int, error);
    QFETCH(QString, node);
    QFETCH(QString, fix);

    RecordingSystem system;
    system.node = nodeNamed(node);
    const bool opening = failing == "open";
    if (opening)
        system.openError = error;
    else
        system.failures[claimRequest(failing)] = error;
    try {
        PpdevPort port(QStringLiteral("/dev/parport0"), system);
        QFAIL("a port that failed was taken as ready");
    } catch (const PortOpenError& e) {
        const QString what = opening ? QStringLiteral("Paralel port açılamadı")
                                     : QStringLiteral("Paralel port kullanıma alınamadı");
        verifyFailureText(e.text(),
                          what + QStringLiteral(": /dev/parport0: ") + reason(error) + u'.', fix);
    }
    if (opening)
        QCOMPARE(system.calls, QStringList{kOpen}); // nothing to close
}

void TestPpdev::somethingElseIsNeverOpened_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<int>("error"); // the reason the text gives

    QTest::newRow("folder") << "folder" << EISDIR;
    QTest::newRow("plain file") << "plain file" << ENOTTY;
    QTest::newRow("socket") << "socket" << ENOTTY;
    QTest::newRow("/dev/null") << "/dev/null" << ENOTTY;
    QTest::newRow("the printer's device") << "printer /dev/lp0" << ENOTTY;
}

void TestPpdev::somethingElseIsNeverOpened()
{
    QFETCH(QString, node);
    QFETCH(int, error);

    // Opening a serial line would raise its modem lines, and another driver
    // would be sent the port's requests: what the path names comes first, and
    // no group or module makes a port of it.
    RecordingSystem system;
    system.node = nodeNamed(node);
    try {
        PpdevPort port(QStringLiteral("/dev/parport0"), system);
        QFAIL("something that is no parallel port was taken for one");
    } catch (const PortOpenError& e) {
        verifyFailureText(e.text(),
                          QStringLiteral("Paralel port açılamadı: /dev/parport0: ") +
                              reason(error) + u'.',
                          "not a port");
    }
    QCOMPARE(system.calls, QStringList());
}

void TestPpdev::realSystemNamesTheCause_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<bool>("opens"); // whether open() succeeds and the claim fails
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("fix");

    QVERIFY(scratch_.isValid());
    const QString plain = scratch_.filePath(QStringLiteral("parport0"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));

    QTest::newRow("no such device")
        << QStringLiteral("/dev/parport-does-not-exist") << false << ENOENT << "module";
    QTest::newRow("a folder") << QStringLiteral(".") << false << EISDIR << "not a port";
    QTest::newRow("/dev/null") << QStringLiteral("/dev/null") << false << ENOTTY << "not a port";
    QTest::newRow("a plain file") << plain << false << ENOTTY << "not a port";

    // Paths the system cannot follow to any file: the kernel's log tells
    // nothing of these, the path is what to look at.
    const QString loop = scratch_.filePath(QStringLiteral("loop"));
    QFile::link(loop + QStringLiteral("-back"), loop); // fails harmlessly on a second run
    QFile::link(loop, loop + QStringLiteral("-back"));
    QTest::newRow("a link loop") << loop << false << ELOOP << "path";
    QTest::newRow("a path too long")
        << QStringLiteral("/dev/") + QString(5000, u'p') << false << ENAMETOOLONG << "path";
    QTest::newRow("a file taken for a folder")
        << plain + QStringLiteral("/parport0") << false << ENOTDIR << "path";
}

void TestPpdev::realSystemNamesTheCause()
{
    QFETCH(QString, device);
    QFETCH(bool, opens);
    QFETCH(int, error);
    QFETCH(QString, fix);

    try {
        PpdevPort port(device);
        QFAIL("something that is no parallel port was taken for one");
    } catch (const PortOpenError& e) {
        const QString what = opens ? QStringLiteral("Paralel port kullanıma alınamadı")
                                   : QStringLiteral("Paralel port açılamadı");
        verifyFailureText(e.text(),
                          what + QStringLiteral(": ") + device + QStringLiteral(": ") +
                              reason(error) + u'.',
                          fix);
    }
}

void TestPpdev::claimFailureClosesTheDevice_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("error");
    QTest::addColumn<QStringList>("after"); // the calls after the failing one

    // An exclusive claim is refused with ENXIO while another driver (lp) is registered.
    QTest::newRow("claim refused") << "PPCLAIM" << ENXIO << QStringList{"close 7"};
    QTest::newRow("claim busy") << "PPCLAIM" << EBUSY << QStringList{"close 7"};
    QTest::newRow("exclusive refused") << "PPEXCL" << EINVAL << QStringList{"close 7"};
    QTest::newRow("direction refused: release what was claimed")
        << "PPDATADIR" << EIO << QStringList{"ioctl 7 PPRELEASE", "close 7"};
}

void TestPpdev::claimFailureClosesTheDevice()
{
    QFETCH(QString, failing);
    QFETCH(int, error);
    QFETCH(QStringList, after);

    RecordingSystem system;
    system.failures[claimRequest(failing)] = error;
    QVERIFY_THROWS_EXCEPTION(PortOpenError, PpdevPort(QStringLiteral("/dev/parport0"), system));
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

// The path for a signal handler and for a guard whose lock is stuck: one
// PPWDATA of the data register as last known, both drive lines off, and no
// read before it.
void TestPpdev::switchOffNowIsOneDataWrite()
{
    RecordingSystem system;
    system.data = 0x00;
    PpdevPort port(QStringLiteral("/dev/parport0"), system);
    port.writeByte(kDataPort, 0xB5); // d0, d2, d4, d5 and d7 on
    system.calls.clear();
    port.switchDriveLinesOffNow();
    QCOMPARE(system.calls, QStringList{QStringLiteral("ioctl 7 PPWDATA 180")});
    QCOMPARE(int(system.data), 0xB4);
    // It leaves no error behind, even when the write fails.
    system.failures[PPWDATA] = ENODEV;
    port.switchDriveLinesOffNow();
    QCOMPARE(port.failureCount(), 0);
    QVERIFY(port.lastError().isEmpty());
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
