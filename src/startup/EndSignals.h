#pragma once
#include <initializer_list>

namespace ostrel {

// The signals that end a run the way a user would: the running job is stopped, so the
// battery RAM is still written back, and the program ends as it always does. The handler
// only notes the signal and writes a byte to a pipe; the program's own loop does the rest,
// looking at EndSignalled() or watching EndSignalPipe().
//
// `restartCalls`: a system call the signal interrupts carries on (the desktop's event loop);
// without, it fails with EINTR (the terminal's typed answer to a question, then a No).
void CatchEndSignals(std::initializer_list<int> which, bool restartCalls);
// Whether one of them came.
bool EndSignalled();
// The pipe's end to watch, non-blocking; -1 when it could not be made (the flag still works).
int EndSignalPipe();
// Takes what the handler wrote out of the pipe.
void DrainEndSignalPipe();

// A reader that goes away early (`| head`) must not kill a job halfway through its file: the
// lost text is only a display, the image and save files are not. SIGPIPE is ignored, and a
// write to the lost reader fails instead.
void IgnoreLostReaders();

}  // namespace ostrel
