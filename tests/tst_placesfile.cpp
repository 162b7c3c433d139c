/*
 * Checks reading and writing of a places file: a text of lines, in a single-byte code page, kept
 * on disk. Most tests put bytes or an odd kind of file at a path in a fresh temporary folder, run
 * a save or a read, and compare the error text, the bytes left behind and the folder's entries.
 * Conditions that would disturb the test process itself, such as another user id or a tiny file
 * system, are set up in a forked child that reports back through a pipe. A step the system may
 * refuse, such as making a device, ends in a skip with its reason. The expected messages are
 * Turkish and are compared word for word in many places, so a change to the wording shows here.
 */
#include "settings/placesfile.h"
#include "support/fifopartner.h"
#include "toolkit/errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using Links = QList<std::pair<QString, QString>>;
// The alias is needed here: the comma inside std::pair would otherwise split the macro's argument
// in two. The registration lets the type serve as a test data column.
Q_DECLARE_METATYPE(Links)

// What stands where the places file should be.
enum class Special
{
    Fifo,
    LinkToFifo,
    Socket,
    Device,        // a character device made in the test folder
    LinkToDevNull, // the system's own /dev/null
    Folder,
};
// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace that follows.
Q_DECLARE_METATYPE(Special)

namespace {

// A file that cannot be opened gives a marker text, not empty bytes, so a comparison can tell a
// vanished file from an empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<cannot read>");
    return file.readAll();
}

// Truncates what was there, so the file holds exactly `bytes`. The QFile closes as the function
// returns, which puts the bytes in the file before the caller's next step looks at it.
bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The folder's entries, hidden ones too: a failed save leaves no stray file.
QStringList entries(const QString& folder)
{
    // QDir::System is what brings in FIFOs, sockets, devices and links that lead nowhere; without
    // it the tests on special files and on circles of links would compare lists that lack the very
    // entry they are about. Sorting by name gives a fixed order to compare with.
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// What a save says: empty when it saved, else the error's text.
QString saveMessage(const QString& path, const QStringList& lines,
                    const QString& backup = QString())
{
    // Only FileError is turned into text; another exception would pass through to the test. The
    // bool that writePlacesFile returns is dropped here, so a test that needs it calls
    // writePlacesFile itself.
    try {
        writePlacesFile(path, lines, backup);
        return QString();
    } catch (const zenitra::FileError& error) {
        return error.text();
    }
}

// What a read gives: the error's text, or the lines it read.
QString readMessage(const QString& path)
{
    try {
        // The prefix keeps a successful read apart from an error: lines A and B give "read: A|B",
        // and an empty file still gives "read: ", which no expected error text equals.
        return QStringLiteral("read: ") + readPlacesFile(path).join(QLatin1Char('|'));
    } catch (const zenitra::FileError& error) {
        return error.text();
    }
}

QString systemReason(int error)
{
    // Expected messages are built from the same strerror text instead of a fixed wording, so they
    // follow the C library and locale the test runs under.
    return QString::fromLocal8Bit(std::strerror(error));
}

// Which file a path names, links not followed: a file put in its place, or a
// change of its kind, shows.
using Identity = std::tuple<dev_t, ino_t, mode_t>;
Identity identity(const QString& path)
{
    // lstat looks at a link itself, not at what it points to. When the call fails the result is
    // all zeros, so a file that has gone compares unequal to the identity taken while it stood.
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_dev, info.st_ino, info.st_mode};
}

// Binds a Unix socket to `path`; the socket file stays once it is closed.
bool bindSocket(const QString& path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // A path that fills sun_path completely is refused too, because the zero byte after the name
    // must still fit. On Linux the array has 108 bytes, so the longest name taken has 107; a long
    // temporary folder can go past that.
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, name.constData(), name.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// What a child process reported, and how it ended (waitpid's status; -1
// when it could not be started).
struct ChildRun
{
    QByteArray report;
    int status = -1;
};

// Runs `work` in a child process, which reports what `work` gives back; it
// may end the child itself with an exit status of its own (3 to 9 for a
// step that failed, 10 and up for one the system refused).
ChildRun inChild(const std::function<QByteArray()>& work)
{
    // The report travels through this pipe, from the child's write end to the parent's read end.
    // Each side closes the end it does not use, and the parent has to: while it held a write end
    // open, its read loop would never see the end of the data.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const QByteArray report = work();
        // The child leaves through _exit whatever happens: returning would run the rest of the
        // test a second time, and exit would run handlers and flush buffers that belong to the
        // parent. Status 4 means the report was not sent whole.
        const bool sent =
            ::write(pipeEnds[1], report.constData(), size_t(report.size())) == report.size();
        ::_exit(sent ? 0 : 4);
    }
    ::close(pipeEnds[1]);
    ChildRun run;
    char buffer[65536];
    // Reads until the pipe closes and only then waits for the child. In the other order, a report
    // larger than the pipe holds would block the child in write while the parent waited for it to
    // end.
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.report.append(buffer, got);
    ::close(pipeEnds[0]);
    // A failed fork also comes through here: with the write end closed the loop above ends at
    // once, and the status becomes -1. WIFEXITED is false for -1, so callers see it as a child
    // that did not end normally.
    if (child < 0 || ::waitpid(child, &run.status, 0) != child)
        run.status = -1;
    return run;
}

// Serves as user id and group id alike, in the hand-over of the tree and in the child that runs
// the save.
constexpr uid_t kNobody = 65534;

