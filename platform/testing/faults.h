// Test hooks of the file layer: failures made to order, and the way output files are
// written. Tests only; the program never calls these.
#pragma once

namespace platform {

// The n-th operation of a kind (counted from 1 after the call) fails with "No space left
// on device"; a Read (opening an existing file to read its bytes) fails with "Permission
// denied". n = 0 disarms it.
// (The file layer lists the same kinds in the same order.)
enum class FaultKind { Create, Write, Rename, MakeDirectory, Read };
void InjectFault(FaultKind kind, int n);
void ClearFaults();
// How many operations of a kind (each one a fault of that kind could fail) were made since
// the last ClearFaults, so that a test can arm a fault at every one in turn.
int FaultableOperations(FaultKind kind);
// Write Output files under a temporary name beside their own, as on file systems that have
// no files without a name (true), or as usual (false).
void UseNamedTemporaries(bool named);

}  // namespace platform
