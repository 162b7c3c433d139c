#include "settings/codepage.h"

#include <QSysInfo>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr const char* kCodePage = "WINDOWS-1254";
// QString's own units, so that a place in iconv's input is a place in the text.
constexpr const char* kTextUnits =
    QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE";

// The bytes Windows-1254 leaves undefined; glibc's iconv refuses them both ways.
bool undefinedInCodePage(char32_t character)
{
    return character == 0x81 || (character >= 0x8D && character <= 0x90) || character == 0x9D ||
           character == 0x9E;
}

// One iconv conversion, closed when it goes.
class Conversion
{
public:
    Conversion(const char* to, const char* from) : cd_(iconv_open(to, from))
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Conversion() { iconv_close(cd_); }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    // Converts from `in` into `out` until the input is used up (true) or
    // iconv stops at something it cannot convert or a full output (false,
    // errno says which; E2BIG for the full output).
    bool run(const char*& in, size_t& inLeft, char*& out, size_t& outLeft)
    {
        char* input = const_cast<char*>(in);
        const size_t result = iconv(cd_, &input, &inLeft, &out, &outLeft);
        in = input;
        return result != static_cast<size_t>(-1);
    }

private:
    iconv_t cd_;
};

// The character that starts at `position`: a surrogate pair is one character,
// a lone surrogate stands for itself.
char32_t characterAt(const QString& text, qsizetype position)
{
    const QChar unit = text.at(position);
    if (unit.isHighSurrogate() && position + 1 < text.size() &&
        text.at(position + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(unit, text.at(position + 1));
    return unit.unicode();
}

} // namespace

NotInCodePage::NotInCodePage(char32_t character, qsizetype position)
    : zenitra::FileError(QStringLiteral("%1 karakteri Windows-1254 kod sayfasında yok")
                             .arg(characterName(character))),
      character_(character), position_(position)
{
}

QByteArray toWindows1254(const QString& text)
{
    Conversion conversion(kCodePage, kTextUnits);
    const char* begin = reinterpret_cast<const char*>(text.constData());
    const char* in = begin;
    size_t inLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    // Every character the code page holds is one byte.
    QByteArray bytes(text.size(), Qt::Uninitialized);
    char* out = bytes.data();
    size_t outLeft = static_cast<size_t>(bytes.size());
    const auto grow = [&](qsizetype more) {
        const qsizetype written = out - bytes.data();
        bytes.resize(bytes.size() + more);
        out = bytes.data() + written;
        outLeft = static_cast<size_t>(bytes.size() - written);
    };
    while (inLeft > 0 && !conversion.run(in, inLeft, out, outLeft)) {
        if (errno == E2BIG) {
            grow(bytes.size() + 16);
            continue;
        }
        const qsizetype position = (in - begin) / static_cast<qsizetype>(sizeof(char16_t));
        const char32_t character = characterAt(text, position);
        if (!undefinedInCodePage(character))
            throw NotInCodePage(character, position);
        if (outLeft == 0)
            grow(16);
        *out++ = static_cast<char>(character);
        --outLeft;
        in += sizeof(char16_t);
        inLeft -= sizeof(char16_t);
    }
    bytes.resize(out - bytes.data());
    // iconv drops a few characters without a word (the tag characters from
    // U+E0000); a character that does not come back was not held.
    const QString back = fromWindows1254(bytes);
    if (back != text) {
        const auto differ = std::mismatch(text.cbegin(), text.cend(), back.cbegin(), back.cend());
        const qsizetype position = differ.first - text.cbegin();
        throw NotInCodePage(characterAt(text, position), position);
    }
    return bytes;
}

QString fromWindows1254(const QByteArray& bytes)
{
    Conversion conversion(kTextUnits, kCodePage);
    const char* in = bytes.constData();
    size_t inLeft = static_cast<size_t>(bytes.size());
    // Every byte the code page defines is one character of the basic plane.
    QString text(bytes.size(), Qt::Uninitialized);
    char* begin = reinterpret_cast<char*>(text.data());
    char* out = begin;
    size_t outLeft = static_cast<size_t>(text.size()) * sizeof(char16_t);
    const auto grow = [&](qsizetype more) {
        const qsizetype written = out - begin;
        text.resize(text.size() + more);
        begin = reinterpret_cast<char*>(text.data());
        out = begin + written;
        outLeft =
            static_cast<size_t>(text.size()) * sizeof(char16_t) - static_cast<size_t>(written);
    };
    while (inLeft > 0 && !conversion.run(in, inLeft, out, outLeft)) {
        if (errno == E2BIG) {
            grow(text.size() + 16);
            continue;
        }
        // An undefined byte: it stands for the control character of its number.
        if (outLeft < sizeof(char16_t))
            grow(16);
        const char16_t unit = static_cast<unsigned char>(*in);
        std::memcpy(out, &unit, sizeof unit);
        out += sizeof unit;
        outLeft -= sizeof unit;
        ++in;
        --inLeft;
    }
    text.resize((out - begin) / static_cast<qsizetype>(sizeof(char16_t)));
    return text;
}

QString characterName(char32_t character)
{
    const QString code =
        QStringLiteral("U+%1").arg(static_cast<uint>(character), 4, 16, QLatin1Char('0')).toUpper();
    if (!QChar::isPrint(character))
        return code;
    return QStringLiteral("'%1' (%2)").arg(QString::fromUcs4(&character, 1), code);
}
