// Ctrl+C, Ctrl+Break and the console closing: the run stops at once, its
// partial output and private settings folder are removed, the user is told
// what was done and what was not, and the process ends with status 130, as
// a shell reports a program stopped by Ctrl+C. The summary counts as
// written the outputs on disk under their names, and the process ends at
// once, whatever its threads are doing.
#pragma once

class Reporter;

// Installs the console's control handler for the life of the process.
void CatchInterruptions();

// The run whose report an interruption ends; null when none is under way.
void ReportInterruptionsTo(Reporter* reporter);
