#pragma once

#include <string>
#include <vector>

namespace sibilo::render
{
// One statement of a Turtle document, its URIs made absolute (prefixes expanded,
// relative URIs resolved against the document's base).
struct TurtleStatement
{
    std::string subject, predicate, object;
    bool objectIsLiteral = false;
};

// Reads a Turtle document. Returns false when the text is not Turtle (nothing parsed).
bool readTurtle (const std::string& text, const std::string& baseUri, std::vector<TurtleStatement>& statements);
} // namespace sibilo::render
