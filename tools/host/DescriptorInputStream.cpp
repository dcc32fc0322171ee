/*
 * Reads an already open file through its descriptor using pread at a position the stream keeps
 * itself, so the descriptor's own offset is never used or moved. getTotalLength asks fstat on each
 * call and isExhausted compares the position with it. read loops until the request is filled, the
 * file ends or a failure is stored in status.
 */
#include "DescriptorInputStream.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

DescriptorInputStream::DescriptorInputStream (int descriptorToOwn) noexcept
    : descriptor (descriptorToOwn)
{
}

DescriptorInputStream::~DescriptorInputStream()
{
    ::close (descriptor);
}

juce::int64 DescriptorInputStream::getTotalLength()
{
    struct stat info {};
    return ::fstat (descriptor, &info) == 0 ? static_cast<juce::int64> (info.st_size) : -1;
}

bool DescriptorInputStream::isExhausted()
{
    return position >= getTotalLength();
}

int DescriptorInputStream::read (void* destBuffer, int maxBytesToRead)
{
    auto* destination = static_cast<char*> (destBuffer);
    int total = 0;

    while (total < maxBytesToRead)
    {
        // pread may return fewer bytes than asked, so the loop asks again for the rest from the
        // advanced position.
        const auto numRead = ::pread (descriptor, destination + total, static_cast<size_t> (maxBytesToRead - total),
                                      static_cast<off_t> (position));

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0)
            status = juce::Result::fail (juce::String::fromUTF8 (std::strerror (errno)));

        // Zero means end of file and ends the read without an error; a negative result has set
        // status just above.
        if (numRead <= 0)
            break;

        total += static_cast<int> (numRead);
        position += numRead;
    }

    return total;
}

bool DescriptorInputStream::setPosition (juce::int64 newPosition)
{
    position = juce::jmax<juce::int64> (0, newPosition);
    return true;
}
