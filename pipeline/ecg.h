// Stage 1 of an ECG input (load.h): a WFDB record with signals, named by
// NAME, NAME.hea or NAME.dat (formats/wfdb_naming.h), or an EDF, EDF+, BDF
// or BDF+ file. What it gives the later stages is a Recording of intervals
// like any other reader's; what it keeps beside them is the beats those
// intervals join, and how to read the channel again for the picture.
//
// Phase 1, the header: the record's NAME.hea, or the EDF file's first
// bytes; the channel (--channel, else DefaultEcgChannel; formats/signal.h).
// Phase 2, the beats, by --beats:
//   annotations  a WFDB record's NAME.atr (or NAME.EXT of --annotator), read
//                as any WFDB annotation file is (formats/wfdb_reader.h);
//                an EDF+ file's annotations that name beats
//                (formats/edf_beats.h, --beat-label)
//   detect       the R peaks of the channel (engine/qrs_detector.h), with
//                the plausible intervals of --range
//   auto         annotations where the input has them (the file beside the
//                record, two beat annotations or more in the EDF+ file),
//                else detect.
// The channel is read in blocks of 1 MiB, each decoded by its reader and
// handed to the detector, so the signal file is never held whole and the
// channel's samples never at all; it is read when the beats are detected
// and, with --plot, to check it whole and keep its first 10 seconds.
// Phase 3, the intervals: the differences of consecutive beats, in ms
// (samples * 1000 / rate, or the onsets EDF+ states), each with the sample
// of the beat that ends it (the TAL's byte for EDF+ annotations). Between
// two beats in different stretches of an EDF+D file there is no interval
// (formats/edf_beats.h): the series joins the stretches.
//
// Refusals say where, as the readers found it: the header's line
// ("100.hea:3:5: ..."), the signal file's byte ("100.dat: byte 1950000:
// ..."), the EDF file's byte.

#ifndef VESK_PIPELINE_ECG_H_
#define VESK_PIPELINE_ECG_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/beat_flags.h"
#include "formats/edf_reader.h"
#include "formats/recording.h"
#include "formats/wfdb_signal_reader.h"
#include "pipeline/diagnostics.h"
#include "pipeline/request.h"

namespace vesk {

// The strips of ECG the picture shows are this long.
inline constexpr double kStripSeconds = 10.0;

// What an ECG input keeps beside its intervals.
struct EcgInput {
  // The channel: its name, its number among the channels (from 1), its
  // unit and map to it (physical = (digital - baseline) / gain), its rate
  // and its length. An EDF file of annotations alone has none (hz 0).
  std::string channelName;
  std::size_t channelNumber = 0;
  std::string units;
  double gain = 1.0, baseline = 0.0;
  double hz = 0.0;
  std::int64_t samples = 0;
  bool HasChannel() const { return hz > 0.0; }

  // Where the beats came from: the detector, or the annotations of
  // `annotationFile` (WFDB) or of the EDF+ file itself.
  bool detected = false;
  std::string annotationFile;

  // The beats the intervals join, in time order: each one's sample in the
  // channel (from 0; -1 where there is no channel), its time in seconds
  // (WFDB: from the record's start; EDF: from the header's start time, as
  // its onsets), and its WFDB annotation code (N for a detected beat and an
  // EDF+ one). Interval i ends at beat intervalEnds[i].
  std::vector<std::int64_t> beatSamples;
  std::vector<double> beatSeconds;
  std::vector<std::uint8_t> beatCodes;
  std::vector<std::size_t> intervalEnds;
  // WFDB: samples of the channel a frame, by which a sample is a frame of
  // an annotation file (1 otherwise).
  int samplesPerFrame = 1;

  // To read the channel again: the file its samples are in and its
  // reader's header.
  std::string signalPath;
  std::optional<WfdbRecordHeader> wfdb;
  std::optional<EdfHeader> edf;
  std::size_t signal = 0;  // an index into the header's signals
  std::vector<std::int64_t> recordOnsetsNs;  // EDF+

  // With --plot: the channel's first kStripSeconds, digital.
  std::vector<std::int32_t> firstStrip;
};

// An ECG input read: its intervals, and what EcgInput keeps.
struct EcgRead {
  Recording recording;
  EcgInput ecg;
};

// The header of the WFDB record that `input` names, when it names one
// (formats/wfdb_naming.h): NAME.hea; NAME.dat with NAME.hea beside it;
// NAME, when no file NAME exists and NAME.hea does. Nothing for any other
// name (an annotation file names its annotations), for standard input,
// and for a --format other than auto and wfdb.
std::optional<std::string> RecordHeaderNamedBy(const std::string& input, const Request& request);

// The files that reading the record with header `header` reads: the
// header, the annotation file beside it (by --annotator; none with --beats
// detect, which reads none), and the signal files the header names, as far
// as it can be read (none when it cannot: the run refuses it).
struct RecordFiles {
  std::string header, annotations;
  std::vector<std::string> signals;
};
RecordFiles RecordFilesOf(const std::string& header, const Request& request);

// Reads the record whose header `header` RecordHeaderNamedBy gave, as
// `request` asks, saying what it read about `where`. On a refusal, says
// why (and where) and returns nothing.
std::optional<EcgRead> ReadWfdbRecord(const std::string& header,
                                      const std::string& where, const Request& request,
                                      Diagnostics& diagnostics);

// Reads the EDF or BDF file `input`, `fileSize` bytes, whose first bytes
// `head` have been read from `in`, which gives the rest (0: not a regular
// file, which is refused, as the header is checked against the size).
std::optional<EcgRead> ReadEdfFile(const std::string& input, const std::string& where,
                                   std::istream& in, std::string head, std::uint64_t fileSize,
                                   const Request& request, Diagnostics& diagnostics);

// A strip of the channel: its first sample, and its samples in the
// channel's unit.
struct EcgStrip {
  std::int64_t first = 0;
  double startSeconds = 0.0;  // the time of sample `first`, as beatSeconds
  std::vector<double> values;
  bool mostFlagged = false;  // the stretch around the most flagged beats
};

// The picture's strips of `ecg`: its first kStripSeconds, and the
// kStripSeconds around the stretch where the most intervals are flagged
// (by `flags`, one per interval) when that lies beyond the first; the
// channel is read again for the second. Nothing without a channel. On a
// failure to read it again, says why and returns nothing.
std::optional<std::vector<EcgStrip>> ReadEcgStrips(const EcgInput& ecg,
                                                   std::span<const BeatFlag> flags,
                                                   const std::string& where,
                                                   Diagnostics& diagnostics);

}  // namespace vesk

#endif  // VESK_PIPELINE_ECG_H_