// Runs a save as an ordinary user would: root writes into read-only folders
// and files, so under root the save runs in a child process as nobody, on a
// tree handed to nobody. Empty `skipped` when it could run.
QString saveAsOrdinaryUser(const QString& tree, const QString& path, const QStringList& lines,
                           QString& skipped)
{
    // An ordinary user is already bound by file permissions, so the save runs directly in this
    // process and `skipped` stays empty.
    if (::geteuid() != 0)
        return saveMessage(path, lines);
    // The tree's folders were made by root, mode 0700 at the top.
    const auto handOver = [](const QString& entry) {
        // lchown changes a link itself and leaves what it points to alone, so a link out of the
        // tree hands over nothing outside it.
        return ::lchown(QFile::encodeName(entry).constData(), kNobody, kNobody) == 0;
    };
    // The top folder needs both steps: its new owner, and mode 0755 so that it can be entered and
    // listed. If either fails the save is not tried, and the empty result must not be read as a
    // successful save; callers look at `skipped` first.
    if (!handOver(tree) || ::chmod(QFile::encodeName(tree).constData(), 0755) != 0) {
        skipped = QStringLiteral("cannot hand the test folder to nobody");
        return QString();
    }
    for (QDirIterator it(tree,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        handOver(it.next());
    const ChildRun run = inChild([&] {
        // The group is changed before the user, since a process that has given up root may no
        // longer change its group. A failure ends the child with 3, so the save never runs with
        // root's user id by mistake.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        return saveMessage(path, lines).toUtf8();
    });
    // The number shown is waitpid's raw status, not the exit code: a child that ended with 3
    // appears as 768, which is 3 times 256.
    if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0)
        skipped = QStringLiteral("the save as nobody did not run (status %1)").arg(run.status);
    return QString::fromUtf8(run.report);
}

// Lowers the largest file this process may write, so that the kernel fails a
// save half way as a full disk would; restored when it goes.
class FileSizeLimit
{
public:
    // The limit and the signal handler belong to the whole process, so while an object lives,
    // other writes to files are bound by the limit too. Tests therefore keep it in a small block
    // around the save alone.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Past the limit the kernel sends SIGXFSZ, which would end the test.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. The hard limit stays as it was, which is what allows the
        // destructor to raise the soft one again without special rights.
        lowered.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        // The handler comes back after the limit is lifted, so there is no moment with the low
        // limit in force and the signal able to end the test.
        std::signal(SIGXFSZ, previousHandler_);
    }
    // A copy would restore the limit and the handler when it went, while the first object still
    // counted on them.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the system refused the lower limit. The test must check it, because the save
    // would then simply succeed and show nothing about a failed write.
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

} // namespace

// Qt Test finds the private slots by name: it calls a slot ending in _data once to fill the rows,
// then the slot without that ending once for each row, with init before each call. The rows
// therefore share no files, and a test can leave its folder in whatever state it likes.
class TestPlacesFile : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void loadAndSave_data();
    void loadAndSave();
    void refusedCharacterWritesNothing_data();
    void refusedCharacterWritesNothing();
    void unreadableFileNamesIt();

    void failedWriteKeepsTheOldFile();
    void fullDiskNamesItsReason_data();
    void fullDiskNamesItsReason();
    void backupKeepsTheOldFileWhole_data();
    void backupKeepsTheOldFileWhole();
    void permissionsAreKept_data();
    void permissionsAreKept();
    void symbolicLinkTargetIsRewritten_data();
    void symbolicLinkTargetIsRewritten();
    void circleOfLinksIsRefused();
    void readOnlyFolderIsRefused();
    void readOnlyFileIsRefused();
    void specialFileIsRefused_data();
    void specialFileIsRefused();
    void missingFolderIsRefused_data();
    void missingFolderIsRefused();

private:
    // Puts `special` where the places file is; the file a save would
    // rewrite, or nothing with `skipped` set when it cannot be made here.
    QString makeSpecial(Special special, QString& skipped);

    // Removes its folder and what is in it when it is replaced by the next one or goes with the
    // test object.
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
};

void TestPlacesFile::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Takes the name from the code under test, while several tests write "yerler.dat" out in links
    // and expected entries. Both have to stay the same name, or those tests fail.
    path = dir->filePath(QString::fromLatin1(kPlacesFileName));
}

