/*
 * Builds the usage text. Called with an empty command name, get lists every command and a line on
 * how to get one command's help. Called with a name, it lists only that command. The notes on
 * parameter values follow for every request but "info", and the notes on --verbose always close
 * the text. An unknown name gives just the header and the notes.
 */
#include "CommandUsage.h"

namespace CommandUsage
{
    namespace
    {
        // The synopsis is indented two spaces and the explanation six, and each line ends in a
        // newline, so the parts join with no separator.
        struct Command
        {
            const char* name;
            const char* synopsis;
            const char* explanation;
        };

        // The order here is the order in which the full listing prints the commands.
        const Command commands[] = {
            { "info",
              "  qvextrel-host info <bundle>\n",
              "      Lists the plug-in's identity, buses and parameters (index, value, default, ID).\n" },

            { "process",
              "  qvextrel-host process <bundle> (--signal demo|sine | --input <file.wav>) --output <file.wav>\n"
              "                [--sidechain-signal demo|sine | --sidechain-input <file.wav>]\n"
              "                [--seconds <s>] [--rate <Hz>] [--block <samples>]\n"
              "                [--state <file>] [--mode ms|lr|trn] [--param <parameter>=<value>]...\n",
              "      Runs a signal through the plug-in and writes the output as a 32-bit float WAV file.\n"
              "      --seconds  length of a generated signal, at most 3600 (default 2)\n"
              "      --rate     sample rate of a generated signal in whole Hz, up to 768000 (default 48000)\n"
              "      --block    samples per processed block, 1 to 65536 (default 512)\n"
              "      --sidechain-signal, --sidechain-input  feed the side-chain bus (off without them)\n"
              "      --state    starts from a state that \"state --save\" wrote\n"
              "      --mode     the channel mode: ms mid/side (default), lr left/right, trn transient/tonal\n" },

            { "state",
              "  qvextrel-host state <bundle> --save <file> [--mode ms|lr|trn] [--param <parameter>=<value>]...\n"
              "  qvextrel-host state <bundle> --restore <file>\n",
              "      Saves a state as a host keeps it in a project, or restores one and lists what it changed.\n"
              "      --mode     the channel mode: ms mid/side (default), lr left/right, trn transient/tonal\n" },

            { "editor",
              "  qvextrel-host editor <bundle> --output <file.png|.jpg|.jpeg> [--size <width>x<height>]\n"
              "                [--signal demo|sine [--seconds <s>]] [--param <parameter>=<value>]...\n",
              "      Writes a snapshot of the editor's window (needs an X display: run under xvfb-run -a).\n"
              "      The snapshot is a grab of the screen where the window lies: a window raised over\n"
              "      the editor during the run shows in it.\n"
              "      --signal   plays while the window is open, for --seconds (0.1 to 60, default 1)\n"
              "      --size     opens the window at that size (1100x600 to 2200x1200) without changing\n"
              "                 the size the plug-in remembers\n" },
        };

        // Explains the --param arguments that process, state and editor take.
        const char* parameterNotes =
            "<parameter>  the parameter's name as \"info\" lists it (ignoring case), its index or its ID\n"
            "<value>      in the parameter's own units, optionally followed by the unit (-6, -6dB, 50%),\n"
            "             or on/off for a switch\n";

        const char* commonNotes =
            "--verbose    with any command (before or after it), also prints the X errors that the\n"
            "             tool ignores\n";
    }

    juce::String get (const juce::String& command)
    {
        juce::String text ("usage:\n");

        // The match is exact and case-sensitive.
        for (const auto& c : commands)
            if (command.isEmpty() || command == c.name)
                text << c.synopsis << c.explanation;

        if (command.isEmpty())
            text << "  qvextrel-host <command> --help      explains one command's options\n";

        // Info takes no --param, so its help leaves these notes out; the full listing, asked for
        // with an empty name, keeps them.
        if (command != "info")
            text << parameterNotes;

        return text + commonNotes;
    }
}
