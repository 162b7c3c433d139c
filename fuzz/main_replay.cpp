// fuzz_places_replay [SEED_FOLDER_OR_FILE...]: the places fuzz target without
// libFuzzer, for the ordinary build's tests. Feeds every seed file, then a
// fixed series of generated inputs (the same on every run): random bytes
// heavy in line breaks, NUL, Turkish letters and the code page's undefined
// bytes, and seeds cut, spliced and changed byte by byte. A failing input
// aborts with its first bytes on stderr.

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr int kGenerated = 5000;
constexpr std::uint32_t kSeed = 1254;

void feed(const QByteArray& input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()),
                           static_cast<std::size_t>(input.size()));
}

QList<QByteArray> seedsFrom(const QString& argument)
{
    QStringList files;
    if (QFileInfo(argument).isDir()) {
        for (QDirIterator it(argument, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
            files += it.next();
        files.sort();
    } else {
        files += argument;
    }
    QList<QByteArray> seeds;
    for (const QString& name : files) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "fuzz_places_replay: cannot read %s\n", qPrintable(name));
            std::exit(2);
        }
        seeds += file.readAll();
    }
    return seeds;
}

// Inputs made from a fixed seed, so that a failure shows again on the next run.
class Inputs
{
public:
    explicit Inputs(QList<QByteArray> seeds) : seeds_(std::move(seeds)) {}

    QByteArray next()
    {
        if (seeds_.isEmpty() || below(3) == 0)
            return randomBytes(below(8) == 0 ? 4096 : 80);
        QByteArray input = seeds_.at(below(seeds_.size()));
        for (int changes = 1 + below(6); changes > 0; --changes)
            change(input);
        return input;
    }

private:
    std::uint32_t below(qsizetype n) { return static_cast<std::uint32_t>(random_() % n); }

    char interestingByte()
    {
        static constexpr char bytes[] = {'\r',   '\n',   '\0',   ' ',    '\x81', '\x8D', '\x8E',
                                         '\x8F', '\x90', '\x9D', '\x9E', '\xC7', '\xD0', '\xDD',
                                         '\xD6', '\xDE', '\xDC', '\xE7', '\xF0', '\xFD', '\xF6',
                                         '\xFE', '\xFC', '\x80', '\xFF', 'A',    '3',    ','};
        if (below(3) == 0)
            return static_cast<char>(below(256));
        return bytes[below(sizeof bytes)];
    }

    QByteArray randomBytes(qsizetype longest)
    {
        QByteArray bytes;
        for (qsizetype size = below(longest + 1); size > 0; --size)
            bytes += interestingByte();
        return bytes;
    }

    void change(QByteArray& input)
    {
        const qsizetype at = below(input.size() + 1);
        switch (below(4)) {
        case 0:
            input.insert(at, interestingByte());
            break;
        case 1:
            if (at < input.size())
                input[at] = interestingByte();
            break;
        case 2:
            input.remove(at, below(8));
            break;
        default: {
            const QByteArray& other = seeds_.at(below(seeds_.size()));
            const qsizetype from = below(other.size() + 1);
            input.insert(at, other.mid(from, below(other.size() - from + 1)));
        }
        }
    }

    QList<QByteArray> seeds_;
    std::mt19937 random_{kSeed};
};

} // namespace

int main(int argc, char* argv[])
{
    QList<QByteArray> seeds;
    for (int i = 1; i < argc; ++i)
        seeds += seedsFrom(QString::fromLocal8Bit(argv[i]));
    for (const QByteArray& seed : seeds)
        feed(seed);
    Inputs inputs(seeds);
    for (int i = 0; i < kGenerated; ++i)
        feed(inputs.next());
    std::printf("fuzz_places_replay: %lld seed files and %d generated inputs passed\n",
                static_cast<long long>(seeds.size()), kGenerated);
    return 0;
}