// Each row gives the bytes on disk, the lines they stand for, and the bytes a save of those lines
// writes. The first and third differ where a save normalises: any break becomes CR LF, the last
// line gets one too, and text from a NUL on is gone.
void TestPlacesFile::loadAndSave_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("endedAt"); // bytes before a NUL, -1 for none
    // Counts the bytes from the NUL to the end, the NUL included, so where there is one, endedAt
    // plus notRead is the file's size.
    QTest::addColumn<int>("notRead");

    // Letters outside ASCII are written as single bytes, for example 0xDD for İ and 0xFD for ı.
    // The literal is split after the first line only for reading; the compiler joins the parts.
    const QByteArray turkish("\xC7ORUM 40.55 34.95\r\n"
                             "\xE7\xF0\xFD\xDD\xF6\xFE\xFC\xC7\xD0\xD6\xDE\xDC 1 2\r\n");
    QTest::newRow("Turkish letters, CR LF")
        << turkish
        << QStringList{QStringLiteral("ÇORUM 40.55 34.95"), QStringLiteral("çğıİöşüÇĞÖŞÜ 1 2")}
        << turkish << -1 << 0;
    const QStringList two{QStringLiteral("KONYA 37.87 32.48"), QStringLiteral("ADANA 37.00 35.32")};
    const QByteArray twoSaved("KONYA 37.87 32.48\r\nADANA 37.00 35.32\r\n");
    QTest::newRow("LF only") << QByteArray("KONYA 37.87 32.48\nADANA 37.00 35.32\n") << two
                             << twoSaved << -1 << 0;
    QTest::newRow("CR only") << QByteArray("KONYA 37.87 32.48\rADANA 37.00 35.32\r") << two
                             << twoSaved << -1 << 0;
    QTest::newRow("no break after the last line")
        << QByteArray("KONYA 37.87 32.48\r\nADANA 37.00 35.32") << two << twoSaved << -1 << 0;
    QTest::newRow("mixed breaks") << QByteArray("A\r\nB\nC\rD") << QStringList{"A", "B", "C", "D"}
                                  << QByteArray("A\r\nB\r\nC\r\nD\r\n") << -1 << 0;
    // Pins how breaks pair up: CR LF counts as one, but LF CR as two. After A the lone CR ends A
    // and the CR LF ends an empty line; after B the LF ends B and the CR ends another empty line,
    // which gives five lines.
    QTest::newRow("CR before CR LF, LF before CR")
        << QByteArray("A\r\r\nB\n\rC") << QStringList{"A", "", "B", "", "C"}
        << QByteArray("A\r\n\r\nB\r\n\r\nC\r\n") << -1 << 0;
    // A break ends a line and does not open a new one: four breaks give four lines, with no fifth
    // empty one after the last.
    QTest::newRow("empty lines") << QByteArray("\r\n\r\nA\r\n\r\n") << QStringList{"", "", "A", ""}
                                 << QByteArray("\r\n\r\nA\r\n\r\n") << -1 << 0;
    // The explicit length is needed because a plain C string would stop at the NUL. "ADANA 1 2"
    // and its break take 11 bytes and "KON" 3, so the NUL stands at 14; the remaining 10 of the 24
    // bytes are not read.
    QTest::newRow("NUL ends the text")
        << QByteArray("ADANA 1 2\r\nKON\0YA 3 4\r\nX\r\n", 24) << QStringList{"ADANA 1 2", "KON"}
        << QByteArray("ADANA 1 2\r\nKON\r\n") << 14 << 10;
    QTest::newRow("NUL first") << QByteArray("\0ADANA 1 2\r\n", 12) << QStringList{} << QByteArray()
                               << 0 << 12;
    QTest::newRow("empty file") << QByteArray() << QStringList{} << QByteArray() << -1 << 0;
    // These bytes become the code points of the same number, so they come back unchanged from a
    // load and a save instead of being refused or replaced.
    QTest::newRow("bytes the code page leaves undefined")
        << QByteArray("\x81\x8D\x8E\x8F\x90\x9D\x9E\r\n")
        << QStringList{QString::fromUtf16(u"\u0081\u008D\u008E\u008F\u0090\u009D\u009E")}
        << QByteArray("\x81\x8D\x8E\x8F\x90\x9D\x9E\r\n") << -1 << 0;
    // Control bytes and the space at the end survive untouched, so a line is not trimmed. Byte
    // 0x80 becomes U+20AC, the euro sign, and not U+0080, unlike the undefined bytes of the row
    // above.
    QTest::newRow("control characters and no letters")
        << QByteArray("\x01\t\x7F\x1B[0m\xFF\x80\xA0 \r\n")
        << QStringList{QString::fromUtf16(u"\u0001\t\u007F\u001B[0m\u00FF\u20AC\u00A0 ")}
        << QByteArray("\x01\t\x7F\x1B[0m\xFF\x80\xA0 \r\n") << -1 << 0;
    // One line of 300000 bytes without a break, to show that no fixed line length cuts it; the
    // save adds the two bytes of the break.
    const QByteArray longLine(300000, 'A');
    QTest::newRow("a long line") << longLine << QStringList{QString(300000, u'A')}
                                 << longLine + "\r\n"
                                 << -1 << 0;
}

void TestPlacesFile::loadAndSave()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, saved);
    QFETCH(int, endedAt);
    QFETCH(int, notRead);

    // The conversions are checked in memory first and through the file afterwards, so a failure
    // here points to the conversion and one further down to the file handling. Reading `saved`
    // back must give the same lines, or repeated saves would drift.
    QCOMPARE(placesLines(file), lines);
    const PlacesText read = placesText(file);
    QCOMPARE(read.endedAt, qsizetype(endedAt));
    QCOMPARE(read.notRead, qsizetype(notRead));
    QCOMPARE(placesBytes(lines), saved);
    QCOMPARE(placesLines(saved), lines);

    QVERIFY(put(path, file));
    QCOMPARE(readPlacesFile(path), lines);
    QCOMPARE(loadPlacesFile(path).endedAt, qsizetype(endedAt));
    writePlacesFile(path, lines);
    QCOMPARE(contents(path), saved);
    QCOMPARE(readPlacesFile(path), lines);
    QCOMPARE(entries(dir->path()), QStringList{QString::fromLatin1(kPlacesFileName)});
}

