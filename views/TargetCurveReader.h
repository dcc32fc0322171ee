#pragma once

#include "TargetCurveFile.h"

/** The one reader of a target-curve file's text.

    A SAX handler on nlohmann's JSON parser (its stack on the heap, time linear in the text)
    keeps only what a curve is made of, counts nesting, keys and values as they come and stops
    the parser at the first limit passed. No other parser reads the text first or after, so no
    check and parser can read one text two ways.

    Values convert as JUCE's var converted them when files were read through JUCE's parser:
    numbers as they are, text as far as it reads as a number ("-6.5" is -6.5, "loud" 0), true 1,
    false, null, arrays and objects 0. A key given twice takes its last value. */
namespace TargetCurveReader
{
    /** Reads UTF-8 text from begin to end as standard JSON; false, with result untouched, for a
        syntax error (bytes that are no UTF-8, a zero byte, a byte-order mark other than one at
        the start among them), a limit passed or a text that is no valid curve. */
    bool read (const char* begin, const char* end, TargetCurveFile::Curve& result);
}
