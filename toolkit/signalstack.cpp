#include "toolkit/signalstack.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

// A crash handler takes little, but the system's own figure can be smaller
// than the room the C library's calls in it want.
constexpr std::size_t kLeast = 64 * 1024;

} // namespace

// One page below the stack is left unmapped: a handler that overflows this
// stack too faults there rather than writing over whatever lies beneath.
ThreadSignalStack::ThreadSignalStack()
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t wanted = std::max<std::size_t>(SIGSTKSZ, kLeast);
    const std::size_t size = (wanted + page - 1) / page * page;
    mappingSize_ = size + page;
    mapping_ = ::mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping_ == MAP_FAILED)
        throw std::system_error(errno, std::generic_category(), "ThreadSignalStack: mmap");
    char* const base = static_cast<char*>(mapping_);
    stack_t stack = {};
    stack.ss_sp = base + page;
    stack.ss_size = size;
    if (::mprotect(base, page, PROT_NONE) != 0 || ::sigaltstack(&stack, nullptr) != 0) {
        const int error = errno;
        ::munmap(mapping_, mappingSize_);
        throw std::system_error(error, std::generic_category(), "ThreadSignalStack: sigaltstack");
    }
}

ThreadSignalStack::~ThreadSignalStack()
{
    stack_t off = {};
    off.ss_flags = SS_DISABLE;
    ::sigaltstack(&off, nullptr);
    ::munmap(mapping_, mappingSize_);
}