// Lines a save must refuse, with what the message has to name and where. The place counts from 1,
// so the second list element is "2. satır". For control characters only the code point is asked
// for, as they have no useful printed form.
void TestPlacesFile::refusedCharacterWritesNothing_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("where");

    QTest::newRow("Polish letter in the second line")
        << QStringList{QStringLiteral("ADANA 37,00 35,32"), QStringLiteral("ŁÓDŹ 51,77 19,46")}
        << QStringLiteral("'Ł' (U+0141)") << QStringLiteral("2. satır");
    QTest::newRow("arrow") << QStringList{QStringLiteral("A → B")} << QStringLiteral("'→' (U+2192)")
                           << QStringLiteral("1. satır");
    QTest::newRow("line break inside a line")
        << QStringList{QStringLiteral("ADANA 1 2"), QStringLiteral("BOLU 3 4"),
                       QStringLiteral("KON\nYA 5 6")}
        << QStringLiteral("U+000A") << QStringLiteral("3. satır");
    QTest::newRow("NUL inside a line")
        << QStringList{QStringLiteral("A") + QChar(0) + QStringLiteral("B")}
        << QStringLiteral("U+0000") << QStringLiteral("1. satır");
    // Both characters are refusable, ł because the code page lacks it and CR because it would
    // split the line. The row fixes that the one standing first is reported, whatever its kind.
    QTest::newRow("the break comes first")
        << QStringList{QStringLiteral("A\rł")} << QStringLiteral("U+000D")
        << QStringLiteral("1. satır");
}

void TestPlacesFile::refusedCharacterWritesNothing()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, named);
    QFETCH(QString, where);

    const QByteArray old("ESK\xDD 1 2\r\n");
    QVERIFY(put(path, old));
    QString message;
    try {
        // The conversion alone must already throw. The same text is then expected from a full
        // save, which shows that the save passes the refusal on unchanged, and the old bytes must
        // still stand.
        placesBytes(lines);
        QFAIL("placesBytes took the line");
    } catch (const zenitra::FileError& error) {
        message = error.text();
    }
    QVERIFY2(message.contains(named), qPrintable(message));
    QVERIFY2(message.contains(where), qPrintable(message));
    QCOMPARE(saveMessage(path, lines), message);
    QCOMPARE(contents(path), old);
    QCOMPARE(entries(dir->path()), QStringList{QString::fromLatin1(kPlacesFileName)});
}

void TestPlacesFile::unreadableFileNamesIt()
{
    // The first pass finds nothing at the path; the second puts a folder there. The order matters,
    // because the folder stays for the save after the loop, which must name the path and leave the
    // folder in place.
    for (const bool folder : {false, true}) {
        if (folder)
            QVERIFY(QDir().mkdir(path));
        try {
            readPlacesFile(path);
            QFAIL("read a file that is not there");
        } catch (const zenitra::FileError& error) {
            QVERIFY2(error.text().contains(path), qPrintable(error.text()));
        }
    }
    const QString message = saveMessage(path, {QStringLiteral("ADANA 1 2")});
    QVERIFY2(message.contains(path), qPrintable(message));
    QVERIFY(QFileInfo(path).isDir());
}

void TestPlacesFile::failedWriteKeepsTheOldFile()
{
    const QByteArray old("ADANA 37,00 35,32\r\n\xDDZM\xDDR 38,42 27,14\r\n");
    QVERIFY(put(path, old));
    const QStringList many(5000, QStringLiteral("İSTANBUL 41,01 28,98"));
    QString message;
    {
        // A line is 20 characters plus CR LF, 22 bytes in the code page, so 5000 of them make
        // 110000 bytes. The limit of 4096 therefore strikes after a part has been written, not at
        // the first byte.
        FileSizeLimit limit(4096);
        QVERIFY(limit.active());
        message = saveMessage(path, many);
    }
    // The kernel took the first part and refused the rest: its reason is named.
    QCOMPARE(message,
             QStringLiteral("Yerler kaydedilemedi: %1: %2. Eski dosya olduğu gibi duruyor.")
                 .arg(path, systemReason(EFBIG)));
    QCOMPARE(contents(path), old);
    QCOMPARE(entries(dir->path()), QStringList{QString::fromLatin1(kPlacesFileName)});
    // Once there is room again, the same save goes through.
    writePlacesFile(path, many);
    QCOMPARE(readPlacesFile(path), many);
}

void TestPlacesFile::fullDiskNamesItsReason_data()
{
    QTest::addColumn<bool>("backup"); // the save keeps the old file first
    QTest::addColumn<int>("oldSize");
    QTest::addColumn<int>("newLines");

    // A file system of 64 KiB: a large new file does not fit beside a small
    // old one, nor the backup of a large old one beside it.
    QTest::newRow("the new file") << false << 2000 << 5000;
    // The old file is 40002 bytes with its break. Its backup would bring the total to 80004, past
    // the 65536 there are, while the new text is a single line of 22 bytes and cannot be what
    // fills the disk.
    QTest::newRow("the backup") << true << 40000 << 1;
}

