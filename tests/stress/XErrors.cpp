/*
 * Installs a process-wide Xlib error handler that only counts; Xlib ignores its return value, and
 * the count never resets.
 */
#include "XErrors.h"

#include <atomic>

#include <X11/Xlib.h>

namespace sibilo::stress
{
namespace
{
std::atomic<int> errors { 0 };

int countError (Display*, XErrorEvent*)
{
    ++errors;
    return 0;
}
} // namespace

void tolerateXErrors()
{
    XSetErrorHandler (countError);
}

int toleratedXErrors()
{
    return errors.load();
}
} // namespace sibilo::stress
