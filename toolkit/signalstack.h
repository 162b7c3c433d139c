#pragma once

#include <cstddef>

// A signal stack of the calling thread's own, from construction to
// destruction. The crash handlers run on it (SA_ONSTACK): a thread that has
// overflowed its stack has no room left there for a handler, and without one
// the kernel ends the program before any handler can switch a line off.
// Every thread the program makes sets one up first thing.
//
// Made and destroyed on the same thread, and nested in none: the destructor
// switches the thread's signal stack off and gives the memory back.
class ThreadSignalStack
{
public:
    // Throws std::system_error when the memory cannot be had or the system
    // refuses the stack.
    ThreadSignalStack();
    ~ThreadSignalStack();

    ThreadSignalStack(const ThreadSignalStack&) = delete;
    ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

private:
    void* mapping_ = nullptr;
    std::size_t mappingSize_ = 0;
};
