#include "processor/StatePersistence.h"

#include "engine/settings/ParameterTable.h"
#include "processor/StateXmlReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace sibilo
{
namespace StatePersistence
{
namespace
{
constexpr uint32_t stateMagic = 0x21324356; // "VC2!"
constexpr int headerSize = 8;

// A saved state is a few kilobytes; anything this large is not one of ours, and
// parsing and migrating it would stall the host.
constexpr int64_t maximumXmlBytes = 1 << 20;
constexpr int maximumNesting = 32;

// Migration defaults for entries missing from states of earlier versions. Two differ
// from the layout defaults on purpose: such states were made with "128 Fast" and the
// reference carrier width.
struct MigrationDefault
{
    const char* id;
    double value;
};
constexpr MigrationDefault laterParameters[] = {
    { ParameterIds::mode, 0.0 },      { ParameterIds::fftSize, 3.0 },
    { ParameterIds::fftFrame, 0.0 },  { ParameterIds::carrier, 0.0 },
    { ParameterIds::fftLowMs, 0.0 },  { ParameterIds::sampleRate, 384000.0 },
    { ParameterIds::bitDepth, 32.0 }, { ParameterIds::carrierBandwidth, 100.0 },
};

uint32_t readLittleEndian32 (const uint8_t* p)
{
    return (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
}

// UTF-8 to a JUCE string within the given bytes; stops at a zero byte, and every byte
// that does not start a valid sequence becomes U+FFFD.
juce::String decodeUtf8 (const uint8_t* bytes, int64_t length)
{
    std::u32string out;
    out.reserve ((size_t) length);

    int64_t i = 0;
    while (i < length && bytes[i] != 0)
    {
        const uint8_t b = bytes[i];
        int extra = 0;
        char32_t c = 0;
        char32_t minimum = 0;

        // clang-format off
        if (b < 0x80)        { c = b; }
        else if (b >= 0xC2 && b <= 0xDF) { extra = 1; c = b & 0x1Fu; minimum = 0x80; }
        else if (b >= 0xE0 && b <= 0xEF) { extra = 2; c = b & 0x0Fu; minimum = 0x800; }
        else if (b >= 0xF0 && b <= 0xF4) { extra = 3; c = b & 0x07u; minimum = 0x10000; }
        else                 { out.push_back (0xFFFD); ++i; continue; }
        // clang-format on

        bool valid = i + extra < length;
        for (int k = 1; valid && k <= extra; ++k)
        {
            const uint8_t next = bytes[i + k];
            valid = (next & 0xC0u) == 0x80u;
            c = (c << 6) | (next & 0x3Fu);
        }
        valid = valid && c >= minimum && c <= 0x10FFFF && ! (c >= 0xD800 && c <= 0xDFFF);

        if (valid)
        {
            out.push_back (c);
            i += 1 + extra;
        }
        else
        {
            out.push_back (0xFFFD);
            ++i;
        }
    }

    out.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (reinterpret_cast<const juce::juce_wchar*> (out.data())));
}

// Whether a stored value already is this count, as text or as a number. Such a value
// stays as it was written, so that a state this plug-in saved loads and saves again
// byte for byte (the parameter tree writes counts as "24.0").
bool holdsExactly (const juce::var& stored, int64_t count)
{
    if (stored.isString())
        return stored.toString() == juce::var ((int) count).toString()
               || stored.toString() == juce::var ((double) count).toString();
    return (stored.isInt() || stored.isInt64() || stored.isDouble()) && (double) stored == (double) count;
}

bool hasChildWithId (const juce::ValueTree& tree, const juce::String& id)
{
    for (const auto& child : tree)
        if (child.getProperty ("id").toString() == id)
            return true;
    return false;
}

void appendParameterEntry (juce::ValueTree& tree, const juce::String& id, double value)
{
    juce::ValueTree entry ("PARAM");
    entry.setProperty ("id", id, nullptr);
    entry.setProperty ("value", value, nullptr);
    tree.appendChild (entry, nullptr);
}

// A stored value as an integer: numbers truncated toward zero, text by its leading
// integer, anything else 0.
int64_t storedInteger (const juce::var& value)
{
    if (value.isString())
        return leadingInteger (value.toString());

    if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
    {
        const double d = (double) value;
        if (! std::isfinite (d))
            return 0;
        return (int64_t) std::clamp (std::trunc (d), -9.0e18, 9.0e18);
    }
    return 0;
}
} // namespace

int64_t leadingInteger (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    bool negative = false;
    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    constexpr int64_t limit = std::numeric_limits<int64_t>::max() / 10 - 10;
    int64_t v = 0;
    while (*p >= '0' && *p <= '9')
    {
        if (v < limit)
            v = v * 10 + (int64_t) (*p - '0');
        ++p;
    }
    return negative ? -v : v;
}

std::unique_ptr<juce::XmlElement> unwrapStateXml (const void* data, int64_t sizeInBytes)
{
    if (data == nullptr || sizeInBytes < headerSize + 1)
        return nullptr;

    const auto* bytes = static_cast<const uint8_t*> (data);
    if (readLittleEndian32 (bytes) != stateMagic)
        return nullptr;

    const auto declaredLength = (int32_t) readLittleEndian32 (bytes + 4);
    if (declaredLength <= 0)
        return nullptr;

    const int64_t length = std::min (sizeInBytes - headerSize, (int64_t) declaredLength);
    if (length > maximumXmlBytes)
        return nullptr;

    // Our own reader, not the framework's: that one spins forever on some damaged
    // texts (a processing instruction followed by text inside an element), which would
    // freeze the host while it opens a project.
    return readStateXml (decodeUtf8 (bytes + headerSize, length), maximumNesting);
}

void migrateState (juce::ValueTree& tree)
{
    for (int n = 1; n <= maxBands; ++n)
    {
        const juce::String id (bandGainParameterId (n));
        if (! hasChildWithId (tree, id))
            appendParameterEntry (tree, id, 0.0);
    }

    for (const auto& row : laterParameters)
        if (! hasChildWithId (tree, row.id))
            appendParameterEntry (tree, row.id, row.value);

    const juce::String bandGainPrefix ("bandGain");
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        auto child = tree.getChild (i);
        const auto id = child.getProperty ("id").toString();

        if (id.startsWith (bandGainPrefix))
        {
            if (leadingInteger (id.substring (bandGainPrefix.length())) > maxBands)
                tree.removeChild (i, nullptr);
        }
        else if (id == ParameterIds::bands)
        {
            const auto stored = child.getProperty ("value");
            const auto count = std::clamp<int64_t> (storedInteger (stored), 1, maxBands);
            if (! holdsExactly (stored, count))
                child.setProperty ("value", (int) count, nullptr);
        }
    }
}

std::optional<LoadedState> readState (const void* data, int64_t sizeInBytes)
{
    const auto xml = unwrapStateXml (data, sizeInBytes);
    // The root tag is compared ignoring letter case, as JUCE's tag comparison does (without
    // its debug assertion for a case-only match).
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return std::nullopt;

    auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid())
        return std::nullopt;

    migrateState (tree);
    const auto code = tree.getProperty (languageAttribute, "en").toString();
    return LoadedState { tree, uiLanguageFromCode (code.toStdString()) };
}
} // namespace StatePersistence
} // namespace sibilo
