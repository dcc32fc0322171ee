#pragma once

#include <juce_core/juce_core.h>

/** Writes the files the plug-in owns (presets, the settings file, target curves) so that a
    failure can never leave a truncated file behind reported as saved.

    The content is written to a temporary file in the target's folder, every byte is checked to
    have reached it, it is flushed to disk (fsync), and only then renamed over the target. On any
    failure the temporary file is removed, the old target stays byte for byte as it was, and the
    call returns false. JUCE's FileOutputStream ignores short writes, so it is not used here. */
namespace DurableFileWriter
{
    /** Replaces the target with the given bytes. */
    bool write (const juce::File& target, const void* data, size_t numBytes);

    /** Replaces the target with the text, encoded as UTF-8 without a byte-order mark. */
    bool writeText (const juce::File& target, const juce::String& text);

    /** Replaces the target with the XML document, formatted as the options say. */
    bool writeXml (const juce::File& target, const juce::XmlElement& xml,
                   const juce::XmlElement::TextFormat& format = {});
}
