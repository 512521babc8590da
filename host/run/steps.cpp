/*
 * Carries one image from its names to its written file: JobFor resolves the names, CheckOutput
 * refuses early, Decode readies the pixels, Encode makes the bytes and Write stores them. The
 * steps share no state beyond the job, the request and the decoded image handed to them. A default
 * StepResult means go on, and any other carries the line to show. Remarks that stop nothing are
 * appended to the caller's notes, in the order they come up.
 */
#include "host/run/steps.h"

#include "host/images/container.h"
#include "host/images/gif_writer.h"
#include "host/images/metadata_words.h"
#include "host/images/orientation.h"
#include "host/images/tiff_padding.h"

namespace {

void Warn(std::vector<Note>* notes, const std::string& text) { notes->push_back({Note::Kind::kWarning, text}); }
void Tell(std::vector<Note>* notes, const std::string& text) { notes->push_back({Note::Kind::kNote, text}); }

}  // namespace

StepResult Failed(const std::string& message) { return {Outcome::kFailed, message}; }

namespace {

// An output that exists where the run was not asked to replace it.
StepResult Existing(const FilterRequest& request, const Job& job) {
  // Both leave the file alone; what differs is whether the run counts it as done or as a failure.
  if (request.skipExisting) return {Outcome::kAlreadyThere, job.outputName + " is already there (-n)"};
  return {Outcome::kSkipped, "will not overwrite " + job.outputName + " (use -y)"};
}

}  // namespace

Job JobFor(const FileSystem& files, const std::string& inputName, const std::string& outputName, OutputFormat format) {
  // An empty input name stays empty instead of becoming the full path of the current folder,
  // because Encode knows the built-in picture by its empty input.
  Job job{inputName, inputName.empty() ? std::string() : files.FullPath(inputName), outputName,
          files.FullPath(outputName), format};
  // The name of the stream was resolved above as if it were a file. Clearing the path keeps
  // CheckOutput from comparing the input with a file that happens to have that name.
  if (inputName == kStandardStream) {
    job.standardInput = true;
    job.inputName = "standard input";
    job.input.clear();
  }
  if (outputName == kStandardStream) {
    job.standardOutput = true;
    job.outputName = "standard output";
    job.output.clear();
  }
  return job;
}

StepResult CheckOutput(const FileSystem& files, const FilterRequest& request, const Job& job) {
  if (job.standardOutput) return {};
  // Comes before the question of overwriting, so that -y cannot replace the input with its own
  // output, and -n does not report the input as work already done.
  if (!job.input.empty() && files.SameFile(job.input, job.output)) {
    return Failed("will not write " + job.outputName + ": it is the input file itself");
  }
  // Spares the decoding of an image that could not be stored. It does not settle the matter, since
  // a file may appear later; Write handles that case again.
  if (!request.overwrite && files.Exists(job.output)) return Existing(request, job);
  return {};
}