void TestPlacesFile::fullDiskNamesItsReason()
{
    QFETCH(bool, backup);
    QFETCH(int, oldSize);
    QFETCH(int, newLines);
    const QString folder = dir->filePath(QStringLiteral("disk"));
    QVERIFY(QDir().mkdir(folder));
    const QString file = folder + QStringLiteral("/yerler.dat");
    const QString keptAs = folder + QStringLiteral("/yerler.dat.bak");
    QByteArray old(oldSize, 'A');
    old.append("\r\n");
    const QStringList lines(newLines, QStringLiteral("İSTANBUL 41,01 28,98"));

    // A small file system of its own, in a child with a mount namespace of
    // its own (as root, or in a user namespace of its own otherwise), so that
    // nothing outside the test sees it. The child reports what the save said,
    // the old file's bytes after it and the folder's entries.
    const ChildRun run = inChild([&] {
        // The ids are read before unshare: in a new user namespace with no mapping yet, the
        // process would see the overflow id instead of its own.
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        // A user namespace may be entered only by a process with one thread, and a forked child
        // has just the one, whatever the test process runs. Status 10 and up mark steps the system
        // may refuse, which lead to a skip.
        if (::unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0)
            ::_exit(10);
        if (uid != 0) {
            const auto writeTo = [](const char* where, const QByteArray& text) {
                const int fd = ::open(where, O_WRONLY | O_CLOEXEC);
                const bool done =
                    fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
                if (fd >= 0)
                    ::close(fd);
                return done;
            };
            // For an unprivileged process the kernel takes gid_map only after setgroups has been
            // denied, so this order is fixed. Each map is written in one write and maps one id to
            // itself: user 1000 writes "1000 1000 1", meaning inside, outside and count.
            if (!writeTo("/proc/self/setgroups", "deny") ||
                !writeTo("/proc/self/uid_map",
                         QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") ||
                !writeTo("/proc/self/gid_map",
                         QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1"))
                ::_exit(11);
        }
        // Making the mounts private comes first, since a shared mount would pass the new file
        // system on to the parent's namespace. The tmpfs covers the folder for this child only and
        // goes when the child, the last process in its namespace, ends.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(12);
        if (!put(file, old))
            ::_exit(3);
        const QString message = saveMessage(file, lines, backup ? keptAs : QString());
        // The report is read inside the child because the parent sees only the empty folder
        // beneath the mount. NUL separates the parts, as none of them contains one, so the parent
        // can split the report into exactly three.
        return message.toUtf8() + '\0' + contents(file) + '\0' +
               entries(folder).join(QLatin1Char('|')).toUtf8();
    });
    QVERIFY(WIFEXITED(run.status));
    // Only a refused set-up is skipped. Status 3 or 4, a failed step of the test itself, falls
    // through to the comparison with 0 and fails there.
    if (WEXITSTATUS(run.status) >= 10)
        QSKIP("no small file system of its own can be mounted here");
    QCOMPARE(WEXITSTATUS(run.status), 0);
    const QByteArray& report = run.report;

    const QList<QByteArray> parts = report.split('\0');
    QCOMPARE(parts.size(), 3);
    const QString message = QString::fromUtf8(parts.at(0));
    const QString reason = systemReason(ENOSPC);
    QCOMPARE(message,
             backup ? QStringLiteral("Yerler kaydedilemedi: eski dosya %1 olarak saklanamadı: %2. "
                                     "Eski dosya olduğu gibi duruyor.")
                          .arg(keptAs, reason)
                    : QStringLiteral("Yerler kaydedilemedi: %1: %2. Eski dosya olduğu gibi "
                                     "duruyor.")
                          .arg(file, reason));
    QCOMPARE(parts.at(1), old);
    // Neither a half-written new file nor the start of a backup may be left beside the old file.
    QCOMPARE(QString::fromUtf8(parts.at(2)), QString::fromLatin1(kPlacesFileName));
}

void TestPlacesFile::backupKeepsTheOldFileWhole_data()
{
    QTest::addColumn<Links>("links");            // below the test folder, before the save
    QTest::addColumn<QString>("oldFile");        // where the old bytes are, empty for none
    QTest::addColumn<QString>("existingBackup"); // a backup already there, empty for none
    QTest::addColumn<bool>("backupIsFifo");
    QTest::addColumn<bool>("keptOld"); // what the save returns

    QTest::newRow("an old file") << Links{} << "run/yerler.dat"
                                 << "" << false << true;
    QTest::newRow("an earlier backup is replaced") << Links{} << "run/yerler.dat"
                                                   << "run/yerler.dat.bak" << false << true;
    QTest::newRow("no old file, no backup") << Links{} << ""
                                            << "" << false << false;
    // The backup goes beside the link, in run, while its bytes come from the file the link leads
    // to in shared.
    QTest::newRow("through a link, the link's folder")
        << Links{{"run/yerler.dat", "../shared/places.dat"}} << "shared/places.dat"
        << "" << false << true;
    // keptOld plays no part in this row: the test compares the refusal's message and returns
    // before that column is used.
    QTest::newRow("a FIFO where the backup goes") << Links{} << "run/yerler.dat"
                                                  << "" << true << false;
}

void TestPlacesFile::backupKeepsTheOldFileWhole()
{
    QFETCH(Links, links);
    QFETCH(QString, oldFile);
    QFETCH(QString, existingBackup);
    QFETCH(bool, backupIsFifo);
    QFETCH(bool, keptOld);
    const QDir top(dir->path());
    QVERIFY(top.mkpath(QStringLiteral("run")) && top.mkpath(QStringLiteral("shared")));
    const QString file = top.filePath(QStringLiteral("run/yerler.dat"));
    const QString keptAs = top.filePath(QStringLiteral("run/yerler.dat.bak"));
    for (const auto& [name, target] : links)
        QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                           QFile::encodeName(top.filePath(name)).constData()),
                 0);
    // Has bytes past a NUL, which a read would drop. The backup must be a copy of the raw bytes,
    // not of the lines that were read, and this content tells the two apart.
    const QByteArray old("ADANA 1 2\r\nKON\0YA 3 4\r\n", 22);
    if (!oldFile.isEmpty()) {
        QVERIFY(put(top.filePath(oldFile), old));
        // A private file stays private in its backup.
        QCOMPARE(::chmod(QFile::encodeName(top.filePath(oldFile)).constData(), 0600), 0);
    }
    const QByteArray earlier("ESK\xDD 5 6\r\n");
    if (!existingBackup.isEmpty()) {
        QVERIFY(put(top.filePath(existingBackup), earlier));
        QCOMPARE(::chmod(QFile::encodeName(keptAs).constData(), 0644), 0);
    }
    if (backupIsFifo)
        QCOMPARE(::mkfifo(QFile::encodeName(keptAs).constData(), 0644), 0);
    const QStringList lines{QStringLiteral("ADANA 1 2"), QStringLiteral("KON")};

    // Nothing holds the other end of this FIFO, so a save that opened it for writing in the usual
    // blocking way would hang here rather than give a message.
    if (backupIsFifo) {
        // Refused before anything is written: the old file is still whole.
        const QString message = saveMessage(file, lines, keptAs);
        QCOMPARE(message, QStringLiteral("Yerler kaydedilemedi: eski dosya %1 olarak "
                                         "saklanamadı: düzenli bir dosya değil (adlandırılmış "
                                         "boru (FIFO)). Eski dosya olduğu gibi duruyor.")
                              .arg(keptAs));
        QCOMPARE(contents(file), old);
        return;
    }
    QCOMPARE(writePlacesFile(file, lines, keptAs), keptOld);
    QCOMPARE(contents(file), QByteArray("ADANA 1 2\r\nKON\r\n"));
    // With no old file there is nothing to keep: the save returns false and must not leave an
    // empty backup behind.
    if (!keptOld) {
        QVERIFY(!QFileInfo::exists(keptAs));
        return;
    }
    QCOMPARE(contents(keptAs), old);
    QVERIFY(!QFileInfo(keptAs).isSymLink());
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(keptAs).constData(), &info), 0);
    // A new backup takes the old file's 0600, so copying does not open a private file to others. A
    // backup that was already there keeps its own 0644. The mask leaves out the bits for the
    // file's type.
    QCOMPARE(uint(info.st_mode & 07777), existingBackup.isEmpty() ? 0600u : 0644u);
    // Through a link, the link stays and its target took the new lines.
    for (const auto& [name, target] : links)
        QVERIFY(QFileInfo(top.filePath(name)).isSymLink());
}

