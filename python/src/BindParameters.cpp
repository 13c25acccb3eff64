/*
 * Shows the plug-in's parameter table to Python as a list of read-only Parameter objects.
 * parameterInfos copies each row into a ParameterInfo, turning the table's float constants into
 * clean decimals on the way. The bindings then hand the numbers out through ParameterInfo::number,
 * which picks int or float by the parameter's kind. The kind text therefore decides the Python
 * type as well as what is displayed.
 */
#include "Bindings.h"
#include "ParameterUnits.h"

#include "engine/settings/ParameterTable.h"

#include <pybind11/stl.h>

#include <cmath>

namespace sibilo::python
{
namespace
{
// One row of the parameter table as Python sees it.
struct ParameterInfo
{
    // The row's position in the table, set by parameterInfos.
    int index = 0;
    std::string id, name, kind, unit;
    // Held as double for every kind; number() chooses the Python type when a value is read.
    double minimum = 0.0, maximum = 0.0, step = 0.0, defaultValue = 0.0;
    std::vector<std::string> choices;

    // Counts, switches and choices are whole numbers in Python too.
    py::object number (double value) const
    {
        if (kind == "float")
            return py::float_ (value);
        // The cast drops any fraction, which loses nothing here because parameterInfos rounds the
        // values of these kinds to whole numbers first.
        return py::int_ ((long long) value);
    }
};

// The returned texts are compared elsewhere: number() looks for "float" and the repr for "choice",
// so a changed name has to change there too.
const char* kindName (ParameterKind kind)
{
    switch (kind)
    {
        case ParameterKind::integer: return "int";
        case ParameterKind::decimal: return "float";
        case ParameterKind::toggle: return "bool";
        case ParameterKind::choice: return "choice";
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so a
    // compiler can warn when a new kind is not handled.
    return "float";
}

// A float constant (0.1f, 86.2f) as the decimal it stands for: rounded to as many
// decimals as the parameter's step has.
double asDecimal (float value, float step)
{
    // A step of 0.1 gives 1 decimal, 0.01 gives 2, and 1 or more gives 0. The small subtraction
    // guards against rounding noise: if -log10 of 0.01f came out a hair above 2, ceil alone would
    // make it 3. The step must be above zero, as its logarithm is taken.
    const int decimals = step >= 1.0f ? 0 : (int) std::ceil (-std::log10 (step) - 1.0e-6);
    const double scale = std::pow (10.0, decimals);
    // 86.2f is really about 86.199997; times 10 and rounded it is 862, and divided by 10 it is the
    // double nearest 86.2. Widening the float directly would show the stray digits in Python.
    return std::round ((double) value * scale) / scale;
}

// Builds a new list on each call, holding copies of the table's texts, so nothing in Python
// depends on the table itself.
std::vector<ParameterInfo> parameterInfos()
{
    std::vector<ParameterInfo> infos;
    const auto& table = parameterTable();
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& spec = table[i];
        ParameterInfo info;
        info.index = (int) i;
        info.id = spec.id;
        info.name = spec.name;
        info.kind = kindName (spec.kind);
        info.unit = parameterUnit (spec.id);
        // Only decimals use the table's own step. Counts, switches and choices take 1, which makes
        // asDecimal round them to whole numbers.
        const float step = spec.kind == ParameterKind::decimal ? spec.step : 1.0f;
        info.minimum = asDecimal (spec.minimum, step);
        info.maximum = asDecimal (spec.maximum, step);
        info.step = asDecimal (step, step);
        info.defaultValue = asDecimal (spec.defaultValue, step);
        info.choices = spec.choices;
        infos.push_back (std::move (info));
    }
    return infos;
}
} // namespace

// The numeric attributes are properties rather than plain fields, so that each read passes through
// number(). The choices are given out as a tuple, which Python code cannot alter.
void bindParameters (py::module_& m)
{
    py::class_<ParameterInfo> (m, "Parameter", R"(One of the plug-in's 145 parameters.

Attributes:
    index: its position in host order (what ``sibilo-render --list`` numbers).
    id: the ID that ``render(settings=...)`` and ``Processor.set`` take.
    name: the name a host shows.
    kind: "int", "float", "bool" or "choice".
    minimum, maximum: the range of plain values (item indices for a choice).
    step: the step values snap to (1 for whole numbers, 0.1 for most gains).
    default: the plain value of a fresh plug-in (an item index for a choice).
    choices: the item texts of a choice, in index order; empty otherwise.
    unit: "Hz", "ms", "dB", "%" or "bits"; empty for counts, switches and choices.)")
        .def_readonly ("index", &ParameterInfo::index)
        .def_readonly ("id", &ParameterInfo::id)
        .def_readonly ("name", &ParameterInfo::name)
        .def_readonly ("kind", &ParameterInfo::kind)
        .def_property_readonly ("minimum", [] (const ParameterInfo& p) { return p.number (p.minimum); })
        .def_property_readonly ("maximum", [] (const ParameterInfo& p) { return p.number (p.maximum); })
        .def_property_readonly ("step", [] (const ParameterInfo& p) { return p.number (p.step); })
        .def_property_readonly ("default", [] (const ParameterInfo& p) { return p.number (p.defaultValue); })
        .def_property_readonly ("choices", [] (const ParameterInfo& p) { return py::tuple (py::cast (p.choices)); })
        .def_readonly ("unit", &ParameterInfo::unit)
        .def ("__repr__", [] (const ParameterInfo& p) {
            // A decimal from -60 to 12 dB ends in "float -60.0..12.0 dB, default 0.0>", while a
            // choice shows its item count instead of a range: "choice of 4 items, default 0>".
            std::string text = "<Parameter " + std::to_string (p.index) + " " + p.id + " \"" + p.name + "\" " + p.kind;
            if (p.kind == "choice")
                text += " of " + std::to_string (p.choices.size()) + " items";
            else
                text += " " + py::repr (p.number (p.minimum)).cast<std::string>() + ".."
                        + py::repr (p.number (p.maximum)).cast<std::string>() + (p.unit.empty() ? "" : " " + p.unit);
            return text + ", default " + py::repr (p.number (p.defaultValue)).cast<std::string>() + ">";
        });

    // The vector reaches Python as a list through the conversions in pybind11/stl.h.
    m.def ("parameters", &parameterInfos, R"(The parameter table, in host order.

Every parameter with its ID, name, kind, range, step, default, choices and unit:
what ``sibilo-render --list`` prints. Values given to ``render(settings=...)`` and
``Processor.set`` are plain values in these units; choices take the item index
or its text.

>>> [p.id for p in parameters()][:3]
['bands', 'start', 'end'])");
}
} // namespace sibilo::python
