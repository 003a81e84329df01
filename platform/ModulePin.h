#pragma once

// Keeps the shared object that holds this code loaded for the rest of the process, so that a
// thread still running in it after an unload wait ran out does not return into unmapped code.
// Returns whether a shared object was pinned (false inside an executable, which always stays).
// It must run before the host's unload begins: from inside the unload (a static destructor run
// by dlclose) the system has already decided to unmap the code and the pin keeps nothing.
bool pinThisModule() noexcept;

// Whether this code was loaded as a shared object (a plug-in module) rather than being part of
// the program itself, which is never unloaded.
bool isInLoadableModule() noexcept;

// A program that loads the built module may define and export
//     extern "C" void qvModuleTestHook (const char* event, const char* detail);
// to follow the module from outside: it is called with ("job", thread name) on each background
// job's thread before the job runs, and with ("unload", "kept" or "free") at each unload decision.
// Nothing happens when no such function exists (as in any real host).
void reportToModuleTestHook (const char* event, const char* detail) noexcept;
