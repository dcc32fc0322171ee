#pragma once

#include <juce_core/juce_core.h>

/** Writes the files the plug-in owns (presets, the settings file, target curves) so that a
    failure can never leave a truncated file behind reported as saved.

    The content is written to a temporary file in the target's folder, every byte is checked to
    have reached it, it is flushed to disk (fsync), and only then renamed over the target. On any
    failure the temporary file is removed, the old target stays byte for byte as it was, and the
    call returns false. JUCE's FileOutputStream ignores short writes, so it is not used here.

    A target that is a symbolic link (a file kept elsewhere, say in a dotfiles folder, and linked
    into place) stays a link: the links are followed, links to links included, up to
    maxLinkHops of them, and the file they end at is replaced in its own folder. A link that
    leads nowhere (dangling, or too many links) or to something that is not a regular file is
    refused. So is an existing file that the user may not write (access (W_OK) fails), although
    the rename would need only the folder's permission: a file protected with chmod stays as it
    is. A refusal is a failure like any other: false, nothing changed, nothing left behind. */
namespace DurableFileWriter
{
    /** The most symbolic links followed from the target to the file written; the kernel's own
        limit for one path. */
    inline constexpr int maxLinkHops = 40;

    /** Replaces the target with the given bytes. With keepReplacedAs, a plain file name, the
        file that the write replaces is not dropped but renamed to that name in its own folder
        (replacing an older file of that name) just before the new content takes its place;
        nothing is renamed when there was no file to replace or the write fails. */
    bool write (const juce::File& target, const void* data, size_t numBytes,
                const juce::String& keepReplacedAs = {});

    /** Replaces the target with the text, encoded as UTF-8 without a byte-order mark. */
    bool writeText (const juce::File& target, const juce::String& text);

    /** Replaces the target with the XML document, formatted as the options say; keepReplacedAs
        as for write. */
    bool writeXml (const juce::File& target, const juce::XmlElement& xml,
                   const juce::XmlElement::TextFormat& format = {},
                   const juce::String& keepReplacedAs = {});
}
