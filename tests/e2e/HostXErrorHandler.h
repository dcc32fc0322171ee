#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** An X error handler as a GTK host has one in place (GDK's ends the process on any error),
    installed for the object's lifetime, the one before it put back after: it records every
    error of a connection that is not the host's own, i.e. every error of the hosted plug-in
    that reached it. The host's own connections are JUCE's connection of the test process
    and any given ones. */
class HostXErrorHandler
{
public:
    explicit HostXErrorHandler (juce::Array<void*> moreHostConnections = {});
    ~HostXErrorHandler();

    /** The plug-in's errors that reached this handler, one line each. */
    juce::StringArray getPluginErrors() const;

    /** Whether this handler is still the one in place: nothing of the plug-in replaced it or
        left another behind. */
    bool isInPlace() const;

private:
    struct Installation;
    std::unique_ptr<Installation> installation;

    JUCE_DECLARE_NON_COPYABLE (HostXErrorHandler)
};
