#pragma once
// A program started with a file capability (the kernel then marks the process secure,
// getauxval(AT_SECURE) != 0) keeps the card's I/O port access for its whole life, even after it
// has given back every capability: any code that runs inside it can reach the ports. glibc already
// ignores LD_PRELOAD and its kin in such a process; Qt and the libraries its plugins bring in do
// not, so these functions take out of the environment and the command line everything through
// which Qt would load code the caller picked. A process that is not secure keeps both as they are.
// Declared here, made in src/store (it restricts Qt's plugin folders too).

namespace ostrel {

// The programs' entry point: called first thing in main(), before any Qt object exists. Reads
// "secure" from the kernel alone (getauxval(AT_SECURE)). Options taken out of argv are named on
// stderr; the environment is cleaned silently, as glibc does.
void ScrubSecureEnvironment(int& argc, char** argv);

// The same with "secure" given (the tests cannot start a secure process of their own). Once a
// secure process has been scrubbed, its application object gets the system's plugin folder as its
// only library path as soon as it exists.
void ScrubSecureEnvironment(int& argc, char** argv, bool secure);

}  // namespace ostrel
