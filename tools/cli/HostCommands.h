#pragma once

#include "CommandOptions.h"

/** The host program's commands. Each prints what it did to stdout, its failure to stderr, and
    returns the process exit code. */
namespace HostCommands
{
    int run (const CommandOptions& options);
}
