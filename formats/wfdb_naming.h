// How WFDB names the files of a record, and how a name on the command line
// (or in a list) names a record: the record NAME is its header NAME.hea,
// its signal file NAME.dat (the name PhysioNet's records give it; the
// header may name others) and its annotations NAME.EXT (NAME.atr, the
// cardiologists' reference, NAME.qrs, or an annotator's own extension),
// all in one folder. A record is named by NAME, NAME.hea or NAME.dat; an
// annotation file names its annotations. Names are UTF-8 paths; nothing is
// opened here, so whether NAME alone is a file of its own or a record is
// the caller's to find (RecordName says which names need that look).

#ifndef VESK_FORMATS_WFDB_NAMING_H_
#define VESK_FORMATS_WFDB_NAMING_H_

#include <string>
#include <string_view>
#include <vector>

namespace vesk {

// The header NAME.hea of the annotation file NAME.EXT, in the same folder
// (a name without an extension gets ".hea" added).
std::string WfdbHeaderOf(std::string_view annotations);

// The record NAME that the file NAME.EXT belongs to: its name without the
// folder and the extension.
std::string WfdbRecordOf(std::string_view annotations);

// What a name says of a WFDB record by its extension alone (ASCII case
// ignored, as Windows and PhysioNet's mirrors ignore it).
enum class WfdbName {
  Header,       // NAME.hea: the record
  SignalFile,   // NAME.dat: the record, when NAME.hea lies beside it
  Bare,         // NAME, no extension: the record, when no file NAME exists
                // and NAME.hea does
  Annotations,  // NAME.atr, NAME.qrs or NAME.EXT of `annotator`
  Other,        // any other name: not WFDB's
};

// The kind of `name`; `annotator` is an extension without its dot that also
// names annotations ("" for none beyond atr and qrs).
WfdbName WfdbNameOf(std::string_view name, std::string_view annotator);

// The annotation file of the record that `name` (NAME, NAME.hea, NAME.dat)
// names: NAME.atr beside it, or NAME.EXT for an `annotator` EXT.
std::string WfdbAnnotationsOf(std::string_view name, std::string_view annotator);

// The inputs `names` with the files of one record given together taken as
// one input, as a glob of a folder gives them (100.atr 100.dat 100.hea):
// where the header NAME.hea is among them with the record's signal file
// NAME.dat or the annotations it is read by (NAME.atr, or NAME.EXT for an
// `annotator` EXT), those names are one input, at the place of the first of
// them: the annotations where they are among them and `byAnnotations` (the
// record is read by its annotations, not its signal's detected beats; one
// result, one row), else the header. Names compare by their folder and
// NAME as written (the extensions' ASCII case ignored); annotations of
// another annotator stay inputs of their own, and so does every other
// name, in order.
std::vector<std::string> JoinWfdbRecords(const std::vector<std::string>& names,
                                         std::string_view annotator, bool byAnnotations = true);

}  // namespace vesk

#endif  // VESK_FORMATS_WFDB_NAMING_H_