void TestPlacesFile::permissionsAreKept_data()
{
    QTest::addColumn<uint>("mode");
    QTest::newRow("owner only") << 0600u;
    QTest::newRow("group reads") << 0640u;
    QTest::newRow("others read, group not") << 0604u;
    // More than a new file gets under the usual umask.
    QTest::newRow("everyone writes") << 0666u;
}

void TestPlacesFile::permissionsAreKept()
{
    QFETCH(uint, mode);
    QVERIFY(put(path, "ESKİ 1 2\r\n"));
    // The mode is set by chmod after the file is made because the umask cuts what creation asks
    // for: under 022, a request for 0666 gives 0644. A save that makes a new file has to restore
    // the bits in the same way.
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode), 0);
    writePlacesFile(path, {QStringLiteral("YENİ 3 4")});
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    QCOMPARE(uint(info.st_mode & 07777), mode);
    QCOMPARE(contents(path), QByteArray("YEN\xDD 3 4\r\n"));
}

void TestPlacesFile::symbolicLinkTargetIsRewritten_data()
{
    // Links below the test folder: name, what it points to (as written in
    // the link). The program saves run/yerler.dat.
    QTest::addColumn<Links>("links");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("targetExists");

    QTest::newRow("beside it") << Links{{"run/yerler.dat", "places.dat"}}
                               << QStringLiteral("run/places.dat") << true;
    QTest::newRow("into another folder") << Links{{"run/yerler.dat", "../shared/places.dat"}}
                                         << QStringLiteral("shared/places.dat") << true;
    // The second link is relative to its own folder: read from run it would lead to run, read from
    // shared it leads to the right file. This catches code that resolves each step against the
    // first link's folder.
    QTest::newRow("a chain of two")
        << Links{{"run/yerler.dat", "../shared/current"}, {"shared/current", "places-2024.dat"}}
        << QStringLiteral("shared/places-2024.dat") << true;
    // The link leads nowhere at first; the save has to create the file it points to, not put a new
    // file in the link's place.
    QTest::newRow("to a file not yet there") << Links{{"run/yerler.dat", "../shared/new.dat"}}
                                             << QStringLiteral("shared/new.dat") << false;
}

void TestPlacesFile::symbolicLinkTargetIsRewritten()
{
    QFETCH(Links, links);
    QFETCH(QString, target);
    QFETCH(bool, targetExists);

    const QDir root(dir->path());
    QVERIFY(root.mkpath(QStringLiteral("run")) && root.mkpath(QStringLiteral("shared")));
    if (targetExists)
        QVERIFY(put(root.filePath(target), "ESKİ 1 2\r\n"));
    for (const auto& [name, pointsTo] : links)
        QCOMPARE(::symlink(QFile::encodeName(pointsTo).constData(),
                           QFile::encodeName(root.filePath(name)).constData()),
                 0);

    const QStringList lines{QStringLiteral("MUĞLA 37,22 28,36")};
    writePlacesFile(root.filePath(QStringLiteral("run/yerler.dat")), lines);

    for (const auto& [name, pointsTo] : links) {
        const QByteArray link = QFile::encodeName(root.filePath(name));
        // readlink adds no zero byte, so the buffer starts as zeros and one byte is held back;
        // what comes out is then a proper C string.
        char written[256] = {};
        QVERIFY2(::readlink(link.constData(), written, sizeof written - 1) > 0, link.constData());
        QCOMPARE(QString::fromLocal8Bit(written), pointsTo);
    }
    QVERIFY(!QFileInfo(root.filePath(target)).isSymLink());
    QCOMPARE(contents(root.filePath(target)), placesBytes(lines));
    QCOMPARE(readPlacesFile(root.filePath(QStringLiteral("run/yerler.dat"))), lines);
}

