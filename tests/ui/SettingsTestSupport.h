#pragma once

#include "TemporaryHome.h"
#include "ui/SettingsStore.h"
#include "views/ISpectrumDisplaySettings.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

namespace
{
    /** A temporary HOME (see TemporaryHome), so the settings file (under ~/.config) is the
        test's own, with helpers that read and write that file. */
    class ScopedTemporaryHome : public TemporaryHome
    {
    public:
        /* The path is asked of SettingsStore on every call rather than stored, so it always
           reflects the HOME in force at that moment. */
        static juce::File settingsFile()    { return SettingsStore::getSettingsFileLocation(); }

        /** Writes the text as the settings file, creating its folder. */
        static void writeSettingsFile (const juce::String& text)
        {
            /* A fresh temporary home has no config folder yet, so the folder is created first to
               give the write somewhere to land. */
            settingsFile().getParentDirectory().createDirectory();
            settingsFile().replaceWithText (text);
        }

        /** The values of the file as JUCE's XML property format holds them (key -> text). */
        static std::map<juce::String, juce::String> readSettingsFile()
        {
            std::map<juce::String, juce::String> values;

            /* A missing or unparsable file gives a null document and so an empty map. A child
               without name or val maps to empty text, and a repeated name keeps its last value. */
            if (const auto doc = juce::parseXML (settingsFile()))
                for (auto* e : doc->getChildIterator())
                    values[e->getStringAttribute ("name")] = e->getStringAttribute ("val");

            return values;
        }

        /** A settings file holding the given key/text pairs, in JUCE's XML property format. */
        static juce::String propertiesXml (std::initializer_list<std::pair<const char*, const char*>> values)
        {
            /* The element and attribute names match what readSettingsFile parses, so text built
               here reads back as the same pairs. For example, {{"a","1"}} gives one VALUE child
               with name="a" and val="1". */
            juce::XmlElement doc ("PROPERTIES");

            for (const auto& [key, text] : values)
            {
                auto* e = doc.createNewChildElement ("VALUE");
                e->setAttribute ("name", key);
                e->setAttribute ("val", text);
            }

            return doc.toString();
        }
    };

    /** Spectrum settings that store what they are given, unbounded, and log every setter call
        as text, so a test sees exactly what reached the spectrum and in which order. Starts at
        the analyser's defaults. */
    struct RecordingDisplaySettings final : public ISpectrumDisplaySettings
    {
        /* Values are stored unchecked, even with min above max. Both bounds pass through log, so a
           NaN or infinite bound raises sawNonFinite. */
        void setDbRange (float min, float max) override
        {
            minDb = min;
            maxDb = max;
            log ("setDbRange " + juce::String (min) + " " + juce::String (max), { min, max });
        }

        void setFreqRange (float min, float max) override
        {
            minFreq = min;
            maxFreq = max;
            log ("setFreqRange " + juce::String (min) + " " + juce::String (max), { min, max });
        }

        float getMinDb() override       { return minDb; }
        float getMaxDb() override       { return maxDb; }
        float getMinFreq() override     { return minFreq; }
        float getMaxFreq() override     { return maxFreq; }

        /* Colours are logged as eight hex digits of their ARGB word so that exact values can be
           compared as text. Colour setters pass no floats and so never touch sawNonFinite. */
        void setMidColour (juce::Colour c) override       { mid = c;     log ("setMidColour " + hex (c)); }
        void setSideColour (juce::Colour c) override      { side = c;    log ("setSideColour " + hex (c)); }
        void setRefMidColour (juce::Colour c) override    { refMid = c;  log ("setRefMidColour " + hex (c)); }
        void setRefSideColour (juce::Colour c) override   { refSide = c; log ("setRefSideColour " + hex (c)); }

        juce::Colour getMidColour() override       { return mid; }
        juce::Colour getSideColour() override      { return side; }
        juce::Colour getRefMidColour() override    { return refMid; }
        juce::Colour getRefSideColour() override   { return refSide; }

