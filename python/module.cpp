// vesk._vesk, the module's C++ side (pybind11): each call of calls.h with
// its arguments taken from Python's values and its results made into
// numpy arrays, dicts and lists; the GIL released while the call runs, so
// that Python threads run beside it. The Python layer (vesk/__init__.py)
// checks an argument's type, turns keywords into their options' text and
// holds the documentation; the errors it raises are vesk/_errors.py's.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/hrv_figures.h"
#include "formats/recording.h"
#include "python/calls.h"
#include "python/keywords.h"
#include "writers/report_csv.h"
#include "writers/summary_csv.h"

namespace py = pybind11;

namespace vesk::python {
namespace {

// Text of the pipeline (UTF-8, but a file name's bytes as they are) as a
// Python str: bytes that are not UTF-8 become the surrogates that
// os.fsencode gives back.
py::str Text(std::string_view text) {
  PyObject* s =
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "surrogateescape");
  if (s == nullptr) throw py::error_already_set();
  return py::reinterpret_steal<py::str>(s);
}

py::list Texts(const std::vector<std::string>& lines) {
  py::list out;
  for (const std::string& line : lines) out.append(Text(line));
  return out;
}

// A numpy array that owns `values`, without a copy.
template <typename T>
py::array_t<T> ArrayOf(std::vector<T> values) {
  auto* owned = new std::vector<T>(std::move(values));
  const py::capsule free(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
  return py::array_t<T>(static_cast<py::ssize_t>(owned->size()), owned->data(), free);
}

// The (argument, keyword, text) triples of the Python layer.
std::vector<Setting> SettingsOf(const py::list& items) {
  std::vector<Setting> settings;
  for (const py::handle item : items) {
    const auto triple = item.cast<std::tuple<std::string, std::string, std::string>>();
    settings.push_back({std::get<0>(triple), std::get<1>(triple), std::get<2>(triple)});
  }
  return settings;
}

// Paths as the Python layer passes them: the bytes of each name
// (os.fsencode).
std::vector<std::string> NamesOf(const py::list& paths) {
  std::vector<std::string> names;
  for (const py::handle p : paths) names.push_back(p.cast<py::bytes>());
  return names;
}

// A call's input: a Recording's handle, or a one-dimensional float64 array
// (the Python layer has made it one).
Source SourceOf(const py::object& x) {
  Source source;
  if (py::isinstance<ReadRecording>(x)) {
    source.recording = x.cast<std::shared_ptr<ReadRecording>>();
    return source;
  }
  const auto values = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(x);
  if (!values || values.ndim() != 1) {
    throw BadArgument{"x", "takes a Recording or a one-dimensional array of R-R intervals"};
  }
  source.values.assign(values.data(), values.data() + values.size());
  return source;
}

// A summary field as a Python value: NaN when empty, a float for a count
// or a number (its text reads back as the double the table was written
// from), a str for text.
py::object Cell(ColumnKind kind, const std::string& field) {
  if (field.empty()) return py::float_(std::nan(""));
  if (kind == ColumnKind::Text) return Text(field);
  double value = 0.0;
  std::from_chars(field.data(), field.data() + field.size(), value);
  return py::float_(value);
}

// The figures of a row, keyed by the summary's column names from
// `intervals` on.
py::dict FiguresOf(const SummaryRow& row) {
  const std::span<const std::string_view> names = SummaryColumns();
  const std::span<const ColumnKind> kinds = SummaryColumnKinds();
  py::dict figures;
  bool started = false;
  for (std::size_t c = 0; c < names.size(); ++c) {
    started = started || names[c] == "intervals";
    if (!started) continue;
    figures[Text(names[c])] = Cell(kinds[c], SummaryField(row, c));
  }
  return figures;
}

// The table's columns: (name, values) in order, a float64 array for counts
// and numbers, a list of str (NaN where empty) for text.
py::list ColumnsOf(const std::vector<SummaryRow>& rows) {
  const std::span<const std::string_view> names = SummaryColumns();
  const std::span<const ColumnKind> kinds = SummaryColumnKinds();
  py::list columns;
  for (std::size_t c = 0; c < names.size(); ++c) {
    py::object values;
    if (kinds[c] == ColumnKind::Text) {
      py::list texts;
      for (const SummaryRow& row : rows) texts.append(Cell(kinds[c], SummaryField(row, c)));
      values = texts;
    } else {
      std::vector<double> numbers(rows.size());
      for (std::size_t r = 0; r < rows.size(); ++r) {
        numbers[r] = Cell(kinds[c], SummaryField(rows[r], c)).cast<double>();
      }
      values = ArrayOf(std::move(numbers));
    }
    columns.append(py::make_tuple(Text(names[c]), values));
  }
  return columns;
}

// One bool array per flag of `flags`, by the names of the report's reasons,
// after `flagged` (any of them).
py::dict FlagArrays(const std::vector<BeatFlag>& flags) {
  const auto array = [&flags](auto has) {
    py::array_t<bool> out(static_cast<py::ssize_t>(flags.size()));
    bool* data = out.mutable_data();
    for (std::size_t i = 0; i < flags.size(); ++i) data[i] = has(flags[i]);
    return out;
  };
  py::dict out;
  out["flagged"] = array([](const BeatFlag& f) { return f.Any(); });
  out["range"] = array([](const BeatFlag& f) { return f.outOfRange; });
  out["change"] = array([](const BeatFlag& f) { return f.suddenChange; });
  out["annotation"] = array([](const BeatFlag& f) { return f.annotated; });
  for (const BeatClassName& c : kBeatClassNames) {
    out[c.name] = array([&c](const BeatFlag& f) { return f.*c.field; });
  }
  return out;
}

// The recording's start as the file states it, as a datetime (in UTC where
// the file says so, else naive, on the device's clock), to the
// microsecond; None where the file states none. A leap second is the
// first second of the next minute, as the summary's start_time has it.
py::object StartOf(const Recording& recording) {
  if (!recording.start) return py::none();
  const StartTime& s = *recording.start;
  const py::module_ datetime = py::module_::import("datetime");
  py::object tz = py::none();
  if (s.utc) tz = datetime.attr("timezone").attr("utc");
  const py::object minute = datetime.attr("datetime")(s.date.year, s.date.month, s.date.day,
                                                      s.time.hour, s.time.minute, 0, 0, tz);
  return minute + datetime.attr("timedelta")(py::arg("seconds") = s.time.second,
                                             py::arg("microseconds") = s.time.nanosecond / 1000);
}

// The module's failures as the Python exceptions of vesk/_errors.py.
void Translate(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const Refused& e) {
    const py::list lines = Texts(e.lines);
    const py::object type = py::module_::import("vesk._errors").attr("RefusedError");
    const py::object error = type(py::str(" | ").attr("join")(lines), lines);
    PyErr_SetObject(type.ptr(), error.ptr());
  } catch (const BadArgument& e) {
    const py::object type = py::module_::import("vesk._errors").attr("UsageError");
    const py::object error = type(Text(e.argument + ": " + e.message), Text(e.argument));
    PyErr_SetObject(type.ptr(), error.ptr());
  }
}

// Runs `call` on its C++ values with the GIL released.
template <typename Call>
auto Released(Call&& call) {
  const py::gil_scoped_release release;
  return call();
}

}  // namespace
}  // namespace vesk::python

