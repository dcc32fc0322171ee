#pragma once

#include <array>

/** The IDs of the plug-in's six parameters, in the order of the parameter layout. */
namespace ParameterIDs
{
    inline constexpr const char* gain                  = "gain";
    inline constexpr const char* dryWet                = "dryWet";
    inline constexpr const char* bypass                = "bypass";
    inline constexpr const char* outputPrimaryEnable   = "outputPrimaryEnable";
    inline constexpr const char* outputSecondaryEnable = "outputSecondaryEnable";
    inline constexpr const char* transientLength       = "transientLength";

    inline constexpr std::array<const char*, 6> all { gain, dryWet, bypass, outputPrimaryEnable,
                                                      outputSecondaryEnable, transientLength };
}
