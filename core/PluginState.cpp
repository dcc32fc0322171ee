#include "PluginState.h"
#include "ChannelMode.h"
#include "SafeXml.h"

#include <cmath>

namespace PluginState
{
    namespace
    {
        /** True for a decimal number as JUCE writes parameter values ("-6.0", "2.5e-07") whose
            value is finite as a float. Anything else ("nan", "inf", words, exponents of many
            digits, which JUCE's reader overflows on) is not used. */
        bool isFiniteNumber (const juce::var& value)
        {
            const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };
            const auto text = value.toString().trim();
            auto p = text.getCharPointer();
            int mantissaDigits = 0, exponentDigits = 0;

            if (*p == '-' || *p == '+')
                ++p;

            for (; isDigit (*p); ++p)
                ++mantissaDigits;

            if (*p == '.')
                for (++p; isDigit (*p); ++p)
                    ++mantissaDigits;

            if (mantissaDigits == 0)
                return false;

            if (*p == 'e' || *p == 'E')
            {
                if (*++p == '-' || *p == '+')
                    ++p;

                for (; isDigit (*p); ++p)
                    ++exponentDigits;

                if (exponentDigits == 0 || exponentDigits > 4)
                    return false;
            }

            return p.isEmpty() && std::isfinite (static_cast<float> (text.getDoubleValue()));
        }

        /** The names that save() writes: the parameter tree's, and those of the display
            settings, which hold the editor's display state and, beside it, the spectrum
            settings and the theme that the editor stores there (ui/SettingsStore). */
        const SafeXml::Vocabulary& getStateVocabulary()
        {
            static const auto vocabulary = []
            {
                SafeXml::Vocabulary names;
                names.elements = { "PluginState", parametersType.toString().toStdString(), "PARAM",
                                   displaySettingsType.toString().toStdString(), DisplayState::type.toString().toStdString() };
                names.attributes = { "version", "id", "value",
                                     "minDb", "maxDb", "minFreq", "maxFreq", "midColour", "sideColour", "refMidColour",
                                     "refSideColour", "smoothingMode", "uiTheme" };

                for (const auto& key : DisplayState::keys)
                    names.attributes.push_back (key.toString().toStdString());

                return names;
            }();

            return vocabulary;
        }
    }

    void save (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& displaySettings,
               juce::MemoryBlock& destination)
    {
        juce::ValueTree state ("PluginState");
        state.setProperty ("version", 1, nullptr);
        state.appendChild (parameters.copyState(), nullptr);

        if (displaySettings.isValid())
            state.appendChild (displaySettings.createCopy(), nullptr);

        if (auto xml = state.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }

    RestoreResult restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
    {
        const auto xml = readXml (data, sizeInBytes);

        if (xml == nullptr)
            return {};

        const auto state = juce::ValueTree::fromXml (*xml);

        if (! state.isValid() || ! state.hasType ("PluginState"))
            return {};

        RestoreResult result;
        const auto parameterState = state.getChildWithName (parametersType);

        if (parameterState.isValid())
        {
            applyParameterState (parameters, parameterState);
            result.parametersApplied = true;
        }

        // The editor turns the tree into a "Display" tree when it closes, so a project saved
        // after that holds the other type: either is adopted.
        if (const auto display = findDisplaySettings (state); display.isValid())
            result.displaySettings = display.createCopy();

        return result;
    }

    std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes)
    {
        SafeXml::Limits limits;
        limits.vocabulary = &getStateVocabulary();
        return SafeXml::parseBinary (data, sizeInBytes, limits);
    }

    juce::ValueTree findDisplaySettings (const juce::ValueTree& state)
    {
        for (const auto& child : state)
            if (child.hasType (displaySettingsType) || child.hasType (DisplayState::type))
                return child;

        return {};
    }

    int channelModeOf (const juce::ValueTree& displaySettings)
    {
        const auto* value = displaySettings.getPropertyPointer (DisplayState::channelMode);

        if (value == nullptr)
            return -1;

        // A restored tree holds the text of the file; compared as a number, so that neither
        // "1.0" nor a wrapped-around integer ("4294967297") is mistaken for another mode.
        if (! isFiniteNumber (*value))
            return ChannelMode::midSide;

        const auto number = value->toString().getDoubleValue();

        if (number == ChannelMode::leftRight || number == ChannelMode::tonalTransient)
            return static_cast<int> (number);

        return ChannelMode::midSide;
    }

    void applyParameterState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& savedState)
    {
        static const juce::Identifier idKey ("id"), valueKey ("value");

        juce::ValueTree newState (parametersType);
        newState.copyPropertiesAndChildrenFrom (savedState, nullptr);

        for (auto child : newState)
        {
            const auto* value = child.getPropertyPointer (valueKey);

            if (value == nullptr || isFiniteNumber (*value))
                continue;

            if (auto* current = parameters.getRawParameterValue (child[idKey].toString()))
                child.setProperty (valueKey, current->load(), nullptr);
            else
                child.removeProperty (valueKey, nullptr);
        }

        parameters.replaceState (newState);
    }
}
