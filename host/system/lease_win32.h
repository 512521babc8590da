// The run's token and the leases on what it leaves on disk while it works
// (host/system/leftovers.h). A lease is an exclusive lock on one byte far
// past any file's end: it blocks no reading or writing, and the system (or
// the file server, for a shared folder) holds it for the process that took
// it until that process closes the file or ends, however it ends. So a
// lease that another run can take belongs to no live run, on any machine.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "host/system/leftovers.h"

// This run's token, 64 random bits drawn once.
uint64_t RunToken();

// Takes the lease on an open file through one of its two slots (0 or 1: a
// second handle takes the other slot before the first is closed, and the
// lease is never let go); false with the system error when another process
// holds it. On a file system without locks (ERROR_NOT_SUPPORTED, or any
// error but ERROR_LOCK_VIOLATION) the file is kept without a lease: no sweep
// can then take one, so none removes it.
bool HoldLease(HANDLE file, int slot, DWORD* error);

// Tries to take the lease of a leftover, both slots: kTaken (the caller now
// holds it, until it closes the file), kHeld or kRefused.
LeaseProbe ProbeLease(HANDLE file);

// The final path of a folder (links in it resolved), with a trailing
// backslash; empty when it cannot be opened.
std::wstring FinalFolderPath(const std::wstring& folder);

// Whether the open file is a plain file: not a folder, nor a link or any
// other reparse point.
bool IsPlainFile(HANDLE file);

// Whether the open file is `finalFolder` (from FinalFolderPath) + `name`
// itself, as its handle's final path says: a link opened by its name leads
// elsewhere.
bool IsAt(HANDLE file, const std::wstring& finalFolder, const std::wstring& name);