StepResult Decode(Codec* codec, FileSystem* files, const FilterRequest& request, const Job& job,
                  const StageProgress& progress, DecodedImage* decoded, std::vector<Note>* notes) {
  std::string why;
  bool read = false;
  // A picture its output cannot hold is refused from the input's header,
  // before it is decoded (the bounds are the same across and down, so the
  // turn upright changes nothing); what the header does not tell is checked
  // after the turn, below.
  const FormatRow* output = RowOf(job.format);
  // A side limit of 0 is passed when the output's format has no row.
  const DecodeLimits limits = {request.maxPixels, static_cast<uint32_t>(output ? output->maxSide : 0)};
  if (job.standardInput) {
    std::vector<uint8_t> bytes;
    if (!files->ReadStandardInput(&bytes, &why)) return Failed("cannot read standard input: " + why);
    if (bytes.empty()) return Failed("cannot read standard input: it is empty");
    read = codec->DecodeBytes(bytes.data(), bytes.size(), limits, progress, decoded, &why);
  } else {
    read = codec->Decode(job.input, limits, progress, decoded, &why);
  }
  // The codec reports this case by a fixed text in `why`, with the size left in the container's
  // header. It must be caught before the general failure below, which would blame the input and
  // show that text to the user.
  if (!read && why == kBeyondTheOutputsBound) {
    const ContainerInfo& header = decoded->container;
    return Failed("cannot write " + job.outputName + ": " + SideLimitProblem(job.format, header.width, header.height));
  }
  if (!read) {
    StepResult failed = Failed("cannot read " + job.inputName + ": " + why);
    // Set only for a format that is recognised but not read, so that the summary can count such
    // inputs apart from damaged ones.
    if (decoded->notRead) failed.notRead = FormatTitle(decoded->container.container);
    return failed;
  }
  if (decoded->frames > 1) {
    const FormatRow* row = RowOf(decoded->container.container);
    Warn(notes, job.inputName + " has " + std::to_string(decoded->frames) + " " +
                    (row && row->frames ? row->frames : "frames") + "; only the first is filtered");
  }
  if (decoded->container.bitsPerChannel > 8) {
    Tell(notes, job.inputName + " has " + std::to_string(decoded->container.bitsPerChannel) +
                    " bits per channel; the plug-in works on 8, and so does the output");
  }
  // Turning comes before the size check and before any compositing, so that what follows sees the
  // width and height that will be written. The resolution and metadata go along because they
  // belong to the same picture.
  if (!request.keepOrientation) {  // the grid goes where a viewer shows the picture
    const std::string turned = TurnUpright(&decoded->image, &decoded->resolution, &decoded->container.metadata);
    if (!turned.empty()) Tell(notes, job.inputName + ": " + turned);
  }
  Image& image = decoded->image;
  if (const std::string tooLarge = SideLimitProblem(job.format, image.width, image.height); !tooLarge.empty()) {
    return Failed("cannot write " + job.outputName + ": " + tooLarge);
  }
  // A background that was asked for is applied whatever the output's format, even one that could
  // keep the alpha, and without a warning. White is the fallback only for a picture that has
  // transparency, so an opaque one written as JPEG gives no warning. GIF is exempt and goes on to
  // the encoder with its alpha.
  if (request.background) {
    CompositeOnto(&image, *request.background);
  } else if (!FormatKeepsAlpha(job.format) && job.format != OutputFormat::kGif && HasTransparency(image)) {
    CompositeOnto(&image, Rgb{255, 255, 255});
    Warn(notes, std::string("a ") + FormatTitle(job.format) + " file keeps no transparency: " + job.outputName +
                    " is laid over white (choose the colour with --background)");
  }
  return {};
}

DecodedImage DemoPicture() {
  DecodedImage decoded;
  decoded.image = GradientPicture();
  return decoded;
}

