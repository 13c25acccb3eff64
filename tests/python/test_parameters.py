"""parameters(): the table sibilo-render --list prints."""

import re

import vestral_sibilo as vs
from conftest import run_renderer


def listed_rows():
    """sibilo-render --list as dicts of its columns, found from the heading's words."""
    lines = run_renderer("--list").stdout.splitlines()
    heading = lines[0]
    names = ["#", "ID", "Value", "Name", "Default", "Accepts"]
    starts = [heading.index(name) if name != "#" else 0 for name in names]
    ends = starts[1:] + [None]
    return [{name: line[start:end].strip() for name, start, end in zip(names, starts, ends)} for line in lines[1:]]


def test_parameters_are_what_the_renderer_lists():
    rows = listed_rows()
    table = vs.parameters()
    assert len(table) == len(rows) == 145

    for p, row in zip(table, rows):
        assert (p.index, p.id, p.name) == (int(row["#"]), row["ID"], row["Name"])
        accepts, default = row["Accepts"], row["Default"]
        if p.kind == "choice":
            assert [(int(i), text) for i, text in re.findall(r'(\d+) "([^"]*)"', accepts)] == list(enumerate(p.choices))
            assert default == f'{p.default} "{p.choices[p.default]}"'
            assert (p.minimum, p.maximum, p.unit) == (0, len(p.choices) - 1, "")
        elif p.kind == "bool":
            assert accepts == "0/1, on/off or true/false"
            assert default == f"{p.default} ({'on' if p.default else 'off'})"
        else:
            numbers = re.fullmatch(r"(\S+) to (\S+)(?: \(whole numbers\)| in steps of (\S+))", accepts)
            assert numbers, accepts
            assert (float(numbers[1]), float(numbers[2])) == (p.minimum, p.maximum)
            assert float(numbers[3] or 1) == p.step
            assert float(default) == p.default
            assert p.kind == ("int" if "whole numbers" in accepts else "float")

    units = {p.id: p.unit for p in table}
    assert (units["start"], units["attack"], units["gain"], units["bandGain128"], units["bands"]) == (
        "Hz", "ms", "dB", "dB", "")
