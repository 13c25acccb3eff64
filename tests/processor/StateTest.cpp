#include "engine/pipeline/BlockPipeline.h"
#include "processor/ParameterLayout.h"
#include "processor/StatePersistence.h"
#include "support/ProcessorHelpers.h"
#include "support/StateCorpus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using namespace sibilo;
using namespace sibilo::testing;

namespace
{
juce::MemoryBlock saveState (SibiloProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void loadState (SibiloProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Wraps XML text the way the plug-in saves it.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto xml = juce::parseXML (xmlText);
    EXPECT_NE (xml, nullptr) << xmlText;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::MemoryBlock rawBlock (uint32_t magic, int32_t length, const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    out.writeInt (length);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

float plainValue (SibiloProcessor& p, const juce::String& id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

// Every parameter's plain value, in host order.
std::vector<float> allValues (SibiloProcessor& p)
{
    std::vector<float> values;
    for (auto* parameter : p.getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            values.push_back (plainValue (p, withId->getParameterID()));
    return values;
}

// Every parameter moved away from its default, deterministically.
void scrambleParameters (SibiloProcessor& p, uint32_t seed)
{
    for (auto* parameter : p.getParameters())
    {
        seed = seed * 1664525u + 1013904223u;
        parameter->setValueNotifyingHost ((float) ((seed >> 8) & 0xFFFF) / 65535.0f);
    }
}

// An old state: the given PARAM entries only.
juce::String stateXml (const juce::String& params, const juce::String& rootAttributes = {})
{
    return "<VestralSibiloState " + rootAttributes + ">" + params + "</VestralSibiloState>";
}

juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}
} // namespace

TEST (StateRoundTrip, EveryValueAndTheLanguageComeBack)
{
    SibiloProcessor source;
    scrambleParameters (source, 4242u);
    source.uiLanguage.setRawValue (2);
    const auto block = saveState (source);

    // JUCE's binary wrapper: "VC2!", then the text length, the text, a zero byte.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const juce::String text (static_cast<const char*> (block.getData()) + 8, length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VestralSibiloState"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_TRUE (text.contains ("uiLanguage=\"ja\""));

    SibiloProcessor target;
    loadState (target, block);
    EXPECT_EQ (allValues (target), allValues (source));
    EXPECT_EQ (target.uiLanguage.rawValue(), 2);

    // Saving does not touch the live tree's language property.
    EXPECT_FALSE (source.parameters.state.hasProperty ("uiLanguage"));
}

// A host that restores a project and saves it again must get the same bytes, or it
// marks every project with this plug-in as changed.
TEST (StateRoundTrip, RestoredStateSavesAgainByteForByte)
{
    for (const uint32_t seed : { 7u, 8u, 9u })
    {
        SibiloProcessor source;
        scrambleParameters (source, seed);
        const auto block = saveState (source);

        SibiloProcessor target;
        loadState (target, block);
        EXPECT_TRUE (saveState (target) == block) << "seed " << seed;
    }

    // A repaired band count is stored as a count, and is then stable too.
    SibiloProcessor repaired;
    loadState (repaired, wrap (stateXml (param ("bands", "22.7"))));
    const auto once = saveState (repaired);
    SibiloProcessor again;
    loadState (again, once);
    EXPECT_TRUE (saveState (again) == once);
}

TEST (StateMigration, MissingEntriesTakeTheirMigrationValues)
{
    SibiloProcessor p;
    setParameter (p, "attack", 50.0f);
    setParameter (p, "bandGain70", -20.0f);
    setParameter (p, "fftFrame", 4.0f);
    setParameter (p, "carrierBandwidth", 10.0f);

    // A state of an early version: the first parameters and 64 band gains only.
    juce::String params = param ("bands", "30") + param ("start", "200") + param ("end", "9000");
    for (int n = 1; n <= 64; ++n)
        params += param ("bandGain" + juce::String (n), "-3");
    loadState (p, wrap (stateXml (params)));

    EXPECT_EQ (plainValue (p, "bands"), 30.0f);
    EXPECT_EQ (plainValue (p, "fftFrame"), 0.0f);           // "128 Fast", not the layout default
    EXPECT_EQ (plainValue (p, "carrierBandwidth"), 100.0f); // not 86.2
    EXPECT_EQ (plainValue (p, "bandGain70"), 0.0f);
    EXPECT_EQ (plainValue (p, "bandGain64"), -3.0f);
    EXPECT_EQ (plainValue (p, "attack"), 0.5f); // no migration entry: the default
    EXPECT_EQ (plainValue (p, "sampleRate"), 384000.0f);
    EXPECT_EQ (plainValue (p, "fftSize"), 3.0f);
}

TEST (StateMigration, BandCountIsRepaired)
{
    const std::pair<juce::String, float> cases[] = {
        { param ("bands", "200"), 128.0f },
        { param ("bands", "0"), 1.0f },
        { param ("bands", "abc"), 1.0f },
        { "<PARAM id=\"bands\"/>", 1.0f },
        { param ("bands", "22.7"), 22.0f },
        { param ("bands", "-5"), 1.0f },
        { param ("bands", "99999999999999999999"), 128.0f },
    };
    for (const auto& [entry, expected] : cases)
    {
        SibiloProcessor p;
        loadState (p, wrap (stateXml (entry)));
        EXPECT_EQ (plainValue (p, "bands"), expected) << entry;
    }
}

TEST (StateMigration, BandGainsBeyondTheLastBandAreDropped)
{
    juce::String params;
    for (int n = 1; n <= 256; ++n)
        params += param ("bandGain" + juce::String (n), "-1");
    params += param ("bandGain0", "-7") + param ("bandGain", "-8") + param ("bandGain-3", "-9");

    SibiloProcessor p;
    loadState (p, wrap (stateXml (params)));
    const auto& tree = p.parameters.state;
    const auto has = [&tree] (const juce::String& id) { return tree.getChildWithProperty ("id", id).isValid(); };
    EXPECT_TRUE (has ("bandGain128"));
    EXPECT_FALSE (has ("bandGain129"));
    EXPECT_FALSE (has ("bandGain256"));
    EXPECT_TRUE (has ("bandGain0"));
    EXPECT_TRUE (has ("bandGain"));
    EXPECT_TRUE (has ("bandGain-3"));

    // Entries that match no parameter are saved again unchanged.
    const auto saved = saveState (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    const auto* zero = xml->getChildByAttribute ("id", "bandGain0");
    ASSERT_NE (zero, nullptr);
    EXPECT_EQ (zero->getStringAttribute ("value"), "-7");
    EXPECT_NE (xml->getChildByAttribute ("id", "bandGain"), nullptr);
}

TEST (StateLanguage, CodesSelectTheLanguage)
{
    const std::pair<juce::String, int> cases[] = {
        { "uiLanguage=\"ja\"", 2 }, { "uiLanguage=\"zh\"", 1 }, { "uiLanguage=\"en\"", 0 },
        { "uiLanguage=\"JA\"", 0 }, { "uiLanguage=\"fr\"", 0 }, { "", 0 },
    };
    for (const auto& [attribute, language] : cases)
    {
        SibiloProcessor p;
        p.uiLanguage.setRawValue (1);
        loadState (p, wrap (stateXml (param ("bands", "5"), attribute)));
        EXPECT_EQ (p.uiLanguage.rawValue(), language) << attribute;
    }
}

TEST (StateRefusal, ForeignOrDamagedBlocksChangeNothing)
{
    SibiloProcessor p;
    setParameter (p, "bands", 40.0f);
    setParameter (p, "gain", 3.0f);
    p.uiLanguage.setRawValue (2);
    const auto before = allValues (p);

    const std::string validXml =
        "<VestralSibiloState uiLanguage=\"zh\"><PARAM id=\"bands\" value=\"7\"/></VestralSibiloState>";
    const juce::MemoryBlock refused[] = {
        {},
        juce::MemoryBlock ("VC2!\x10\x00\x00\x00", 8),
        juce::MemoryBlock (validXml.data(), validXml.size()), // bare XML
        wrap ("<OtherPluginState uiLanguage=\"zh\"><PARAM id=\"bands\" value=\"7\"/></OtherPluginState>"),
        rawBlock (0x21324357, (int32_t) validXml.size(), validXml), // wrong magic
        rawBlock (0x21324356, 0, validXml),                         // zero length
        rawBlock (0x21324356, -1, validXml),                        // length that overflows
        rawBlock (0x21324356, (int32_t) 0x80000000u, validXml),
        rawBlock (0x21324356, 5, "no xml at all"),
        rawBlock (0x21324356, 40, "<VestralSibiloState><PARAM id=\"bands\" value=\"7\"/>"), // cut short: unclosed
        rawBlock (0x21324356, 200, "<!DOCTYPE x [<!ENTITY a \"&a;\">]><VestralSibiloState uiLanguage=\"&a;\"/>"),
    };
    for (const auto& block : refused)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (allValues (p), before) << block.getSize();
        EXPECT_EQ (p.uiLanguage.rawValue(), 2) << block.getSize();
    }
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (allValues (p), before);
}

TEST (StateRefusal, RootTagInOtherLetterCaseIsAccepted)
{
    SibiloProcessor p;
    loadState (p,
               wrap ("<vestralsibilostate uiLanguage=\"zh\"><PARAM id=\"bands\" value=\"7\"/></vestralsibilostate>"));
    EXPECT_EQ (plainValue (p, "bands"), 7.0f);
    EXPECT_EQ (p.uiLanguage.rawValue(), 1);
}

TEST (StateRobustness, HostileBlocksAreHandledSafely)
{
    const std::string valid =
        "<VestralSibiloState uiLanguage=\"ja\"><PARAM id=\"bands\" value=\"9\"/></VestralSibiloState>";

    // A length field larger than the data: only what is there is read.
    {
        SibiloProcessor p;
        auto block = rawBlock (0x21324356, 1 << 30, valid);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (plainValue (p, "bands"), 9.0f);
    }

    // Text that is not UTF-8 in a value the plug-in does not know: the rest still loads.
    {
        SibiloProcessor p;
        std::string text =
            "<VestralSibiloState><PARAM id=\"x\" value=\"\xff\xfe\xc3\"/><PARAM id=\"bands\" value=\"11\"/>"
            "<PARAM id=\"gain\" value=\"\xe2\x82\"/></VestralSibiloState>";
        auto block = rawBlock (0x21324356, (int32_t) text.size(), text);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (plainValue (p, "bands"), 11.0f);
    }

    // A multi-byte sequence cut by the end of the data is never read past it.
    {
        SibiloProcessor p;
        std::string text = valid + "\xf0";
        std::vector<char> exact (text.begin(), text.end());
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) exact.size());
        out.write (exact.data(), exact.size());
        auto block = out.getMemoryBlock(); // no trailing zero: the text ends at the block's end
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (plainValue (p, "bands"), 9.0f);
    }

    // Deep nesting and enormous documents are refused without a crash or a long stall.
    {
        SibiloProcessor p;
        std::string deep = "<VestralSibiloState>";
        for (int i = 0; i < 200000; ++i)
            deep += "<a>";
        auto block = rawBlock (0x21324356, (int32_t) deep.size(), deep);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (plainValue (p, "bands"), 22.0f);

        std::string huge = "<VestralSibiloState>";
        while (huge.size() < (3u << 20))
            huge += "<PARAM id=\"bands\" value=\"3\"/>";
        huge += "</VestralSibiloState>";
        block = rawBlock (0x21324356, (int32_t) huge.size(), huge);
        p.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (plainValue (p, "bands"), 22.0f);
    }

    // Values that are not numbers are clamped into range by the parameters.
    {
        SibiloProcessor p;
        loadState (p, wrap (stateXml (param ("gain", "loud") + param ("start", "1e999") + param ("attack", "nan")
                                      + param ("carrier", "-77") + param ("bands", "12"))));
        EXPECT_EQ (plainValue (p, "bands"), 12.0f);
        EXPECT_TRUE (std::isfinite (plainValue (p, "gain")));
        EXPECT_EQ (plainValue (p, "start"), 20000.0f);
        EXPECT_EQ (plainValue (p, "carrier"), 0.0f);
        p.prepareToPlay (48000.0, 256);
        juce::AudioBuffer<float> buffer (2, 256);
        buffer.clear();
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
    }
}

namespace
{
// Loads a block on a thread of its own and says whether the load returned in time. A
// load that does not return keeps the processor: it is given up, not destroyed.
bool loadsWithin (std::unique_ptr<SibiloProcessor>& p, const juce::MemoryBlock& block, std::chrono::seconds limit)
{
    auto finished = std::make_shared<std::atomic<bool>> (false);
    std::thread ([target = p.get(), block, finished] {
        target->setStateInformation (block.getData(), (int) block.getSize());
        *finished = true;
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! *finished && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (! *finished)
        p.release();
    return *finished;
}
} // namespace

// Damaged texts on which the framework's XML parser never returns (a processing
// instruction followed by text inside an element), and the inputs the fuzzer found:
// each load returns at once and changes nothing, or loads what is well formed.
TEST (StateRobustness, DamagedTextsCannotHangTheLoader)
{
    const std::pair<std::string, float> texts[] = {
        { "<VestralSibiloState><?x?>a</VestralSibiloState>", 22.0f },
        { "<VestralSibiloState><PARAM id=\"bands\" value=\"5\"/> <?pi?>text<PARAM/>", 22.0f },
        { "<VestralSibiloState><?x?>a<PARAM id=\"bands\" value=\"5\"/></VestralSibiloState>", 5.0f },
        { "<VestralSibiloState><!--c-->a<![CDATA[<x>]]><PARAM id=\"bands\" value=\"6\"/></VestralSibiloState>", 6.0f },
        { "<VestralSibiloState><PARAM id=\"bands\" value=\"&#x\"/>", 22.0f },
        { "<VestralSibiloState><PARAM id=\"bands\" value=\"&#55;\"/></VestralSibiloState>", 7.0f },
        { "<VestralSibiloState><PARAM id=\"bands\" value=\"8\"/></vestralsibilostate>", 22.0f },
        { "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- saved --><VestralSibiloState uiLanguage='ja'>\n"
          "  <PARAM id='bands' value='9'/>\n</VestralSibiloState>",
          9.0f },
    };
    for (const auto& [text, bands] : texts)
    {
        auto p = std::make_unique<SibiloProcessor>();
        ASSERT_TRUE (loadsWithin (p, rawBlock (0x21324356, (int32_t) text.size(), text), std::chrono::seconds (5)))
            << text;
        EXPECT_EQ (plainValue (*p, "bands"), bands) << text;
    }

    const auto fixtures = juce::File (SIBILO_STATE_REGRESSIONS_DIR).findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_FALSE (fixtures.isEmpty());
    for (const auto& fixture : fixtures)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (fixture.loadFileAsData (block));
        auto p = std::make_unique<SibiloProcessor>();
        EXPECT_TRUE (loadsWithin (p, block, std::chrono::seconds (5))) << fixture.getFileName();
    }
}

// The state fuzzer reads states with the state library alone. Here every input it keeps
// goes through the whole processor: its seeds, the regressions, and the corpus a fuzz
// run leaves behind (SIBILO_STATE_CORPUS_DIR, when there is one). Each loads, leaves
// every value in range and the language valid, and the audio path processes it.
TEST (StateRobustness, FuzzerInputsLoadAndTheAudioPathCopes)
{
    auto inputs = seedStates();
    std::vector<juce::File> files;
    files.push_back (juce::File (SIBILO_STATE_REGRESSIONS_DIR));
    if (const char* corpus = std::getenv ("SIBILO_STATE_CORPUS_DIR"))
        files.push_back (juce::File (corpus));
    for (const auto& folder : files)
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        {
            juce::MemoryBlock block;
            if (file.getSize() <= (1 << 20) && file.loadFileAsData (block))
                inputs.emplace_back (file.getFileName(), block);
        }
    ASSERT_GE (inputs.size(), seedStates().size() + 1);

    auto p = std::make_unique<SibiloProcessor>();
    p->prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    int problems = 0;
    for (const auto& [name, block] : inputs)
    {
        p->setStateInformation (block.getData(), (int) block.getSize());

        bool inRange = p->uiLanguage.rawValue() >= 0 && p->uiLanguage.rawValue() < uiLanguageCount;
        for (auto* parameter : p->getParameters())
            inRange = inRange && parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f;

        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        p->processBlock (buffer, midi);
        bool finite = true;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                finite = finite && std::isfinite (buffer.getSample (ch, i));

        if (! inRange || ! finite)
            ADD_FAILURE() << name << (inRange ? "" : ": a value out of range") << (finite ? "" : ": output not finite");
        problems += inRange && finite ? 0 : 1;
        if (problems > 8)
            break;
    }
}

TEST (StateConcurrency, LoadingWhileAudioRunsGivesTheNextBlockTheWholeSet)
{
    SibiloProcessor p;
    p.prepareToPlay (48000.0, 256);

    SibiloProcessor a, b;
    scrambleParameters (a, 1u);
    scrambleParameters (b, 2u);
    setParameter (a, "sampleRate", 384000.0f);
    setParameter (b, "sampleRate", 384000.0f);
    const auto stateA = saveState (a);
    const auto stateB = saveState (b);

    // The audio thread records the settings its engine actually ran each block with.
    std::mutex usedLock;
    EngineSettings used;
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (running)
        {
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            p.processBlock (buffer, midi);
            auto& pipeline = p.getPipeline();
            {
                const std::lock_guard<std::mutex> hold (usedLock);
                used = pipeline.view().spectralMode ? pipeline.view().spectral.settings
                                                    : pipeline.view().filterBank.settings;
            }
            ++blocks;
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        const bool useA = i % 2 == 0;
        loadState (p, useA ? stateA : stateB);

        // A block that starts after the load has returned runs with exactly the loaded set.
        const int seen = blocks.load();
        while (blocks.load() < seen + 2)
            std::this_thread::yield();

        const auto expected = (useA ? a : b).snapshotSettings();
        const std::lock_guard<std::mutex> hold (usedLock);
        EXPECT_EQ (used.bandCount, expected.bandCount);
        EXPECT_EQ (used.bandGainDb, expected.bandGainDb);
        EXPECT_EQ (used.carrier, expected.carrier);
        EXPECT_EQ (used.startHz, expected.startHz);
        EXPECT_EQ (used.spectralMode, expected.spectralMode);
    }
    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 80);
}
TEST (StateHelpers, LeadingIntegerParsesLikeTheSavedIdsNeed)
{
    using StatePersistence::leadingInteger;
    EXPECT_EQ (leadingInteger ("129"), 129);
    EXPECT_EQ (leadingInteger ("  42abc"), 42);
    EXPECT_EQ (leadingInteger ("-3"), -3);
    EXPECT_EQ (leadingInteger ("+7"), 7);
    EXPECT_EQ (leadingInteger (""), 0);
    EXPECT_EQ (leadingInteger ("x1"), 0);
    EXPECT_GT (leadingInteger ("99999999999999999999999999"), 128);
    EXPECT_LT (leadingInteger ("-99999999999999999999999999"), 0);
}