PYBIND11_MODULE(_vesk, m) {
  using namespace vesk;
  using namespace vesk::python;
  m.doc() = "Vesk's pipeline for Python; the documented API is the package vesk.";
  m.attr("version") = VESK_VERSION;
  py::register_exception_translator(&Translate);

  py::class_<ReadRecording, std::shared_ptr<ReadRecording>>(m, "RecordingHandle")
      .def_property_readonly("path", [](const ReadRecording& r) { return py::bytes(r.path); })
      .def_property_readonly("unit",
                             [](const ReadRecording& r) { return Text(r.loaded->unit->name); })
      .def_property_readonly("format",
                             [](const ReadRecording& r) {
                               return Text(RecordingFormatName(r.loaded->recording.format));
                             })
      .def_property_readonly("messages", [](const ReadRecording& r) { return Texts(r.messages); })
      .def_property_readonly("start_time",
                             [](const ReadRecording& r) { return StartOf(r.loaded->recording); })
      .def("__len__", [](const ReadRecording& r) { return r.loaded->recording.intervals.size(); })
      .def("intervals_ms",
           [](const ReadRecording& r) {
             return ArrayOf(
                 IntervalsInMs(r.loaded->recording.intervals, r.loaded->unit->unitsPerSecond));
           })
      .def("beat_times_s",
           [](const ReadRecording& r) {
             // Where the resampler places the beats (the report's beat_time):
             // the running sum of the intervals as read, in seconds.
             const std::vector<double>& rr = r.loaded->recording.intervals;
             const double u = r.loaded->unit->unitsPerSecond;
             std::vector<double> seconds(rr.size());
             double time = 0.0;
             for (std::size_t i = 0; i < rr.size(); ++i) {
               time = i == 0 ? rr[0] : time + rr[i];
               seconds[i] = time / u;
             }
             return ArrayOf(std::move(seconds));
           })
      .def("flags",
           [](const ReadRecording& r) {
             const py::dict arrays = FlagArrays(r.flags);
             return py::object(arrays["flagged"]);
           })
      .def("reasons", [](const ReadRecording& r) {
        py::list reasons;
        for (std::size_t i = 0; i < r.flags.size(); ++i) {
          reasons.append(Text(FlagReasons(r.flags[i], r.loaded->recording, i)));
        }
        return reasons;
      });

  m.def("read", [](const py::bytes& path, const py::list& settings) {
    const std::string name = path;
    const std::vector<Setting> s = SettingsOf(settings);
    return std::make_shared<ReadRecording>(Released([&] { return Read(name, s); }));
  });
  m.def("resample", [](const py::object& x, const py::list& settings) {
    Source source = SourceOf(x);
    const std::vector<Setting> s = SettingsOf(settings);
    return ArrayOf(Released([&] { return Resample(std::move(source), s); }));
  });
  m.def("classify", [](const py::object& x, const py::list& settings) {
    Source source = SourceOf(x);
    const std::vector<Setting> s = SettingsOf(settings);
    return FlagArrays(Released([&] { return Classify(std::move(source), s); }));
  });
  m.def("correct", [](const py::object& x, const py::list& settings) {
    Source source = SourceOf(x);
    const std::vector<Setting> s = SettingsOf(settings);
    Corrected c = Released([&] { return Correct(std::move(source), s); });
    py::list actions;
    for (const CorrectionAction a : c.actions) actions.append(Text(CorrectionActionName(a)));
    return py::make_tuple(ArrayOf(std::move(c.intervals)), actions);
  });
  m.def("hrv", [](const py::object& x, const py::list& settings) {
    Source source = SourceOf(x);
    const std::vector<Setting> s = SettingsOf(settings);
    return FiguresOf(Released([&] { return Hrv(std::move(source), s); }));
  });
  m.def("spectrum", [](const py::object& x, const py::list& settings) {
    Source source = SourceOf(x);
    const std::vector<Setting> s = SettingsOf(settings);
    return Text(Released([&] { return vesk::python::Spectrum(std::move(source), s); }));
  });
  m.def("summary", [](const py::list& paths, const py::list& settings, bool recursive) {
    const std::vector<std::string> names = NamesOf(paths);
    const std::vector<Setting> s = SettingsOf(settings);
    return ColumnsOf(Released([&] { return Summary(names, s, recursive); }));
  });
  m.def("recordings", [](const py::list& paths, const py::list& settings, bool recursive) {
    const std::vector<std::string> names = NamesOf(paths);
    const std::vector<Setting> s = SettingsOf(settings);
    py::list out;
    for (const std::string& name : Released([&] { return Recordings(names, s, recursive); })) {
      out.append(py::bytes(name));
    }
    return out;
  });
  m.def("keywords", [](const std::string& call) {
    const Call calls[] = {Call::Read, Call::Resample, Call::Classify, Call::Correct,
                          Call::Hrv,  Call::Spectrum, Call::Summary};
    const char* names[] = {"read", "resample", "classify", "correct", "hrv", "spectrum", "summary"};
    py::list out;
    for (std::size_t i = 0; i < std::size(calls); ++i) {
      if (call != names[i]) continue;
      for (const std::string_view k : KeywordsOf(calls[i])) out.append(Text(k));
    }
    return out;
  });
}
