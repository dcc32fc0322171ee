// The core (processor, engine, state, presets) stands on its own: none of its sources includes
// anything of the views or the editor, which build on it. (The processor's createEditor is
// therefore defined beside the editor, in ui/.)

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
    const juce::File sourceRoot { QVEXTREL_SOURCE_DIR };

    /** The names in the quoted #include lines of a source file. */
    juce::StringArray quotedIncludes (const juce::File& file)
    {
        juce::StringArray names;
        juce::StringArray lines;
        lines.addLines (file.loadFileAsString());

        for (const auto& line : lines)
        {
            const auto trimmed = line.trimStart();

            if (! trimmed.startsWith ("#"))
                continue;

            const auto directive = trimmed.substring (1).trimStart();

            if (directive.startsWith ("include") && directive.containsChar ('"'))
                names.add (directive.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false));
        }

        return names;
    }
}

TEST (CoreLayering, CoreSourcesIncludeOnlyTheCoreAndLibraries)
{
    const auto core = sourceRoot.getChildFile ("core");
    ASSERT_TRUE (core.isDirectory()) << core.getFullPathName();

    auto files = core.findChildFiles (juce::File::findFiles, false, "*.h;*.cpp");
    ASSERT_GT (files.size(), 10);

    for (const auto& file : files)
    {
        for (const auto& name : quotedIncludes (file))
        {
            SCOPED_TRACE (file.getFileName() + ": " + name);

            // A core file names another by its plain name, or as "core/...".
            const auto inCore = name.startsWith ("core/") ? sourceRoot.getChildFile (name)
                                                          : core.getChildFile (name);
            EXPECT_FALSE (name.contains ("..") || name.startsWith ("ui/") || name.startsWith ("views/"));
            EXPECT_TRUE (inCore.existsAsFile() && inCore.getParentDirectory() == core);
        }
    }
}
