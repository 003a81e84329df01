#pragma once

// Keeps the shared object that holds this code loaded for the rest of the process, so that a
// thread still running in it after an unload wait ran out does not return into unmapped code.
// Returns whether a shared object was pinned (false inside an executable, which always stays).
bool pinThisModule() noexcept;
