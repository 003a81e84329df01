// The VST3 module's exit entry. Hosts call ModuleExit before they unload the module; the
// product's background jobs are stopped (and the module kept if one does not end) there, before
// the unload begins, and then JUCE's own exit runs. JUCE's client is compiled with its
// ModuleExit renamed to juceModuleExit (see CMakeLists.txt).
#undef ModuleExit

// core/MySharedData.h
void prepareModuleUnload();

extern "C" bool juceModuleExit();

extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit();
extern "C" __attribute__ ((visibility ("default"))) bool ModuleExit()
{
    prepareModuleUnload();
    return juceModuleExit();
}
