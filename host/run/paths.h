// Paths as text, the one place they are split and joined. Either slash
// separates, and so does the colon of a drive ("C:a.png"); a path keeps the
// spelling the user gave it, so that messages show it so.
#pragma once

#include <string>

bool IsSeparator(char c);
bool EndsInSeparator(const std::string& path);

// The position after the last separator: where the last part starts.
size_t LastPartAt(const std::string& path);

// "photos\2024\" and "a.jpg" from "photos\2024\a.jpg"; the folder keeps its
// separator and is empty for a bare name.
std::string FolderPart(const std::string& path);
std::string NamePart(const std::string& path);

// "a.b" and "gif" from "a.b.gif": the name without, and the extension
// without its dot, in lower case (ASCII). A name with no dot, or whose only
// dot leads it (".hidden"), has no extension.
std::string StemOf(const std::string& name);
std::string ExtensionOf(const std::string& name);

// The separator the user writes in `path`: "/" when it has only that kind
// of slash, else "\\".
std::string SeparatorFor(const std::string& path);

// `folder` and `name` with one separator between them (none when the
// folder already ends in one; '/' when the folder's only separators are
// '/', else '\\'); `name` alone when the folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether `path` is a Unix name of this process's standard input
// (/dev/stdin, /dev/fd/0, /proc/self/fd/0, with either slash, on drive Z:
// or none), which a file of that name opened under Wine is not: Wine's
// server opens files, and the name would reach the server's own input.
bool NamesStandardInput(const std::string& path);
