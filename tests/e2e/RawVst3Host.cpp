/*
 * Hosts one VST3 plug-in straight through the SDK interfaces. The constructor dlopens the bundle's
 * library, calls ModuleEntry and takes the factory. It then creates and initialises the first
 * audio-effect class as an IComponent, creates and initialises its edit controller, and connects
 * the two through IConnectionPoint. Each step stops at its first failure and leaves a message in
 * error. The destructor releases whatever was obtained, in reverse order: connections, controller,
 * component, factory, then ModuleExit and dlclose. MemoryStream and FrameBase are uncounted
 * objects handed to the plug-in.
 */
#include "RawVst3Host.h"

#include <cstring>
#include <dlfcn.h>

namespace
{
    using namespace Steinberg;

    template <typename Interface>
    Interface* queryFrom (FUnknown* object, const TUID iid)
    {
        void* result = nullptr;
        // Yields null both for a null object and for a failed query; a non-null result holds the
        // reference that queryInterface added.
        return object != nullptr && object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result) : nullptr;
    }

    template <typename Interface>
    void releaseAndClear (Interface*& object)
    {
        if (object != nullptr)
            object->release();

        // Clearing makes a second release a no-op, so releaseController can run before the
        // destructor, which then finds nulls.
        object = nullptr;
    }
}

juce::File RawVst3Host::getModuleLibrary (const juce::File& bundle)
{
    // A bundle X.vst3 gives X.vst3/Contents/x86_64-linux/X.so.
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

RawVst3Host::RawVst3Host (const juce::File& bundle)
{
    const auto library = getModuleLibrary (bundle);
    // RTLD_NOW resolves every symbol at load, so a missing one fails here; RTLD_LOCAL keeps the
    // plug-in's symbols from resolving later libraries.
    module = dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

    if (module == nullptr)
    {
        error = "cannot load " + library.getFullPathName() + ": " + juce::String (dlerror());
        return;
    }

    using EntryFunction = bool (PLUGIN_API*) (void*);
    using FactoryFunction = IPluginFactory* (PLUGIN_API*) ();

    const auto entry = reinterpret_cast<EntryFunction> (dlsym (module, "ModuleEntry"));
    const auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (module, "GetPluginFactory"));

    // Short-circuit order matters. ModuleEntry runs only if both symbols exist, and
    // GetPluginFactory is called only after ModuleEntry succeeded.
    if (entry == nullptr || getFactory == nullptr || ! entry (module) || (factory = getFactory()) == nullptr)
    {
        error = "the module has no working ModuleEntry or GetPluginFactory";
        return;
    }

    // The loop ends at the first audio-effect class whose instance is created; later classes are
    // not tried.
    for (int32 i = 0; i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info;

        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            factory->createInstance (info.cid, Vst::IComponent_iid, reinterpret_cast<void**> (&component));
    }

    TUID controllerClass {};

    // Both the component and the controller are initialised with no host context, and the
    // controller's class comes from the component.
    if (component == nullptr || component->initialize (nullptr) != kResultOk
        || component->getControllerClassId (controllerClass) != kResultOk
        || factory->createInstance (controllerClass, Vst::IEditController_iid, reinterpret_cast<void**> (&controller)) != kResultOk
        || controller == nullptr || controller->initialize (nullptr) != kResultOk)
    {
        error = "the factory did not make a working component and controller";
        return;
    }

    // Connected directly to each other, as a host does that hosts both in one process.
    componentConnection = queryFrom<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
    controllerConnection = queryFrom<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);

    // Connected in both directions; either side failing leaves the instance with an error.
    if (componentConnection == nullptr || controllerConnection == nullptr
        || componentConnection->connect (controllerConnection) != kResultOk
        || controllerConnection->connect (componentConnection) != kResultOk)
    {
        error = "the component and the controller do not connect";
    }
}

RawVst3Host::~RawVst3Host()
{
    // The controller goes first, so it is disconnected and terminated while the component is still
    // alive.
    releaseController();

    if (component != nullptr)
        component->terminate();

    releaseAndClear (component);
    // The factory is released before unload, because its code lives in the module that dlclose
    // removes.
    releaseAndClear (factory);
    unload();
}

void RawVst3Host::releaseController()
{
    if (componentConnection != nullptr && controllerConnection != nullptr)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    releaseAndClear (componentConnection);
    releaseAndClear (controllerConnection);

    if (controller != nullptr)
        controller->terminate();

    releaseAndClear (controller);
}

void RawVst3Host::unload()
{
    if (module == nullptr)
        return;

    using ExitFunction = bool (PLUGIN_API*) ();

    // ModuleExit is optional; when it is not exported the module is just closed.
    if (const auto exit = reinterpret_cast<ExitFunction> (dlsym (module, "ModuleExit")))
        exit();

    dlclose (module);
    module = nullptr;
}

//==============================================================================
tresult PLUGIN_API RawVst3Host::FrameBase::queryInterface (const TUID interfaceID, void** object)
{
    if (FUnknownPrivate::iidEqual (interfaceID, IPlugFrame_iid) || FUnknownPrivate::iidEqual (interfaceID, FUnknown_iid))
        *object = static_cast<IPlugFrame*> (this);
    else if (FUnknownPrivate::iidEqual (interfaceID, Linux::IRunLoop_iid))
        *object = static_cast<Linux::IRunLoop*> (this);
    else
        *object = nullptr;

    return *object != nullptr ? kResultOk : kNoInterface;
}

//==============================================================================
tresult PLUGIN_API RawVst3Host::MemoryStream::queryInterface (const TUID interfaceID, void** object)
{
    if (FUnknownPrivate::iidEqual (interfaceID, IBStream_iid) || FUnknownPrivate::iidEqual (interfaceID, FUnknown_iid))
    {
        *object = this;
        return kResultOk;
    }

    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API RawVst3Host::MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // Reading at or past the end copies nothing and still returns kResultOk, and a negative
    // numBytes counts as 0. E.g. 10 bytes with position 8 and numBytes 5 copies 2.
    const auto available = position < data.getSize() ? data.getSize() - position : size_t { 0 };
    const auto count = juce::jmin (available, static_cast<size_t> (juce::jmax (0, numBytes)));
    std::memcpy (buffer, static_cast<const char*> (data.getData()) + position, count);
    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API RawVst3Host::MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    const auto count = static_cast<size_t> (juce::jmax (0, numBytes));

    // Writing past the end grows the block to exactly position + count.
    if (position + count > data.getSize())
        data.setSize (position + count);

    data.copyFrom (buffer, static_cast<int> (position), count);
    position += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = static_cast<int32> (count);

    return kResultOk;
}

tresult PLUGIN_API RawVst3Host::MemoryStream::seek (int64 offset, int32 mode, int64* result)
{
    // Any mode other than kIBSeekCur or kIBSeekEnd seeks from the start.
    const auto base = mode == kIBSeekCur ? static_cast<int64> (position)
                    : mode == kIBSeekEnd ? static_cast<int64> (data.getSize())
                                         : int64 { 0 };
    const auto target = base + offset;

    // Only negative targets are rejected. Seeking past the end is allowed, and a read there then
    // returns 0 bytes.
    if (target < 0)
        return kInvalidArgument;

    position = static_cast<size_t> (target);

    if (result != nullptr)
        *result = target;

    return kResultOk;
}

tresult PLUGIN_API RawVst3Host::MemoryStream::tell (int64* result)
{
    if (result == nullptr)
        return kInvalidArgument;

    *result = static_cast<int64> (position);
    return kResultOk;
}
