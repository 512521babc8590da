#include "host/run/plan.h"

#include <set>

#include "host/run/naming.h"
#include "host/run/paths.h"

namespace {

std::string CannotRead(const InputListing& listing) { return "cannot read " + listing.input + ": " + listing.error; }

// Why an INPUT that yields nothing does so.
std::string NothingIn(const InputListing& listing, bool recursive) {
  if (listing.kind == InputListing::Kind::kPattern) {
    return "no file matches " + listing.input + (listing.error.empty() ? "" : " (" + listing.error + ")");
  }
  std::string why = listing.input + " has no image files in it (by extension: " + ImageExtensionsText() + ")";
  if (listing.hasSubfolders && !recursive) why += "; its sub-folders are not searched without -r";
  return why;
}

// The path messages show for a file an INPUT yields.
std::string ShownName(const InputListing& listing, const FoundFile& file) {
  switch (listing.kind) {
    case InputListing::Kind::kFolder: return JoinPath(listing.input, file.relative);
    case InputListing::Kind::kPattern: return FolderPart(listing.input) + file.relative;
    default: return listing.input;
  }
}

void PlanOne(const PlanRequest& request, const InputListing& listing, Plan* plan) {
  if (request.outputIsFolder || EndsInSeparator(request.output)) {
    plan->usageError = request.output + " is a folder: -o names the file to write (for a folder of outputs, use -d DIR)";
    return;
  }
  if (listing.kind == InputListing::Kind::kNotFound) return plan->failures.push_back(CannotRead(listing));
  if (listing.kind == InputListing::Kind::kFolder) {
    plan->usageError = listing.input + " is a folder: to filter the images in it, give the output folder with -d DIR";
    return;
  }
  if (listing.files.empty()) return plan->failures.push_back(NothingIn(listing, request.recursive));
  if (listing.files.size() > 1) {
    plan->usageError =
        listing.input + " matches " + std::to_string(listing.files.size()) + " files and -o takes one; use -d DIR";
    return;
  }
  const std::optional<OutputFormat> named = FormatFromFileName(request.output);
  const OutputFormat format = request.format ? *request.format : named.value_or(OutputFormat::kPng);
  if (request.format && !ExtensionOf(NamePart(request.output)).empty() && named != request.format) {
    plan->warnings.push_back(request.output + ": the name's extension is not that of the format it is written in (" +
                             FormatName(format) + ", from --format)");
  }
  plan->jobs.push_back({ShownName(listing, listing.files.front()), request.output, format});
}

void PlanMany(const PlanRequest& request, const std::vector<InputListing>& listings,
              const std::function<std::string(const std::string&)>& fold, Plan* plan) {
  std::set<std::string> inputKeys, folders;
  std::vector<std::string> outputKeys;
  for (const InputListing& listing : listings) {
    if (listing.kind == InputListing::Kind::kNotFound) {
      plan->failures.push_back(CannotRead(listing));
      continue;
    }
    if (listing.files.empty()) plan->failures.push_back(NothingIn(listing, request.recursive));
    for (const std::string& loop : listing.loops) {
      plan->warnings.push_back(JoinPath(listing.input, loop) + " leads back to a folder it lies in; not searched again");
    }
    for (const FoundFile& file : listing.files) {
      // The same file through two inputs (a folder and a pattern) is done once.
      if (!inputKeys.insert(file.key).second) continue;
      const std::string shown = ShownName(listing, file);
      const std::optional<std::string> name = BatchOutputName(NamePart(shown), request.format, request.suffix);
      if (!name) {
        plan->failures.push_back("cannot tell which format to write for " + shown + ": its extension is none of " +
                                 kFormatExtensions + "; choose one with --format " + kFormatNames);
        continue;
      }
      // Sub-folders of a folder input are mirrored under the output folder.
      const std::string below = listing.kind == InputListing::Kind::kFolder ? FolderPart(file.relative) : "";
      const std::string folder = JoinPath(request.outDir, below);
      const OutputFormat format = request.format ? *request.format : *FormatFromFileName(*name);
      plan->jobs.push_back({shown, JoinPath(folder, *name), format});
      outputKeys.push_back(fold(JoinPath(below, *name)));
      if (folders.insert(fold(folder)).second) plan->folders.push_back(folder);
    }
  }
  if (const auto twice = FirstDuplicate(outputKeys)) {
    const PlannedJob& first = plan->jobs[twice->first];
    plan->usageError = first.input + " and " + plan->jobs[twice->second].input + " would both be written as " +
                       first.output + "; nothing was written (give them apart, or another --format)";
  }
}

}  // namespace

Plan MakePlan(const PlanRequest& request, const std::vector<InputListing>& listings,
              const std::function<std::string(const std::string&)>& fold) {
  Plan plan;
  if (request.outDir.empty()) {
    if (!listings.empty()) PlanOne(request, listings.front(), &plan);
  } else {
    PlanMany(request, listings, fold, &plan);
  }
  if (!plan.usageError.empty()) {
    plan.jobs.clear();
    plan.failures.clear();
    plan.folders.clear();
  }
  return plan;
}