void TestPlacesFile::circleOfLinksIsRefused()
{
    const QByteArray other = QFile::encodeName(dir->filePath(QStringLiteral("other.dat")));
    // The two relative links point at each other, so following them never reaches a file. The save
    // must give up with some message and leave both as links; the wording is not fixed here.
    QCOMPARE(::symlink("other.dat", QFile::encodeName(path).constData()), 0);
    QCOMPARE(::symlink("yerler.dat", other.constData()), 0);
    const QString message = saveMessage(path, {QStringLiteral("ADANA 1 2")});
    QVERIFY2(!message.isEmpty(), "saved through a circle of links");
    QVERIFY(QFileInfo(path).isSymLink() && QFileInfo(QString::fromLocal8Bit(other)).isSymLink());
    // The parentheses keep the comma between the two names from being taken as a further argument
    // of the macro.
    QCOMPARE(entries(dir->path()),
             (QStringList{QStringLiteral("other.dat"), QStringLiteral("yerler.dat")}));
}

void TestPlacesFile::readOnlyFolderIsRefused()
{
    const QString folder = dir->filePath(QStringLiteral("run"));
    const QString file = folder + QStringLiteral("/yerler.dat");
    QVERIFY(QDir().mkdir(folder));
    const QByteArray old("ESK\xDD 1 2\r\n");
    QVERIFY(put(file, old));
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    QString skipped;
    const QString message =
        saveAsOrdinaryUser(dir->path(), file, {QStringLiteral("YENİ 3 4")}, skipped);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (!skipped.isEmpty())
        QSKIP(qPrintable(skipped));
    // The space after the folder's name makes sure the message names the folder itself; the file's
    // path, where a slash follows, would not match.
    QVERIFY2(message.contains(folder + QLatin1Char(' ')), qPrintable(message));
    QCOMPARE(contents(file), old);
    QCOMPARE(entries(folder), QStringList{QStringLiteral("yerler.dat")});
}

void TestPlacesFile::readOnlyFileIsRefused()
{
    const QString folder = dir->filePath(QStringLiteral("run"));
    const QString file = folder + QStringLiteral("/yerler.dat");
    QVERIFY(QDir().mkdir(folder));
    const QByteArray old("ESK\xDD 1 2\r\n");
    QVERIFY(put(file, old));
    // Only the file is read-only; the folder can be written. Renaming a new file over the old one
    // needs rights on the folder alone and would succeed, so the save has to check the file's own
    // permission to refuse.
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    QString skipped;
    const QString message =
        saveAsOrdinaryUser(dir->path(), file, {QStringLiteral("YENİ 3 4")}, skipped);
    if (!skipped.isEmpty())
        QSKIP(qPrintable(skipped));
    QVERIFY2(message.contains(file), qPrintable(message));
    QCOMPARE(contents(file), old);
    QCOMPARE(QFileInfo(file).permissions() & QFileDevice::WriteOwner, QFileDevice::Permissions());
}

// For the two links the result is what they lead to, since a save's message names that file while
// a read's names `path`. For the other kinds both are the same.
QString TestPlacesFile::makeSpecial(Special special, QString& skipped)
{
    const QByteArray name = QFile::encodeName(path);
    switch (special) {
    case Special::Fifo:
        if (::mkfifo(name.constData(), 0644) == 0)
            return path;
        break;
    case Special::LinkToFifo: {
        const QString fifo = dir->filePath(QStringLiteral("boru"));
        if (::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0 &&
            ::symlink("boru", name.constData()) == 0)
            return fifo;
        break;
    }
    case Special::Socket:
        if (bindSocket(path))
            return path;
        break;
    case Special::Device:
        // The numbers of /dev/null: should it be opened, nothing happens.
        if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
            return path;
        // Making a device needs privileges an ordinary user lacks, so this failure gets a text of
        // its own and ends in a skip. It returns here because the general text below would
        // overwrite it.
        skipped = QStringLiteral("cannot make a device here: %1").arg(systemReason(errno));
        return QString();
    case Special::LinkToDevNull:
        if (::symlink("/dev/null", name.constData()) == 0)
            return QStringLiteral("/dev/null");
        break;
    case Special::Folder:
        if (QDir().mkdir(path))
            return path;
        break;
    }
    skipped = QStringLiteral("cannot make the file: %1").arg(systemReason(errno));
    return QString();
}

void TestPlacesFile::specialFileIsRefused_data()
{
    QTest::addColumn<Special>("special");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("saved"); // whether a save is tried
    QTest::addColumn<bool>("stays"); // whether the save says the old file stays

    const QString fifo = QStringLiteral("adlandırılmış boru (FIFO)");
    QTest::newRow("FIFO") << Special::Fifo << fifo << true << true;
    QTest::newRow("symbolic link to a FIFO") << Special::LinkToFifo << fifo << true << true;
    QTest::newRow("socket") << Special::Socket << QStringLiteral("soket") << true << true;
    QTest::newRow("character device")
        << Special::Device << QStringLiteral("karakter aygıtı") << true << true;
    // No save: with the check gone, a save run by root would rename a new
    // file over the system's /dev/null.
    QTest::newRow("symbolic link to /dev/null")
        << Special::LinkToDevNull << QStringLiteral("karakter aygıtı") << false << true;
    // Here the save's message lacks the sentence about the old file staying as it was, because a
    // folder is no old places file.
    QTest::newRow("folder") << Special::Folder << QStringLiteral("klasör") << true << false;
}

