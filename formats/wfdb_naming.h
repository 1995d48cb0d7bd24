// How WFDB names the files of a record: the annotations NAME.EXT (NAME.atr,
// NAME.qrs, ...) of record NAME lie beside its header NAME.hea. Names are
// UTF-8 paths; nothing is opened here.

#ifndef VESK_FORMATS_WFDB_NAMING_H_
#define VESK_FORMATS_WFDB_NAMING_H_

#include <string>
#include <string_view>

namespace vesk {

// The header NAME.hea of the annotation file NAME.EXT, in the same folder
// (a name without an extension gets ".hea" added).
std::string WfdbHeaderOf(std::string_view annotations);

// The record NAME that the file NAME.EXT belongs to: its name without the
// folder and the extension.
std::string WfdbRecordOf(std::string_view annotations);

}  // namespace vesk

#endif  // VESK_FORMATS_WFDB_NAMING_H_
