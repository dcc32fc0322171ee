// What a host learns about the plug-in when it loads the bundle: the factory's identity, the
// buses and the parameter list.
#include "E2ETestSupport.h"

namespace
{
    using namespace E2E;

    TEST (HostedIdentity, FactoryDescribesTheEffect)
    {
        const auto plugin = loadPlugin();
        // ASSERT rather than EXPECT, because every later line dereferences the plugin.
        ASSERT_NE (plugin, nullptr);

        const auto& desc = plugin->getDescription();
        EXPECT_EQ (desc.name, "qVextrel");
        EXPECT_EQ (desc.manufacturerName, "KelmoAudio");
        EXPECT_EQ (desc.version, "1.0.0");
        // Checked by containment, since a VST3 category can join several subcategories with '|'.
        // The full string is printed on failure.
        EXPECT_TRUE (desc.category.contains ("Fx")) << desc.category;
        EXPECT_EQ (desc.pluginFormatName, "VST3");
        EXPECT_FALSE (desc.isInstrument);

        auto& instance = plugin->getInstance();
        EXPECT_EQ (instance.getName(), "qVextrel");
        EXPECT_FALSE (instance.acceptsMidi());
        EXPECT_FALSE (instance.producesMidi());
        // Zero tail and zero latency, so a host adds no delay compensation or tail processing for
        // this effect.
        EXPECT_EQ (instance.getTailLengthSeconds(), 0.0);
        EXPECT_EQ (instance.getLatencySamples(), 0);
        EXPECT_TRUE (instance.hasEditor());
    }

    TEST (HostedIdentity, ClassIdentifiersStayTheSameAcrossLoads)
    {
        // Hosts find the effect again in a saved project by these identifiers.
        const auto first = loadPlugin();
        // Two independent loads in the same process; both the numeric ID and the full identifier
        // string must match exactly.
        const auto second = loadPlugin();
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);