void TestPlacesFile::specialFileIsRefused()
{
    QFETCH(Special, special);
    QFETCH(QString, kind);
    QFETCH(bool, saved);
    QFETCH(bool, stays);

    QString skipped;
    const QString target = makeSpecial(special, skipped);
    if (!skipped.isEmpty())
        QSKIP(qPrintable(skipped));
    const bool fifo = special == Special::Fifo || special == Special::LinkToFifo;
    const QStringList before = entries(dir->path());
    // Taken before the read and the save and compared at the end. A save that renamed a new file
    // into place would change the inode even if the name and the entries looked the same; watching
    // both `path` and `target` covers the link and its end.
    const Identity link = identity(path);
    const Identity standing = identity(target);

    QString read;
    {
        std::optional<FifoPartner> partner;
        // A blocking open of a FIFO waits for the other end, so the partner takes the writer's
        // part for the read and the reader's part for the save. It must be ready before the call
        // under test, and its block ends it before the next partner starts.
        if (fifo)
            QVERIFY(partner.emplace(target, FifoPartner::Writer).ready());
        read = readMessage(path);
    }
    QCOMPARE(read,
             QStringLiteral("Dosya açılamadı: %1: düzenli bir dosya değil (%2).").arg(path, kind));
    if (saved) {
        QString message;
        {
            std::optional<FifoPartner> partner;
            if (fifo)
                QVERIFY(partner.emplace(target, FifoPartner::Reader).ready());
            message = saveMessage(path, {QStringLiteral("ADANA 37,00 35,32")});
        }
        QCOMPARE(message,
                 QStringLiteral("Yerler kaydedilemedi: %1: düzenli bir dosya değil (%2).%3")
                     .arg(target, kind,
                          stays ? QStringLiteral(" Eski dosya olduğu gibi duruyor.") : QString()));
    }
    QCOMPARE(identity(path), link);
    QCOMPARE(identity(target), standing);
    QCOMPARE(entries(dir->path()), before);
}

void TestPlacesFile::missingFolderIsRefused_data()
{
    // Below the test folder: a plain file to make, links to make, the places
    // file's path; what a read says; what a save names, whether as the
    // folder a new file cannot go to, and why.
    QTest::addColumn<QString>("plain");
    QTest::addColumn<Links>("links");
    QTest::addColumn<QString>("places");
    QTest::addColumn<int>("readError");
    QTest::addColumn<QString>("saveNames");
    QTest::addColumn<bool>("asFolder");
    QTest::addColumn<int>("saveError");

    QTest::newRow("the folder is not there")
        << QString() << Links{} << QStringLiteral("yok/yerler.dat") << ENOENT
        << QStringLiteral("yok") << true << ENOENT;
    QTest::newRow("the folder is a file")
        << QStringLiteral("dosya.dat") << Links{} << QStringLiteral("dosya.dat/yerler.dat")
        << ENOTDIR << QStringLiteral("dosya.dat/yerler.dat") << false << ENOTDIR;
    // The read names the link it was given, while the save names the folder that the link's target
    // would need, "yok", because that is where the new file cannot go.
    QTest::newRow("a link into a folder that is not there")
        << QString() << Links{{"yerler.dat", "yok/yeni.dat"}} << QStringLiteral("yerler.dat")
        << ENOENT << QStringLiteral("yok") << true << ENOENT;
    // A plain file stands where a folder is needed, so the system says ENOTDIR. In such rows the
    // save names the full path of the file it would write, without the words about a folder.
    QTest::newRow("a link into a file")
        << QStringLiteral("dosya.dat") << Links{{"yerler.dat", "dosya.dat/yeni.dat"}}
        << QStringLiteral("yerler.dat") << ENOTDIR << QStringLiteral("dosya.dat/yeni.dat") << false
        << ENOTDIR;
}

void TestPlacesFile::missingFolderIsRefused()
{
    QFETCH(QString, plain);
    QFETCH(Links, links);
    QFETCH(QString, places);
    QFETCH(int, readError);
    QFETCH(QString, saveNames);
    QFETCH(bool, asFolder);
    QFETCH(int, saveError);

    const QByteArray old("ESK\xDD 1 2\r\n");
    if (!plain.isEmpty())
        QVERIFY(put(dir->filePath(plain), old));
    for (const auto& [name, pointsTo] : links)
        QCOMPARE(::symlink(QFile::encodeName(pointsTo).constData(),
                           QFile::encodeName(dir->filePath(name)).constData()),
                 0);
    const QStringList before = entries(dir->path());
    const QString file = dir->filePath(places);

    QCOMPARE(readMessage(file),
             QStringLiteral("Dosya açılamadı: %1: %2.").arg(file, systemReason(readError)));
    // The whole message is compared, and it ends with the reason: where there is no old places
    // file, no sentence may claim that one was kept.
    const QString named = dir->filePath(saveNames);
    QCOMPARE(saveMessage(file, {QStringLiteral("ADANA 37,00 35,32")}),
             QStringLiteral("Yerler kaydedilemedi: %1: %2.")
                 .arg(asFolder ? QStringLiteral("%1 klasörüne yeni dosya yazılamıyor").arg(named)
                               : named,
                      systemReason(saveError)));
    // The save must not create the missing folder on its own, nor leave a file at the top of the
    // test folder.
    QCOMPARE(entries(dir->path()), before);
    if (!plain.isEmpty())
        QCOMPARE(contents(dir->filePath(plain)), old);
}

// The main function made here starts a core application without a GUI, so the tests run without a
// display. The moc file is included after it because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestPlacesFile)
#include "tst_placesfile.moc"
