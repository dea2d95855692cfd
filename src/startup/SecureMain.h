#pragma once

namespace ostrel {

// Both programs' main(): before anything is read or parsed, and before Qt loads a single
// plugin, a process started with a file capability drops what its environment and command
// line name for loading (core/SecureEnvironment.h); then the card's ports are asked for
// (unless the command line asks for the bench) and every capability is given back
// (card/PortAccess.h: SecureStart). Only then does `run` get the command line. When the drop
// fails, "`program`: why" goes to stderr and the program ends with kExitNoCardAccess.
// Memory that runs out outside a job (std::bad_alloc reaching here) ends it with
// "`program`: out of memory: the operation could not be started" and kExitFailed.
int RunSecurely(const char* program, int argc, char** argv, int (*run)(int argc, char** argv));

}  // namespace ostrel
