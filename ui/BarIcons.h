/*
 * SVG sources for the header's and the footer's control icons, each a run of raw string literals
 * that together form one complete SVG document. Every fill and stroke is black, so a control can
 * recolour the whole shape to its own colour. Each icon has its own viewBox, so the drawing code
 * scales it into whatever square it is given, such as the 6- and 10-pixel icons of the footer.
 */
#pragma once

/** The icons of the header's and the footer's controls, as SVG texts drawn in black, which the
    controls recolour to their own colours. */
namespace BarIcons
{
    /* The outer polygon and the inner circle, drawn as two arcs of radius 2, form one path; the
       even-odd rule makes the circle a hole in the filled outline. */
    inline constexpr const char* gear =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">)"
        R"(<path fill="#000000" fill-rule="evenodd" d="M11.71,6.50 L13.45,7.24 L13.45,8.77 L11.71,9.50 )"
        R"(L11.15,10.46 L11.39,12.33 L10.06,13.10 L8.56,11.96 L7.44,11.96 L5.94,13.10 L4.61,12.33 )"
        R"(L4.85,10.46 L4.29,9.50 L2.55,8.77 L2.55,7.24 L4.29,6.50 L4.85,5.54 L4.61,3.67 L5.94,2.90 )"
        R"(L7.44,4.04 L8.56,4.04 L10.06,2.90 L11.39,3.67 L11.15,5.54 Z M10,8 A2,2 0 0,1 6,8 A2,2 0 0,1 10,8 Z"/>)"
        R"(</svg>)";

    /* A stroked, unfilled curve on a 10 by 13 viewBox, with a filled dot of radius 1.2 below it at
       y 12. */
    inline constexpr const char* questionMark =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 13">)"
        R"(<path d="M2,3.5 C2,1 8,1 8,4 C8,6.5 5,6.5 5,9" fill="none" stroke="#000000" stroke-width="1.5" )"
        R"(stroke-linecap="round" stroke-linejoin="round"/>)"
        R"(<circle cx="5" cy="12" r="1.2" fill="#000000"/>)"
        R"(</svg>)";

    /* One filled circle of radius 4 in a 10 by 10 box; FooterBar puts it on its switches at 6
       pixels. */
    inline constexpr const char* dot =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
        R"(<circle cx="5" cy="5" r="4" fill="#000000"/>)"
        R"(</svg>)";

    /* Four round-capped vertical strokes that share one bottom at y 10 and differ only in their
       tops. */
    inline constexpr const char* bars =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12 12">)"
        R"(<g stroke="#000000" stroke-width="1.4" stroke-linecap="round">)"
        R"(<line x1="2" y1="10" x2="2" y2="6"/><line x1="4.5" y1="10" x2="4.5" y2="3"/>)"
        R"(<line x1="7" y1="10" x2="7" y2="5"/><line x1="9.5" y1="10" x2="9.5" y2="8"/>)"
        R"(</g></svg>)";

    /* Two cubic curves that meet at the centre, the first bulging up and the second down, stroked
       without fill. */
    inline constexpr const char* wave =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12 12">)"
        R"(<path d="M1,6 C2.5,1 4.5,1 6,6 C7.5,11 9.5,11 11,6" fill="none" stroke="#000000" stroke-width="1.4" )"
        R"(stroke-linecap="round"/>)"
        R"(</svg>)";

    /* A filled centre dot between two stroked arcs with opposite sweep flags, one on each side. */
    inline constexpr const char* midSide =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12 12">)"
        R"(<circle cx="6" cy="6" r="2" fill="#000000"/>)"
        R"(<path d="M2.5,2.5 A5,5 0 0,0 2.5,9.5" fill="none" stroke="#000000" stroke-width="1.2" stroke-linecap="round"/>)"
        R"(<path d="M9.5,2.5 A5,5 0 0,1 9.5,9.5" fill="none" stroke="#000000" stroke-width="1.2" stroke-linecap="round"/>)"
        R"(</svg>)";

    /* Two outlined circles of radius 4 whose centres lie 4 apart, so they overlap; the 14-wide
       viewBox makes this icon wider than tall. */
    inline constexpr const char* leftRight =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 14 12">)"
        R"(<circle cx="5" cy="6" r="4" fill="none" stroke="#000000" stroke-width="1.3"/>)"
        R"(<circle cx="9" cy="6" r="4" fill="none" stroke="#000000" stroke-width="1.3"/>)"
        R"(</svg>)";

    /* One open line of straight segments, with a single tall spike up to y 2 in the middle, and
       round joins and caps. */
    inline constexpr const char* transient =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12 12">)"
        R"(<path d="M1,9 L3.5,7 L5,9 L6,2 L7,9 L8.5,7 L11,9" fill="none" stroke="#000000" stroke-width="1.2" )"
        R"(stroke-linecap="round" stroke-linejoin="round"/>)"
        R"(</svg>)";

    /* Four lines through the centre at (6, 6): one vertical, one horizontal and two diagonals. */
    inline constexpr const char* asterisk =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12 12">)"
        R"(<g stroke="#000000" stroke-width="1.2" stroke-linecap="round">)"
        R"(<line x1="6" y1="0.5" x2="6" y2="11.5"/><line x1="0.5" y1="6" x2="11.5" y2="6"/>)"
        R"(<line x1="2" y1="2" x2="10" y2="10"/><line x1="10" y1="2" x2="2" y2="10"/>)"
        R"(</g></svg>)";

    /* An unfilled stroked arch above a filled rounded rectangle that starts at y 5, where the
       arch's legs end. */
    inline constexpr const char* padlock =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 12">)"
        R"(<path d="M2.5,5 V3.5 A2.5,2.5 0 0,1 7.5,3.5 V5" fill="none" stroke="#000000" stroke-width="1.2" )"
        R"(stroke-linecap="round"/>)"
        R"(<rect x="1" y="5" width="8" height="6" rx="1" fill="#000000"/>)"
        R"(</svg>)";

    /* Two concentric unfilled circles plus four short ticks, one on each side, running inward from
       the box edge for 2.5 units. */
    inline constexpr const char* crosshair =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12 12">)"
        R"(<g fill="none" stroke="#000000" stroke-width="1.2">)"
        R"(<circle cx="6" cy="6" r="4.5"/><circle cx="6" cy="6" r="1.8"/>)"
        R"(</g>)"
        R"(<g stroke="#000000" stroke-width="1.2" stroke-linecap="round">)"
        R"(<line x1="6" y1="0" x2="6" y2="2.5"/><line x1="6" y1="9.5" x2="6" y2="12"/>)"
        R"(<line x1="0" y1="6" x2="2.5" y2="6"/><line x1="9.5" y1="6" x2="12" y2="6"/>)"
        R"(</g></svg>)";

    /* Two filled paths: a back panel with a tab, and a slanted front panel; where they overlap,
       the area is simply filled twice in black. */
    inline constexpr const char* folder =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12 12">)"
        R"(<path d="M1,2 H5 L6.5,3.5 H11 V4.5 H2.5 L1,10 V2 Z" fill="#000000"/>)"
        R"(<path d="M2.5,4.5 H11.5 L10,10 H1 Z" fill="#000000"/>)"
        R"(</svg>)";

    /* A vertical stroke with an arrowhead at its lower end, above an open tray drawn as three
       sides. */
    inline constexpr const char* download =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12 12">)"
        R"(<g fill="none" stroke="#000000" stroke-width="1.3" stroke-linecap="round" stroke-linejoin="round">)"
        R"(<line x1="6" y1="1" x2="6" y2="7.5"/><polyline points="3.5,5.5 6,8 8.5,5.5"/>)"
        R"(<path d="M1.5,8 V10.5 H10.5 V8"/>)"
        R"(</g></svg>)";
}
