// How WFDB names the files of a record: the annotations NAME.EXT (NAME.atr,
// NAME.qrs, ...) of record NAME lie beside its header NAME.hea. Names are
// UTF-8 paths; nothing is opened here.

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

// The inputs `names` with the files of one record given together taken as
// one input, as a glob of a folder gives them (100.atr 100.dat 100.hea):
// where the header NAME.hea is among them with the record's signal file
// NAME.dat or the annotations it is read by (NAME.atr, or NAME.EXT for an
// `annotator` EXT), those names are one input, at the place of the first of
// them: the annotations where they are among them (one result, one row),
// else the header. Names compare by their folder and NAME as written (the
// extensions' ASCII case ignored); annotations of another annotator stay
// inputs of their own, and so does every other name, in order.
std::vector<std::string> JoinWfdbRecords(const std::vector<std::string>& names,
                                         std::string_view annotator);

}  // namespace vesk

#endif  // VESK_FORMATS_WFDB_NAMING_H_
