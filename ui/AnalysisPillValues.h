#pragma once

#include <cstddef>

/** The values behind the hint bar's four analysis pills, by selected index, and the step that
    the F, O, D and S keys take through them. */
namespace AnalysisPillValues
{
    constexpr int fftOrders[]      { 11, 12, 13, 14 };        // 2048 to 16384 points
    constexpr int overlapFactors[] { 2, 4, 8 };
    constexpr float curveDecays[]  { 0.0f, 0.85f, 0.95f, 0.99f };
    constexpr float slopesDb[]     { 0.0f, 3.0f, 4.5f };        // dB per octave

    template <typename Value, std::size_t numValues>
    constexpr int size (const Value (&)[numValues]) noexcept    { return static_cast<int> (numValues); }

    /** The index after this one in a pill of numItems items, wrapping after the last; an index
        below the first starts again at the first. */
    constexpr int nextIndex (int index, int numItems) noexcept
    {
        const auto next = (index + 1) % numItems;
        return next < 0 ? 0 : next;
    }
}
