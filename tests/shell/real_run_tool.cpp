// The native side of real_run_test.sh: the input files, the run of a folder
// into a format on this system, and the comparison of two folders of
// outputs, pixel for pixel.
//   real_run_tool make DIR           the input files into DIR
//   real_run_tool run IN OUT FORMAT  IN filtered into OUT (apply IN -d OUT --format FORMAT)
//   real_run_tool compare A B        every file of A against B's of that name
// Exit 0 when all is well, 1 otherwise, with why on stderr.
#include <cstdio>
#include <string>

#include "tests/support/real_run.h"

namespace {

int Make(const std::string& folder) {
  std::string why;
  if (real_run::MakeFixtures(folder, &why)) return 0;
  fprintf(stderr, "real_run_tool: %s\n", why.c_str());
  return 1;
}

int Run(const std::string& in, const std::string& out, const std::string& name) {
  const std::optional<OutputFormat> format = FormatFromName(name);
  if (!format) {
    fprintf(stderr, "real_run_tool: no format %s\n", name.c_str());
    return 1;
  }
  std::vector<std::string> lines;
  const int status = real_run::RunFolder(in, out, *format, &lines);
  for (const std::string& line : lines) fprintf(stderr, "%s\n", line.c_str());
  return status;
}

int Compare(const std::string& a, const std::string& b) {
  const std::vector<std::string> names = real_run::FilesIn(a);
  int status = names.empty() || names != real_run::FilesIn(b) ? 1 : 0;
  if (status) fprintf(stderr, "real_run_tool: %s and %s hold different files (or none)\n", a.c_str(), b.c_str());
  for (const std::string& name : names) {
    std::string why;
    if (real_run::SamePixels(a + "/" + name, b + "/" + name, &why)) continue;
    fprintf(stderr, "real_run_tool: %s\n", why.c_str());
    status = 1;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "make" && argc == 3) return Make(argv[2]);
  if (verb == "run" && argc == 5) return Run(argv[2], argv[3], argv[4]);
  if (verb == "compare" && argc == 4) return Compare(argv[2], argv[3]);
  fprintf(stderr, "usage: real_run_tool make DIR | run IN OUT FORMAT | compare A B\n");
  return 2;
}