        EXPECT_EQ (first->getDescription().uniqueId, second->getDescription().uniqueId);
        EXPECT_EQ (first->getDescription().createIdentifierString(), second->getDescription().createIdentifierString());
    }

    TEST (HostedIdentity, BusesAreStereoInputSidechainAndOutput)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        auto& instance = plugin->getInstance();

        struct ExpectedBus { bool isInput; int index; const char* name; bool enabledByDefault; };

        // The order is input 0, input 1, output 0. Only the side-chain is off by default.
        const ExpectedBus buses[] = {
            { true,  0, "Input",     true  },
            { true,  1, "Sidechain", false },
            { false, 0, "Output",    true  },
        };

        // ASSERT on the counts, so the table lookups below never ask for a bus that is not there.
        ASSERT_EQ (instance.getBusCount (true), 2);
        ASSERT_EQ (instance.getBusCount (false), 1);

        for (const auto& expected : buses)
        {
            SCOPED_TRACE (expected.name);
            const auto* bus = instance.getBus (expected.isInput, expected.index);
            ASSERT_NE (bus, nullptr);

            EXPECT_EQ (bus->getName(), expected.name);
            EXPECT_EQ (bus->isEnabledByDefault(), expected.enabledByDefault);
            // A freshly loaded instance must have each bus in its default state, i.e. the
            // side-chain still disabled.
            EXPECT_EQ (bus->isEnabled(), expected.enabledByDefault);
            // Even the disabled side-chain reports stereo as its last enabled layout.
            EXPECT_EQ (bus->getLastEnabledLayout(), juce::AudioChannelSet::stereo());
        }

        EXPECT_EQ (instance.getTotalNumInputChannels(), 2);
        EXPECT_EQ (instance.getTotalNumOutputChannels(), 2);
    }

    TEST (HostedIdentity, SevenParametersWithNamesUnitsAndDefaults)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        struct ExpectedParameter
        {
            const char* id;            // the plug-in's own ID; null for the VST3 client's bypass
            const char* name;
            const char* defaultText;   // value text and unit label as the host shows them
            int numSteps;              // 0: continuous
        };

        // The row order is the host's parameter order. The last row is the second "Bypass", which
        // the VST3 client appends; the end of the test checks that it is the one the host uses as
        // bypass.
        const ExpectedParameter expected[] = {
            { "gain",                  "Gain",             "0.0 dB", 0 },
            { "dryWet",                "Dry/Wet",          "100%",   0 },
            { "bypass",                "Bypass",           "Off",    2 },
            { "outputPrimaryEnable",   "mid",              "On",     2 },
            { "outputSecondaryEnable", "Side",             "On",     2 },
            { "transientLength",       "Transient Length", "1.0 ms", 0 },
            { nullptr,                 "Bypass",           "Off",    2 },
        };

        const auto& parameters = plugin->getInstance().getParameters();
        // ASSERT, so the loop indexes only parameters that exist. numParameters must equal the
        // table's seven rows.
        ASSERT_EQ (parameters.size(), numParameters);

        for (int i = 0; i < numParameters; ++i)
        {
            const auto& e = expected[i];
            const auto& parameter = *parameters[i];
            SCOPED_TRACE (juce::String (i) + " " + e.name);

            EXPECT_EQ (parameter.getName (256), e.name);
            // Checked two ways, as value text plus unit label and through the helper the other
            // tests use, so that both must agree on the default.
            EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 256) + parameter.getLabel(), e.defaultText);
            EXPECT_EQ (HostedPlugin::getParameterText (parameter), e.defaultText);
            // A row is discrete exactly when it gives a step count, and only then is the count
            // itself compared.
            EXPECT_EQ (parameter.isDiscrete(), e.numSteps != 0);

            if (e.numSteps != 0)
            {
                EXPECT_EQ (parameter.getNumSteps(), e.numSteps);
            }

            // The host sees numeric IDs that JUCE's VST3 client derives from the plug-in's own
            // IDs; automation in saved projects depends on them staying the same.
            if (e.id != nullptr)
            {
                // The ID's String hash is read as unsigned and masked to 31 bits. A hash of -5 is
                // 0xFFFFFFFB, which becomes 0x7FFFFFFB, so the host ID is "2147483643".
                const auto hostId = static_cast<juce::uint32> (juce::String (e.id).hashCode()) & 0x7fffffffu;
                const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter);
                // A failed cast stops this row's checks, since hosted would be dereferenced next.
                ASSERT_NE (hosted, nullptr);
                EXPECT_EQ (hosted->getParameterID(), juce::String (hostId));
            }
        }

        // The host's bypass must be the client's appended parameter, not the plug-in's own
        // "bypass" at index 2.
        EXPECT_EQ (plugin->getInstance().getBypassParameter(), parameters[hostBypassIndex]);
    }

    TEST (HostedIdentity, ParameterRangesConvertAsTheirUnitsSay)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        // Linear ranges: gain -60..12 dB, dry/wet 0..100 %, transient length 0.1..10 ms.
        struct Case { int index; const char* text; float normalised; const char* shown; };

        // Normalised values follow the linear ranges. Gain -6 dB gives (-6 + 60) / 72 = 0.75.
        // Dry/wet 25 % gives 25 / 100. Transient length 5 ms gives (5 - 0.1) / 9.9 = 4.9 / 9.9.
        const Case cases[] = {
            { gainIndex,            "-60",  0.0f,                  "-60.0 dB" },
            { gainIndex,            "-6",   0.75f,                 "-6.0 dB"  },
            { gainIndex,            "12",   1.0f,                  "12.0 dB"  },
            { dryWetIndex,          "0",    0.0f,                  "0%"       },
            { dryWetIndex,          "25",   0.25f,                 "25%"      },
            { transientLengthIndex, "0.1",  0.0f,                  "0.1 ms"   },
            { transientLengthIndex, "10",   1.0f,                  "10.0 ms"  },
            { transientLengthIndex, "5",    4.9f / 9.9f,           "5.0 ms"   },
            { midIndex,             "Off",  0.0f,                  "Off"      },
            { sideIndex,            "On",   1.0f,                  "On"       },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.index) + " " + c.text);
            auto& parameter = *plugin->getParameter (c.index);
            // The value is set from text, then both the normalised value and the text shown back
            // are compared, so each case checks the full round trip.
            setParameter (*plugin, c.index, c.text);

            EXPECT_NEAR (parameter.getValue(), c.normalised, 1.0e-6f);
            EXPECT_EQ (HostedPlugin::getParameterText (parameter), c.shown);
        }
    }
}
