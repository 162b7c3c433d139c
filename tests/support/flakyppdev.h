#pragma once

#include "port/ppdevport.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>

// A kernel whose status reads fail while `failing` is set: a port that
// starts failing while the program runs (an adapter pulled out).
class FlakySystem : public PpdevSystem
{
public:
    bool failing = false;

    int open(const char*, int) override { return 7; }
    int close(int) override { return 0; }
    int ioctl(int, unsigned long request, void* arg) override
    {
        if (request == PPRSTATUS) {
            if (failing) {
                errno = ENODEV;
                return -1;
            }
            *static_cast<unsigned char*>(arg) = 0x10;
        }
        return 0;
    }
};
