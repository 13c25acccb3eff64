#pragma once

namespace sibilo::stress
{
// Under Xvfb without a window manager, putting a window on the screen can raise X
// errors (a window-manager property the server does not know). Xlib's default handler
// ends the process, and a plug-in binary that unloads its copy of the framework puts
// that handler back; this one counts the error and carries on. Call before showing a
// window.
void tolerateXErrors();
int toleratedXErrors();
} // namespace sibilo::stress
