/*
 * With no put area set, single characters reach overflow, which hands them to the write(2) loop in
 * xsputn that blocks of text enter directly.
 */
#include "port/statelogfile.h"

#include <unistd.h>

#include <cerrno>

StateLogFile::StateLogFile(int fd) : buffer_(fd), stream_(&buffer_)
{
}

StateLogFile::~StateLogFile()
{
    ::close(buffer_.fd());
}

std::streamsize StateLogFile::Buffer::xsputn(const char* data, std::streamsize count)
{
    std::streamsize done = 0;
    while (done < count) {
        const ssize_t written = ::write(fd_, data + done, static_cast<size_t>(count - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break; // errno says why; the stream sets badbit for the short count
        // After a short write, say 30 of 80 bytes, the next pass sends the remaining 50.
        done += written;
    }
    return done;
}

std::streambuf::int_type StateLogFile::Buffer::overflow(int_type c)
{
    // An eof argument carries no character: nothing is written, and a non-eof value reports
    // success.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}
