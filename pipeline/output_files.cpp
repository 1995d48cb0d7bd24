// The outputs of one input. See output_files.h.

#include "pipeline/output_files.h"

#include <memory>
#include <string>

#include "os/atomic_file.h"
#include "pipeline/message_text.h"
#include "writers/beats_file.h"
#include "writers/report_csv.h"
#include "writers/result_text.h"
#include "writers/spectrum_json.h"

namespace vesk {

bool WriteResultFile(const Job& job, std::string_view where, const ResampledSeries& series,
                     const Request& request, std::ostream& standardOutput,
                     Diagnostics& diagnostics) {
  // A job without a result has an empty output path, which counts as success.
  if (job.output.empty()) return true;
  const bool written = WriteWhole(
      job.output, "the result", request.durability, standardOutput,
      [&](std::ostream& out) { return WriteResultText(out, series, request.digits); }, where,
      diagnostics);
  // WriteWhole has already said why, so a second message here would repeat it.
  if (!written) return false;
  diagnostics.Note(
      where, "wrote " + std::to_string(series.size()) + " values to " + ShownOutput(job.output));
  return true;
}

bool WriteReportFile(const LoadedInput& input, const Flagged& flagged, const Correction* correction,
                     const Request& request, std::ostream& standardOutput,
                     Diagnostics& diagnostics) {
  if (request.reportPath.empty()) return true;
  const Recording& rec = input.recording;
  const std::vector<BeatFlag>& flags = flagged.flags;
  // Passed beside `correction` because a null pointer alone does not tell whether --correct was
  // left out or the input was refused before its correction.
  const bool correcting = request.Correcting();
  std::string error;
  if (request.reportPath == kStdio) {
    if (!WriteReportCsv(standardOutput, rec, flags, correcting, correction)) error = "write error";
  } else if (std::unique_ptr<AtomicFile> file =
                 AtomicFile::Create(request.reportPath, &error, request.durability)) {
    const bool written = WriteReportCsv(file->stream(), rec, flags, correcting, correction);
    // Commit's own reason is preferred, and "write error" fills in when it gave none. Either way
    // `error` ends up non-empty, which the test below relies on.
    if (!file->Commit(&error) || !written) error = error.empty() ? "write error" : error;
  }
  // The one sign of failure for all the paths above. When Create returns null neither branch runs,
  // so the failure shows only through the text it left in `error`.
  if (!error.empty()) {
    diagnostics.Say(input.where, "cannot write the report " + request.reportPath + ": " + error);
    return false;
  }
  return true;
}

bool WriteBeatsFile(const LoadedInput& input, const Request& request,
                    std::ostream& standardOutput, Diagnostics& diagnostics) {
  const std::string& path = request.beatsPath;
  if (path.empty()) return true;
  const EcgInput& ecg = *input.ecg;
  std::string mit;
  // The annotation bytes are made before the output is opened, so the refusal for want of a signal
  // leaves an existing file untouched.
  if (request.beatsFormat == BeatsFileFormat::Mit) {
    if (!ecg.HasChannel()) {
      diagnostics.Say(input.where,
                      "cannot write the beats to " + ShownOutput(path) +
                          " as WFDB annotations, which count samples: the file holds no signal "
                          "(a name ending in .csv writes their times)");
      return false;
    }
    std::vector<std::int64_t> frames;
    frames.reserve(ecg.beatSamples.size());
    // Annotations count frames, not samples, and the division rounds down: with 4 samples to a
    // frame, samples 1000 and 1003 both fall in frame 250. One entry is pushed for each beat, in
    // order, to stay in step with beatCodes.
    for (const std::int64_t s : ecg.beatSamples) frames.push_back(s / ecg.samplesPerFrame);
    mit = MitAnnotationBytes(frames, ecg.beatCodes);
  }
  const bool written = WriteWhole(
      path, "the beats", request.durability, standardOutput,
      [&](std::ostream& out) {
        if (request.beatsFormat == BeatsFileFormat::Csv) {
          return WriteBeatsCsv(out, ecg.beatSamples, ecg.beatSeconds);
        }
        // Written by length because the bytes are binary and may contain zeros. The cast is needed
        // as a stream converts to bool only explicitly, and both returns of the lambda must have
        // one type.
        return static_cast<bool>(out.write(mit.data(), static_cast<std::streamsize>(mit.size())));
      },
      input.where, diagnostics);
  if (!written) return false;
  diagnostics.Note(input.where, "wrote " + std::to_string(ecg.beatSeconds.size()) + " beats to " +
                                   ShownOutput(path));
  return true;
}

bool WriteSpectrumFile(std::string_view where, const Figures& figures, const Unit& unit,
                       const std::string& path, const Request& request,
                       std::ostream& standardOutput, Diagnostics& diagnostics) {
  // The folder is made only for --spectrum-dir. Each job asks again, which does no harm: a folder
  // that already exists is no error.
  if (!request.spectrumDir.empty() && !MakeFolder(request.spectrumDir, where, diagnostics)) {
    return false;
  }
  // The whole text is in memory before WriteWhole opens anything.
  const std::string text = SpectrumJson(figures.spectrum, figures.bands, unit.name, &figures.hrv);
  const bool written = WriteWhole(
      path, "the spectrum", request.durability, standardOutput,
      [&text](std::ostream& out) { return static_cast<bool>(out << text); }, where, diagnostics);
  if (written) diagnostics.Note(where, "wrote the spectrum to " + ShownOutput(path));
  return written;
}

bool WritePictureFile(std::string_view where, const PictureInput& picture, const std::string& path,
                      const Request& request, std::ostream& standardOutput,
                      Diagnostics& diagnostics) {
#if VESK_HAVE_PLOT
  // Drawn first, and only then written, whole or not at all.
  const DrawnPicture drawn = DrawPicture(picture, request.plotSize, request.plotFormat);
  // Without bytes, `problem` holds the reason, and neither folder nor file has been touched yet.
  if (!drawn.bytes) {
    diagnostics.Say(where, "cannot draw " + path + ": " + drawn.problem);
    return false;
  }
  const std::string& bytes = *drawn.bytes;
  // Comes after the drawing, so a picture that cannot be drawn does not leave a new empty folder
  // behind.
  if (!request.plotDir.empty() && !MakeFolder(request.plotDir, where, diagnostics)) return false;
  const bool written = WriteWhole(
      path, "the picture", request.durability, standardOutput,
      [&bytes](std::ostream& out) {
        return static_cast<bool>(
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
      },
      where, diagnostics);
  if (written) diagnostics.Note(where, "drew " + path);
  return written;
#else
  (void)picture;
  (void)standardOutput;
  // A build without the module still links and answers the request, with a message and a false
  // result instead of a picture.
  diagnostics.Say(where, "cannot draw " + path + ": built without the drawing module");
  return false;
#endif
}

}  // namespace vesk
