// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals that end the program, and what is removed when one does: the hidden temporary
// file of an output being written and the staging folder of a layer being made, so that an
// interrupted run leaves nothing of its own behind and the old output as it was.
//
// The ending signals are every signal whose default action ends the process and that comes
// from outside it: SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
// SIGPROF, SIGVTALRM, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT and the real-time signals. The signals
// of a fault in the program itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS)
// keep their default, so that a fault is never hidden by clean-up run in a broken state; SIGKILL
// cannot be caught. SIGXFSZ is ignored, so that a file-size limit makes a write fail like a
// full disk rather than end the program.

#include <string>

#include <signal.h>

namespace filesafety {

// Sets the handler of every ending signal: it removes the file and the folder named below and
// then ends the program as the signal would have. A signal that was ignored when the program
// started stays ignored, as under nohup.
void HandleEndingSignals();

// The ending signals wait for the length of a scope: one that came between the making of a
// temporary and the handler knowing its name would leave it behind, one between two moves of a
// commit would leave the output half replaced. They are held for the calling thread: a signal
// sent to the program goes to a thread that does not hold it, so the program's other threads
// are started within such a scope, which they inherit, and never take one.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t m_before;
};

// The temporary file removed by an ending signal; an empty name forgets it (once it is renamed
// into place or removed). The ending signals wait while the name changes.
void RemoveFileOnEndingSignal(const std::string& path);
// The staging folder removed, with all it holds, by an ending signal; an empty name forgets it.
void RemoveFolderOnEndingSignal(const std::string& path);

// A module loaded with dlopen holds its own copy of this library, whose handler is never set:
// given the program's RemoveFolderOnEndingSignal, it hands on to the program each name of a
// staging folder as it makes or removes one, with the ending signals held in between.
using FolderWatch = void (*)(const std::string& path);
void HandFolderNamesTo(FolderWatch program);

} // namespace filesafety
