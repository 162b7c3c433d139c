#pragma once

#include <ostream>
#include <streambuf>

// The simulated tracker's state log as a stream over a file descriptor,
// unbuffered: every line goes out in one write(2) as it is put, so a line of
// the simulator's lock-free path, written to the same descriptor from a
// signal handler, never lands inside another line or ahead of one still
// waiting in a buffer. A failing write sets the stream's badbit and leaves
// errno as the system set it.
class StateLogFile
{
public:
    // Takes the descriptor over; it is closed with the object.
    explicit StateLogFile(int fd);
    ~StateLogFile();

    StateLogFile(const StateLogFile&) = delete;
    StateLogFile& operator=(const StateLogFile&) = delete;

    std::ostream& stream() { return stream_; }
    int fd() const { return buffer_.fd(); }

private:
    class Buffer : public std::streambuf
    {
    public:
        explicit Buffer(int fd) : fd_(fd) {}
        int fd() const { return fd_; }

    protected:
        std::streamsize xsputn(const char* data, std::streamsize count) override;
        int_type overflow(int_type c) override;

    private:
        int fd_;
    };

    Buffer buffer_;
    std::ostream stream_;
};
