#pragma once

#include <string>

namespace sibilo::python
{
// The unit a parameter's plain value is in ("Hz", "ms", "dB", "%", "bits"), empty for
// counts, switches and choices. The parameters carry no unit text of their own (hosts
// show bare numbers); like the editor, this front end names the units itself.
std::string parameterUnit (const std::string& id);
} // namespace sibilo::python
