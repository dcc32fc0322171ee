#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The user's settings file: a juce::PropertiesFile in JUCE's XML property format whose reading
    and writing go through the plug-in's own checked paths.

    JUCE's PropertiesFile parses its file with a parser that follows a DOCTYPE to other files
    and reads files of any size, and saves through FileOutputStream, which can leave a
    truncated file behind reported as saved. So the base class is given no file of its own:
    this class reads the document through SafeXml (a file that it refuses, or that is
    missing, reads as empty) and writes it through DurableFileWriter, in the same format that
    JUCE writes. Pending changes are written when the object is destroyed, as JUCE does.

    A file that is there but could not be read (no permission, a named pipe, a socket or a
    device, which are not even opened, a symbolic link in a loop) or was refused (not XML, cut
    short, too large, a DOCTYPE, nested too deep, another root) reads as empty, and the next
    save would replace it with only the keys of that save, losing every other setting for good.
    So the first save that replaces such a file moves it aside first, to the same name followed
    by ".unreadable" (unreadableSuffix) in the same folder, replacing an older one of that name,
    where the user can recover it (a pipe, a socket, a device, a link to one or a link in a loop
    is moved by its name). A readable file is never moved, and a missing one is simply created.

    Some files are neither read nor replaced, as the plug-in's writer refuses them
    (DurableFileWriter): a folder in the file's place, a symbolic link that leads nowhere (its
    file may be on a drive not mounted now), a file that the user may not write (protected on
    purpose) or one in a folder that they may not write in. Every save then fails and the file
    stays as it is; why is written to the host's log (standard error), as the editor has
    nowhere to show it: once, not again at each save while the reason stays the same.

    Use the object through this class: saveIfNeeded, save, reload and getFile hide the base
    class's versions, which would do nothing here. Message thread only.
*/
class SettingsFile final : public juce::PropertiesFile
{
public:
    SettingsFile (const juce::File& location, const Options& options);
    ~SettingsFile() override;

    /** The file this object reads and writes. */
    const juce::File& getFile() const noexcept    { return location; }

    /** Writes the file if a value changed since it was read or last written. */
    bool saveIfNeeded();

    /** Writes every value to the file; false, with the old file untouched, on failure. */
    bool save();

    /** Replaces the values by the file's (none when the file is missing or refused). */
    bool reload();

    /** The document that save() writes for the current values. */
    std::unique_ptr<juce::XmlElement> createXml();

    /** Appended to the file's name for the copy of a file that could not be read. */
    static constexpr const char* unreadableSuffix = ".unreadable";

private:
    /** The file's document; nullptr when it is missing (refused false) or could not be read or
        was refused (refused true). */
    std::unique_ptr<juce::XmlElement> readDocument (bool& refused) const;

    /** Tells the host's log why the file could not be saved, unless that was the last thing
        told; returns false. */
    bool failed() const;

    juce::File location;
    bool doNotSave;
    bool unreadableOnDisk = false;   // the last reload found a file that it could not use

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsFile)
};
