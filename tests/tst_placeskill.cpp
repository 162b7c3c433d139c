#include "settings/placesfile.h"
#include "toolkit/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <thread>

// A save killed at any moment (SIGKILL, the OOM killer, a crash) must leave
// the places file as it was or as it was being saved, never cut short or
// gone. A child process saves in a loop; the test kills it at random moments
// and looks at the folder after each kill.

namespace {

using std::chrono::microseconds;

// Fixed, so that a run picks the same delays as the last.
constexpr std::uint32_t kSeed = 20070621;
constexpr int kKillsPerCase = 250;

// Marks a save that returned in what the saving child tells.
constexpr unsigned char kSaved = 0x80;
// The child's exit code when a save reported an error.
constexpr int kSaveFailed = 3;

// Lists of different lengths, each line marked with its list, saved in turn:
// a file cut short or mixed from two saves matches none of them.
QList<QStringList> savedLists()
{
    const auto list = [](int count, const QString& place) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines.append(place.arg(i));
        return lines;
    };
    return {
        list(3, QStringLiteral("İZMİR-%1 38,42 27,14")),
        list(1000, QStringLiteral("ŞANLIURFA-%1 37,16 38,79")),
        list(150, QStringLiteral("ÇANAKKALE-%1 40,15 26,41")),
    };
}

// The file's bytes; nothing when it is not there.
std::optional<QByteArray> contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

constexpr int kMissing = -1;
constexpr int kNoSave = -2;

// Which save the bytes are: a list's index, kMissing, or kNoSave.
int whichSave(const std::optional<QByteArray>& bytes, const QList<QByteArray>& saved)
{
    if (!bytes)
        return kMissing;
    const qsizetype index = saved.indexOf(*bytes);
    return index < 0 ? kNoSave : int(index);
}

QString shownSave(int which)
{
    return which == kMissing ? QStringLiteral("no file") : QStringLiteral("list %1").arg(which);
}

// What a file holds, for a message.
QString shownBytes(const std::optional<QByteArray>& bytes, const QList<QByteArray>& saved)
{
    const int which = whichSave(bytes, saved);
    return which == kNoSave ? QStringLiteral("%1 bytes of no save").arg(bytes->size())
                            : shownSave(which);
}

// A child process that saves the lists in turn, from `first` on, `saves`
// times or until it is killed, and tells the parent through a pipe: the list's
// index before each save, the index with kSaved set once the save returned.
class SavingChild
{
public:
    static constexpr int kForEver = std::numeric_limits<int>::max();

    // `before` is the save the file held when the child starts (kMissing for
    // none); the child starts with the next list, so every save changes it.
    SavingChild(const QString& path, const QList<QStringList>& lists, int before, int saves)
        : lastSaved_(before)
    {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            qFatal("no pipe");
        pid_ = ::fork();
        if (pid_ < 0)
            qFatal("no fork");
        if (pid_ == 0) {
            ::close(pipeEnds[0]);
            saveInTurn(path, lists, (before + 1) % int(lists.size()), saves, pipeEnds[1]);
        }
        ::close(pipeEnds[1]);
        told_ = pipeEnds[0];
    }
    ~SavingChild()
    {
        if (pid_ > 0)
            kill();
        ::close(told_);
    }
    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;

    // Returns once the child has told its next step; false once it ended.
    bool awaitNext()
    {
        unsigned char what = 0;
        if (::read(told_, &what, 1) != 1)
            return false;
        take(what);
        return true;
    }
    // Kills the child with SIGKILL and reads what it told; the wait status.
    int kill()
    {
        ::kill(pid_, SIGKILL);
        return wait();
    }
    // Waits for the child to end and reads what it told; the wait status.
    int wait()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = 0;
        unsigned char what[256];
        for (ssize_t got; (got = ::read(told_, what, sizeof what)) > 0;) {
            for (ssize_t i = 0; i < got; ++i)
                take(what[i]);
        }
        return status;
    }

    int lastSaved() const { return lastSaved_; } // the last save that returned, or `before`
    int inFlight() const { return inFlight_; }   // a save begun and not returned, or kMissing
    int saves() const { return saves_; }         // the saves that returned

private:
    [[noreturn]] static void saveInTurn(const QString& path, const QList<QStringList>& lists,
                                        int first, int saves, int pipeEnd)
    {
        const auto tell = [pipeEnd](int what) {
            const auto byte = static_cast<unsigned char>(what);
            if (::write(pipeEnd, &byte, 1) != 1)
                ::_exit(kSaveFailed + 1);
        };
        for (int save = 0, index = first; save < saves;
             ++save, index = (index + 1) % int(lists.size())) {
            tell(index);
            try {
                writePlacesFile(path, lists.at(index));
            } catch (const zenitra::FileError&) {
                ::_exit(kSaveFailed);
            }
            tell(index | kSaved);
        }
        ::_exit(0);
    }

    void take(unsigned char what)
    {
        if (what & kSaved) {
            lastSaved_ = what & ~kSaved;
            inFlight_ = kMissing;
            ++saves_;
        } else {
            inFlight_ = what;
        }
    }

    pid_t pid_ = 0;
    int told_ = -1;
    int lastSaved_ = kMissing;
    int inFlight_ = kMissing;
    int saves_ = 0;
};

// The entries of a folder, hidden ones too, but for `kept`.
QStringList othersIn(const QString& folder, const QStringList& kept)
{
    QStringList others = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : kept)
        others.removeAll(name);
    return others;
}

