/*
 * Turns a HandlerError into a message box; other exception types pass through.
 */
#include "toolkit/handlerguard.h"

#include "toolkit/errors.h"

void runHandler(Dialogs& dialogs, const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const zenitra::HandlerError& error) {
        dialogs.message(error.text());
    }
}