namespace {

// Warns of what the input's metadata had that the output does not: kinds
// the output's format has no room for, a resolution it has no field for
// (its EXIF may still hold it), pieces beyond the bounds carried, and what
// the input held broken.
void WarnOfMetadataNotKept(const Metadata& metadata, const Resolution& resolution, const Job& job,
                           const std::vector<uint8_t>& bytes, std::vector<Note>* notes) {
  // A pixel size stated, or a pixel shape other than square, that the
  // output's format has no field for (its EXIF may still hold it).
  const bool statesResolution = resolution.unit != Resolution::Unit::kNone &&
                                (resolution.unit != Resolution::Unit::kAspect || resolution.x != resolution.y);
  // A pixel shape of 1:1 with no unit says nothing worth keeping, while 2:1 does. With nothing to
  // lose and nothing broken, the scan of the output is spared.
  if (!metadata.kinds && !metadata.broken && !(statesResolution && !FormatKeepsResolution(job.format))) return;
  // What arrived is read back from the encoded bytes, so the warning rests on the file itself and
  // not on what the encoder was asked to carry.
  const ContainerInfo written = ScanContainer(bytes.data(), bytes.size());
  const unsigned kept = written.metadata.kinds;
  // Each kind is one bit. With input kinds 0b101 and output kinds 0b001, `lost` is 0b100. Masking
  // `partial` with `kept` keeps a kind that is gone altogether from being reported as cut as well.
  const unsigned lost = metadata.kinds & ~kept, cut = metadata.partial & kept, broken = metadata.broken;
  // A format without a resolution field may still have carried the value in its EXIF; then the
  // scan finds a unit and nothing is reported.
  const bool resolutionLost = statesResolution && !FormatKeepsResolution(job.format) &&
                              written.resolution.unit == Resolution::Unit::kNone;
  std::string what;
  if (lost || resolutionLost) {
    // Clearing the lowest set bit leaves something only when two or more were set: 0b100 gives 0,
    // 0b110 gives 0b100. A lost kind together with a lost resolution is plural too.
    const bool several = (lost & (lost - 1)) != 0 || (lost && resolutionLost);
    what = DescribeMetadataKinds(lost) + (lost && resolutionLost ? ", " : "") + (resolutionLost ? "resolution" : "") +
           " (a " + FormatTitle(job.format) + " file written on this system has no room for " + (several ? "them" : "it") +
           ")";
  }
  if (broken) {
    const bool several = (broken & (broken - 1)) != 0;
    what += (what.empty() ? "the " : "; the ") + DescribeMetadataKinds(broken) + " of the input (" +
            (several ? "they are" : "it is") + " not what " + (several ? "they claim" : "it claims") + " to be)";
  }
  // The shift by 20 turns bytes into MiB: 1048576 becomes 1.
  if (cut) {
    what += (!what.empty() ? "; part of the " : "part of the ") + DescribeMetadataKinds(cut) + " (qrlhost carries at most " +
            std::to_string(kMaxCarriedPieces) + " pieces and " + std::to_string(kMaxCarriedBytes >> 20) + " MiB of each)";
  }
  if (!what.empty()) {
    Warn(notes, "not kept in " + job.outputName + ": " + what + "; --strip drops metadata without this warning");
  }
}

}  // namespace

StepResult Encode(Codec* codec, const FilterRequest& request, const Job& job, const DecodedImage& decoded,
                  const StageProgress& progress, std::vector<uint8_t>* bytes, std::vector<Note>* notes) {
  std::string why;
  EncodeOptions options = request.encode;
  options.format = job.format;
  // A job from standard input has an empty path too, so the path alone would take it for the
  // built-in picture and drop its metadata.
  const bool demo = job.input.empty() && !job.standardInput;
  // Null means both that the encoder gets no metadata and that no warning is given below. The
  // resolution is passed on either way.
  const Metadata* metadata = request.strip || demo ? nullptr : &decoded.container.metadata;
  EncodeFindings findings;
  if (!codec->Encode({decoded.image, options, decoded.resolution, metadata, progress}, bytes, &findings, &why)) {
    return Failed("cannot write " + job.outputName + ": " + why);
  }
  // Changes the encoded bytes in place, so it has to come before they are scanned or written.
  if (job.format == OutputFormat::kTiff) ClearTiffPadding(bytes);
  if (findings.gifColours) {
    for (const std::string& note : GifNotes(*findings.gifColours, job.outputName)) Tell(notes, note);
  }
  if (metadata) WarnOfMetadataNotKept(*metadata, decoded.resolution, job, *bytes, notes);
  return {};
}

StepResult Write(FileSystem* files, const FilterRequest& request, const Job& job, const std::vector<uint8_t>& bytes) {
  std::string why;
  if (job.standardOutput) {
    if (!files->WriteStandardOutput(bytes, &why)) return Failed("cannot write standard output: " + why);
    return {};
  }
  // The file system is told whether it may replace a file, and can still find one that was not
  // there when CheckOutput looked. That ends as an existing output, not as a failure.
  switch (files->WriteOutput(job.output, bytes, request.overwrite, &why)) {
    case WriteOutcome::kWritten: return {};
    case WriteOutcome::kExists: return Existing(request, job);
    case WriteOutcome::kFailed: break;
  }
  return Failed("cannot write " + job.outputName + ": " + why);
}

std::string WrittenText(const Job& job, int32_t width, int32_t height) {
  return "wrote " + job.outputName + " (" + SizeText(width, height) + ", " + FormatName(job.format) + ")";
}
