#pragma once

#include <stdexcept>

namespace sibilo::render
{
// A request the renderer turns down because of what the user asked for (a bad
// option, a file it cannot use), as opposed to something failing on the way.
// The message says why, in words meant for the user.
struct Refusal : std::runtime_error
{
    using std::runtime_error::runtime_error;
};
} // namespace sibilo::render
