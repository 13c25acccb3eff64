#pragma once

#include <pybind11/pybind11.h>

namespace sibilo::python
{
namespace py = pybind11;

// The module's parts, each adding its functions and classes with their docstrings.
void bindParameters (py::module_& module);
void bindRender (py::module_& module);
void bindProcessor (py::module_& module);
void bindRecords (py::module_& module);
} // namespace sibilo::python
