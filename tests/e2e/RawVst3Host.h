#pragma once

#include <juce_core/juce_core.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>
#undef JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY

/** One instance of a VST3 bundle hosted through the SDK's interfaces alone, without JUCE's
    hosting in between, for tests that must see the plug-in's calls exactly as a DAW receives
    them: the module's entry points, the component and its edit controller connected to each
    other directly, and a memory stream for states. */
class RawVst3Host
{
public:
    /** Loads the bundle's module and creates, initialises and connects one instance; check
        getError(). */
    explicit RawVst3Host (const juce::File& bundle);

    /** Releases whatever is still held (disconnected and terminated first) and the module. */
    ~RawVst3Host();

    /** The shared library inside the bundle that the host loads. */
    static juce::File getModuleLibrary (const juce::File& bundle);

    /** Empty when the instance is ready. */
    const juce::String& getError() const noexcept           { return error; }

    Steinberg::Vst::IComponent* getComponent() const noexcept           { return component; }
    Steinberg::Vst::IEditController* getController() const noexcept    { return controller; }

    /** Disconnects, terminates and releases the controller now, as a host closing the
        plug-in does; the component stays. */
    void releaseController();

    /** An IBStream over memory of its own, for getState and setState. Lives on the stack: the
        plug-in must not keep it. */
    class MemoryStream final : public Steinberg::IBStream
    {
    public:
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceID, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override      { return 1; }
        Steinberg::uint32 PLUGIN_API release() override     { return 1; }

        Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
        Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
        Steinberg::tresult PLUGIN_API seek (Steinberg::int64 position, Steinberg::int32 mode, Steinberg::int64* result) override;
        Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override;

        size_t getSize() const noexcept     { return data.getSize(); }
        void rewind() noexcept              { position = 0; }

    private:
        juce::MemoryBlock data;
        size_t position = 0;
    };

    /** The two interfaces of a host's frame around a view on Linux (IPlugFrame, and the host's
        run loop that the view asks it for), with the plumbing of an object that the host keeps
        for as long as the view: never counted. Derived frames implement the calls. */
    class FrameBase : public Steinberg::IPlugFrame,
                      public Steinberg::Linux::IRunLoop
    {
    public:
        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID interfaceID, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override      { return 1; }
        Steinberg::uint32 PLUGIN_API release() override     { return 1; }
    };

private:
    void unload();

    void* module = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
    Steinberg::Vst::IComponent* component = nullptr;
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* componentConnection = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerConnection = nullptr;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (RawVst3Host)
};
