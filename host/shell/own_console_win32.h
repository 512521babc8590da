// A console window Windows made for qrlhost alone (Explorer started it for
// a drop, a Send To or a double-click) closes the moment qrlhost ends; in
// one, qrlhost's last words stay until a key is pressed.
#pragma once

// Whether qrlhost is the only process in its console and its standard
// streams all reach that console. A console someone opened (a command
// prompt: two processes), redirected streams, and, under Wine, the hidden
// console behind a Unix terminal (whose shell is no Windows process) are
// not its own.
bool ConsoleIsOwn();

// Asked once at the start: from then on, an error that nothing handled
// (std::terminate), like the end, waits for a key in a console of
// qrlhost's own before its window closes; main's fault handler waits
// through WaitForAKeyIfOwnConsole.
void KeepLastWordsReadable(bool ownConsole);

// In a console of its own: the closing prompt, also as the window's title
// ("qrlhost - " and the prompt), then waits for a key (one pressed before
// the prompt does not count). Elsewhere nothing.
void WaitForAKeyIfOwnConsole();
