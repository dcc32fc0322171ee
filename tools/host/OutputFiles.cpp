#include "OutputFiles.h"

#include "core/DurableFileWriter.h"

#include <cerrno>
#include <cstring>

namespace OutputFiles
{
    bool write (const juce::File& file, const void* data, size_t numBytes, juce::String& error)
    {
        errno = 0;

        if (DurableFileWriter::write (file, data, numBytes))
            return true;

        // The call that failed left its reason ("File too large", "No space left on device").
        const auto reason = errno;
        error = "cannot write " + file.getFullPathName() + ": "
              + (reason != 0 ? juce::String (std::strerror (reason)) : juce::String ("the write failed"))
              + "; nothing was written";
        return false;
    }
}