        /* The integer setters log their value but skip the finiteness check, which only applies to
           floats. */
        void setFftOrder (int o) override           { fftOrder = o;      log ("setFftOrder " + juce::String (o)); }
        int getFftOrder() override                  { return fftOrder; }
        void setOverlapFactor (int f) override      { overlap = f;       log ("setOverlapFactor " + juce::String (f)); }
        int getOverlapFactor() override             { return overlap; }
        void setSmoothingMode (int m) override      { smoothing = m;     log ("setSmoothingMode " + juce::String (m)); }
        int getSmoothingMode() override             { return smoothing; }
        void setCurveDecay (float d) override       { decay = d;         log ("setCurveDecay " + juce::String (d), { d }); }
        float getCurveDecay() override              { return decay; }
        void setSlopeDb (float s) override          { slope = s;         log ("setSlopeDb " + juce::String (s), { s }); }
        float getSlopeDb() override                 { return slope; }

        /* These fields are public so a test can preset or read a value directly, without a setter
           call and without a log entry. */
        float minDb = -70.0f, maxDb = 3.0f, minFreq = 20.0f, maxFreq = 20000.0f;
        juce::Colour mid { 0xff45b97c }, side { 0xffe0a040 }, refMid { 0xff6080ff }, refSide { 0xffc060c0 };
        int fftOrder = 13, overlap = 4, smoothing = 0;
        float decay = 0.95f, slope = 0.0f;

        /* Each entry is one setter call, in call order. Nothing here clears the list, so a test
           that cares only about later calls must clear it itself. */
        juce::StringArray calls;
        /* The flag is sticky: once any logged float was NaN or infinite, it stays true. */
        bool sawNonFinite = false;

    private:
        /* Padding keeps the leading zeros that toHexString drops. For example, ARGB 0x00ff0000
           would print as "ff0000" and is padded to "00ff0000". */
        static juce::String hex (juce::Colour c)
        {
            return juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8);
        }

        /* Values defaults to empty for calls with no float arguments, which then only add their
           text. */
        void log (const juce::String& call, std::initializer_list<float> values = {})
        {
            calls.add (call);

            for (auto v : values)
                sawNonFinite = sawNonFinite || ! std::isfinite (v);
        }
    };

    /** Every spectrum setting as the getters report it. */
    struct SpectrumSettingsValues
    {
        float minDb, maxDb, minFreq, maxFreq;
        juce::Colour mid, side, refMid, refSide;
        int smoothing, fftOrder, overlap;
        float decay, slope;

        /* The braces fill the fields in declaration order, so reordering the members requires
           reordering these getter calls to match. */
        static SpectrumSettingsValues of (ISpectrumDisplaySettings& s)
        {
            return { s.getMinDb(), s.getMaxDb(), s.getMinFreq(), s.getMaxFreq(),
                     s.getMidColour(), s.getSideColour(), s.getRefMidColour(), s.getRefSideColour(),
                     s.getSmoothingMode(), s.getFftOrder(), s.getOverlapFactor(), s.getCurveDecay(), s.getSlopeDb() };
        }

        /* Only the float fields are checked, since the ints and colours cannot hold NaN or
           infinity. */
        bool allFinite() const
        {
            for (auto v : { minDb, maxDb, minFreq, maxFreq, decay, slope })
                if (! std::isfinite (v))
                    return false;

            return true;
        }
    };

    /** Compares every field (the colours as ARGB words, so a failure prints them). */
    inline void expectSameValues (const SpectrumSettingsValues& a, const SpectrumSettingsValues& b)
    {
        /* Packing every field into one tuple lets a single EXPECT_EQ compare them all and print
           both sides on failure. Floats are compared exactly, with no tolerance. */
        const auto fields = [] (const SpectrumSettingsValues& v)
        {
            return std::make_tuple (v.minDb, v.maxDb, v.minFreq, v.maxFreq, v.mid.getARGB(), v.side.getARGB(),
                                    v.refMid.getARGB(), v.refSide.getARGB(), v.smoothing, v.fftOrder, v.overlap,
                                    v.decay, v.slope);
        };

        EXPECT_EQ (fields (a), fields (b));
    }
}