// How long a child takes for a round of saves of every list, so that the
// kills fall inside and between saves on a fast disk and on a slow one, and
// under the sanitizers: the quickest of a few rounds, as other work on the
// machine only slows them.
microseconds roundOfSaves(const QString& folder, const QList<QStringList>& lists)
{
    constexpr int kRounds = 3;
    const QString scratch = QDir(folder).filePath(QStringLiteral("yerler-olcum.dat"));
    auto quickest = std::chrono::steady_clock::duration::max();
    for (int round = 0; round < kRounds; ++round) {
        SavingChild child(scratch, lists, kMissing, int(lists.size()));
        child.awaitNext();
        const auto start = std::chrono::steady_clock::now();
        while (child.saves() < lists.size() && child.awaitNext()) {
        }
        quickest = std::min(quickest, std::chrono::steady_clock::now() - start);
        const int status = child.wait();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            qFatal("a round of saves failed, status %d", status);
    }
    QFile::remove(scratch);
    return std::max(std::chrono::duration_cast<microseconds>(quickest), microseconds{200});
}

} // namespace

class TestPlacesKill : public QObject
{
    Q_OBJECT

private slots:
    void killedSaveLeavesAWholeFile_data();
    void killedSaveLeavesAWholeFile();
};

void TestPlacesKill::killedSaveLeavesAWholeFile_data()
{
    QTest::addColumn<bool>("anew");
    QTest::addColumn<bool>("throughLink");

    QTest::newRow("replacing the file") << false << false;
    // Before every child the file is gone: the kill falls in a first save.
    QTest::newRow("making the file") << true << false;
    QTest::newRow("through a symbolic link") << false << true;
}

void TestPlacesKill::killedSaveLeavesAWholeFile()
{
    QFETCH(bool, anew);
    QFETCH(bool, throughLink);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QString::fromLatin1(kPlacesFileName);
    const QString path = dir.filePath(name);
    QString target = path;
    if (throughLink) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("places")));
        target = dir.filePath(QStringLiteral("places/kayitli-yerler.dat"));
        QVERIFY(QFile::link(QStringLiteral("places/kayitli-yerler.dat"), path));
    }
    const QString targetFolder = QFileInfo(target).absolutePath();
    const QString targetName = QFileInfo(target).fileName();
    // What QSaveFile leaves when killed between naming its finished new file
    // and renaming it over the old one.
    const QRegularExpression leftoverName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(targetName) + QStringLiteral("\\.[A-Za-z0-9]{6}")));

    const QList<QStringList> lists = savedLists();
    QList<QByteArray> saved;
    for (const QStringList& lines : lists)
        saved.append(placesBytes(lines));

    const microseconds round = roundOfSaves(targetFolder, lists);
    std::mt19937 random(kSeed);
    std::uniform_int_distribution<microseconds::rep> delays(0, 2 * round.count());

    int held = kMissing;
    int saves = 0;
    int newInPlace = 0; // killed during a save, after its file took the name
    int notYetMade = 0; // killed during the first save, the file not there yet
    for (int kill = 0; kill < kKillsPerCase; ++kill) {
        if (anew) {
            QFile::remove(target);
            held = kMissing;
        }
        const microseconds delay{delays(random)};
        SavingChild child(path, lists, held, SavingChild::kForEver);
        // The delay counts from the first save: starting a process can take
        // longer than a save.
        child.awaitNext();
        std::this_thread::sleep_for(delay);
        const int status = child.kill();
        const QString when =
            QStringLiteral("kill %1 after %2 µs (seed %3)").arg(kill).arg(delay.count()).arg(kSeed);
        const auto at = [&when](const QString& what) {
            return (when + QStringLiteral(": ") + what).toUtf8();
        };
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL,
                 at(QStringLiteral("the child ended by itself, status %1").arg(status)));

        const std::optional<QByteArray> bytes = contents(target);
        const int found = whichSave(bytes, saved);
        const bool inFlight = child.inFlight() != kMissing;
        const QString allowed =
            inFlight ? QStringLiteral("%1 or %2")
                           .arg(shownSave(child.lastSaved()), shownSave(child.inFlight()))
                     : shownSave(child.lastSaved());
        QVERIFY2(found == child.lastSaved() || (inFlight && found == child.inFlight()),
                 at(QStringLiteral("found %1, allowed %2").arg(shownBytes(bytes, saved), allowed)));
        if (throughLink)
            QVERIFY2(QFileInfo(path).isSymLink(), at(QStringLiteral("the link is gone")));
        saves += child.saves();
        if (inFlight && found == child.inFlight())
            ++newInPlace;
        if (inFlight && found == kMissing)
            ++notYetMade;
        held = found;

        // Only the file, and whole copies of a save under QSaveFile's names.
        for (const QString& other : othersIn(targetFolder, {targetName})) {
            QVERIFY2(leftoverName.match(other).hasMatch(),
                     at(QStringLiteral("a stray file %1").arg(other)));
            const std::optional<QByteArray> left = contents(QDir(targetFolder).filePath(other));
            QVERIFY2(whichSave(left, saved) >= 0,
                     at(QStringLiteral("%1 holds %2").arg(other, shownBytes(left, saved))));
        }
        if (throughLink)
            QCOMPARE(othersIn(dir.path(), {name}), QStringList{QStringLiteral("places")});
    }
    const int leftovers = int(othersIn(targetFolder, {targetName}).size());
    qInfo("seed %u: %d kills, %d saves between them in rounds of %lld µs; %d kills found the "
          "save under way already in place, %d no file yet; %d whole leftovers",
          kSeed, kKillsPerCase, saves, static_cast<long long>(round.count()), newInPlace,
          notYetMade, leftovers);

    // Leftovers do not stand in the way of the next save.
    writePlacesFile(path, lists.at(0));
    QCOMPARE(readPlacesFile(path), lists.at(0));
}

QTEST_GUILESS_MAIN(TestPlacesKill)
#include "tst_placeskill.moc"
