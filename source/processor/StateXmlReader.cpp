#include "processor/StateXmlReader.h"

#include <cstring>
#include <vector>

namespace sibilo
{
namespace
{
using Text = juce::String::CharPointerType;

bool isNameCharacter (juce::juce_wchar c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == ':' || c == '.';
}

bool startsWith (Text p, const char* prefix)
{
    return p.compareUpTo (juce::CharPointer_ASCII (prefix), (int) std::strlen (prefix)) == 0;
}

// Moves past the next `terminator`; false (at the end of the text) if there is none.
bool skipPast (Text& p, const char* terminator)
{
    const auto length = (int) std::strlen (terminator);
    for (; ! p.isEmpty(); ++p)
        if (startsWith (p, terminator))
        {
            p += length;
            return true;
        }
    return false;
}

void skipWhitespace (Text& p)
{
    while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
        ++p;
}

// Skips white space, comments and processing instructions (the XML declaration among
// them); false on one that is not closed.
bool skipMiscellany (Text& p)
{
    for (;;)
    {
        skipWhitespace (p);
        if (startsWith (p, "<!--"))
        {
            if (! skipPast (p, "-->"))
                return false;
        }
        else if (startsWith (p, "<?"))
        {
            if (! skipPast (p, "?>"))
                return false;
        }
        else
            return true;
    }
}

juce::String readName (Text& p)
{
    const auto start = p;
    while (! p.isEmpty() && isNameCharacter (*p))
        ++p;
    return juce::String (start, p);
}

// A character reference or one of the five predefined entities after '&', appended to
// `out`; an '&' that starts neither stands for itself.
void readReference (Text& p, juce::String& out)
{
    struct Named
    {
        const char* name;
        juce::juce_wchar character;
    };
    constexpr Named named[] = { { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' } };

    ++p; // the '&'
    for (const auto& entity : named)
        if (p.compareIgnoreCaseUpTo (juce::CharPointer_ASCII (entity.name), (int) std::strlen (entity.name)) == 0)
        {
            p += (int) std::strlen (entity.name);
            out << juce::String::charToString (entity.character);
            return;
        }

    if (*p == '#')
    {
        auto q = p + 1;
        const bool hex = *q == 'x' || *q == 'X';
        if (hex)
            ++q;

        constexpr int maximumDigits = 8;
        uint32_t code = 0;
        int digits = 0;
        for (; digits <= maximumDigits && ! q.isEmpty() && *q != ';'; ++q, ++digits)
        {
            const int value = hex ? juce::CharacterFunctions::getHexDigitValue (*q)
                                  : (*q >= '0' && *q <= '9' ? (int) (*q - '0') : -1);
            if (value < 0)
                break;
            code = code * (hex ? 16u : 10u) + (uint32_t) value;
        }

        if (digits > 0 && digits <= maximumDigits && *q == ';')
        {
            const bool valid = code != 0 && code <= 0x10FFFF && ! (code >= 0xD800 && code <= 0xDFFF);
            out << juce::String::charToString (valid ? (juce::juce_wchar) code : (juce::juce_wchar) 0xFFFD);
            p = q + 1;
            return;
        }
    }

    out << '&';
}

// A quoted attribute value; false when it is not closed.
bool readQuoted (Text& p, juce::String& value)
{
    const auto quote = *p;
    ++p;
    juce::String::CharPointerType runStart = p;
    while (! p.isEmpty() && *p != quote)
    {
        if (*p == '&')
        {
            value << juce::String (runStart, p);
            readReference (p, value);
            runStart = p;
        }
        else
            ++p;
    }
    if (p.isEmpty())
        return false;
    value << juce::String (runStart, p);
    ++p;
    return true;
}

// After '<' and the element's name: its attributes up to '>' or "/>". Returns false
// on anything else; `closed` tells an empty element.
bool readAttributes (Text& p, juce::XmlElement& element, bool& closed)
{
    for (;;)
    {
        skipWhitespace (p);
        if (startsWith (p, "/>"))
        {
            p += 2;
            closed = true;
            return true;
        }
        if (*p == '>')
        {
            ++p;
            closed = false;
            return true;
        }

        const auto name = readName (p);
        if (name.isEmpty())
            return false;
        skipWhitespace (p);
        if (*p != '=')
            return false;
        ++p;
        skipWhitespace (p);
        if (*p != '"' && *p != '\'')
            return false;

        juce::String value;
        if (! readQuoted (p, value))
            return false;
        element.setAttribute (juce::Identifier (name), value);
    }
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const juce::String& text, int maximumNesting)
{
    auto p = text.getCharPointer();
    if (*p == 0xFEFF)
        ++p; // a byte order mark

    if (! skipMiscellany (p) || *p != '<')
        return nullptr;

    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> open; // the elements whose end tag is still to come

    while (! p.isEmpty())
    {
        if (startsWith (p, "<!--"))
        {
            if (! skipPast (p, "-->"))
                return nullptr;
        }
        else if (startsWith (p, "<?"))
        {
            if (! skipPast (p, "?>"))
                return nullptr;
        }
        else if (startsWith (p, "<![CDATA["))
        {
            if (open.empty() || ! skipPast (p, "]]>"))
                return nullptr;
        }
        else if (startsWith (p, "</"))
        {
            p += 2;
            const auto name = readName (p);
            skipWhitespace (p);
            if (open.empty() || name != open.back()->getTagName() || *p != '>')
                return nullptr;
            ++p;
            open.pop_back();
            if (open.empty())
                return root; // anything after the root element is not read
        }
        else if (*p == '<')
        {
            ++p;
            const auto name = readName (p);
            if (name.isEmpty() || (int) open.size() >= maximumNesting)
                return nullptr; // a declaration (<!DOCTYPE, <!ENTITY), a stray '<', or too deep

            auto element = std::make_unique<juce::XmlElement> (name);
            bool closed = false;
            if (! readAttributes (p, *element, closed))
                return nullptr;

            auto* added = element.get();
            if (open.empty())
                root = std::move (element);
            else
                open.back()->addChildElement (element.release());

            if (closed && open.empty())
                return root;
            if (! closed)
                open.push_back (added);
        }
        else if (open.empty())
            return nullptr; // text before the root element
        else
            ++p; // text between elements carries nothing of a state
    }

    return nullptr; // the text ended inside an element
}
} // namespace sibilo
