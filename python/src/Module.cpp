// vestral_sibilo._core: the plug-in's processor for Python, through the renderer's code.

#include "Bindings.h"
#include "JuceRuntime.h"

#include "render/Refusal.h"

namespace py = pybind11;

PYBIND11_MODULE (_core, module)
{
    module.doc() = "The Vestral Sibilo processor, the same code the plug-in and sibilo-render run.";
    module.attr ("__version__") = SIBILO_VERSION_STRING;

    sibilo::python::startJuceRuntime();

    // What the renderer refuses (a bad value, an unknown parameter, a broken state or
    // record) is a ValueError with the renderer's own words.
    py::register_exception_translator ([] (std::exception_ptr thrown) {
        try
        {
            if (thrown)
                std::rethrow_exception (thrown);
        }
        catch (const sibilo::render::Refusal& refusal)
        {
            PyErr_SetString (PyExc_ValueError, refusal.what());
        }
    });

    sibilo::python::bindParameters (module);
    sibilo::python::bindRender (module);
    sibilo::python::bindProcessor (module);
    sibilo::python::bindRecords (module);
}
