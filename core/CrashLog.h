#pragma once

// The crash log: when the process crashes, the stack backtrace is written to the file
// "crashLog" in the data folder (userDataFolder); the next start of the program uploads it and
// deletes it once the server has taken it (API_Adaptor::sendCrashLog).

// The crash handler; the argument is ignored. Safe inside a signal handler: it uses only
// memory prepared by installCrashLog. Writes nothing when there is no backtrace.
void writeCrashLog (void* exceptionInfo);

// Prepares the log's path and installs writeCrashLog as the process's crash handler.
void installCrashLog();
