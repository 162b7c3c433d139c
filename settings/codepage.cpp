#include "settings/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace {

// The length of the UTF-8 sequence that starts with `lead`.
int utf8Length(char lead)
{
    const auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xF0)
        return 4;
    if (byte >= 0xE0)
        return 3;
    if (byte >= 0xC0)
        return 2;
    return 1;
}

// One iconv conversion of a whole buffer. A character the target cannot hold,
// or a byte the source does not define, becomes '?' rather than ending the text.
QByteArray convert(const char* to, const char* from, bool fromUtf8, const QByteArray& input,
                   const QByteArray& replacement)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    QByteArray output;
    output.reserve(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[1024];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = iconv(cd, &in, &inLeft, &out, &outLeft);
        output.append(buffer, static_cast<qsizetype>(out - buffer));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL: skip one unconvertible character of the source.
            output.append(replacement);
            const int skip = fromUtf8 ? utf8Length(*in) : 1;
            in += skip;
            inLeft -= std::min<size_t>(inLeft, static_cast<size_t>(skip));
        }
    }
    iconv_close(cd);
    return output;
}

} // namespace

QByteArray toWindows1254(const QString& text)
{
    return convert("WINDOWS-1254", "UTF-8", true, text.toUtf8(), QByteArrayLiteral("?"));
}

QString fromWindows1254(const QByteArray& bytes)
{
    return QString::fromUtf8(
        convert("UTF-8", "WINDOWS-1254", false, bytes, QByteArrayLiteral("\xEF\xBF\xBD")));
}
