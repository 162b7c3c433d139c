#include "views/jpegimage.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t first

#include <jpeglib.h>

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to decodeJpeg instead of ending the process.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf back;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void leaveOnError(j_common_ptr info)
{
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->back, 1);
}

// Warnings (a damaged but readable stream) are not worth a word.
void ignoreWarning(j_common_ptr /*info*/, int /*level*/)
{
}

// Everything that holds a destructor lives outside the jump's reach: the
// decoder writes into `image`, made before setjmp and only filled after.
bool decodeInto(const QByteArray& bytes, jpeg_decompress_struct& info, ErrorManager& errors,
                QImage& image)
{
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = leaveOnError;
    errors.base.emit_message = ignoreWarning;
    if (setjmp(errors.back) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);

    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                   QImage::Format_RGB888);
    if (image.isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

JpegResult decodeJpeg(const QByteArray& bytes)
{
    JpegResult result;
    if (bytes.isEmpty()) {
        result.error = QStringLiteral("Empty input file");
        return result;
    }
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    QImage image;
    if (!decodeInto(bytes, info, errors, image)) {
        result.error = errors.message[0] != '\0' ? QString::fromLocal8Bit(errors.message)
                                                 : QStringLiteral("Not enough memory");
        return result;
    }
    result.image = image.convertToFormat(QImage::Format_RGB32);
    return result;
}
