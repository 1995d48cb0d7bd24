// The spectrum's JSON file (--spectrum): every setting the method used and
// what it made of the series ("settings", with the unit and the method
// last; for AR also "ar", its coefficients and variance), the band figures
// ("bands"), the HRV figures ("time" and "nonlinear", with the names and
// units of the summary's columns and null where a figure is empty), and
// the density ("psd": frequency, power).

#ifndef VESK_WRITERS_SPECTRUM_JSON_H_
#define VESK_WRITERS_SPECTRUM_JSON_H_

#include <string>
#include <string_view>

#include "engine/hrv_figures.h"
#include "spectrum/band_figures.h"
#include "spectrum/spectrum.h"
#include "writers/json.h"

namespace vesk {

// The file's text for `spectrum` and its `bands` of a series in
// `unitName` ("ms"), with the HRV figures `hrv` when not null.
std::string SpectrumJson(const Spectrum& spectrum, const BandFigures& bands,
                         std::string_view unitName, const HrvFigures* hrv);

// The members "time" and "nonlinear" of `figures`, the latter with the
// settings sampen_m, sampen_r_ms, dfa_alpha1_n and dfa_alpha2_n.
void WriteHrvMembers(JsonWriter& json, const HrvFigures& figures);

}  // namespace vesk

#endif  // VESK_WRITERS_SPECTRUM_JSON_H_
