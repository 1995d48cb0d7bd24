// The JSON writer. See json.h.

#include "writers/json.h"

#include <cmath>
#include <cstdio>

#include "files/shortest_text.h"

namespace vesk {

// Builds a JSON document by appending straight to the caller's string. A member method first calls
// Name, which writes the comma, line break, indent and key, and then appends its value. The stack
// first_ drives both: its depth sets the indent, its top says whether a comma is due. The
// constructor and Open push a level, Close and End pop one, so each Open needs its Close before
// End.
JsonWriter::JsonWriter(std::string& out) : out_(out) {
  out_ += '{';
  first_.push_back(true);
}

void JsonWriter::Text(std::string_view name, std::string_view value) {
  Name(name);
  out_ += '"';
  for (const char c : value) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass for control bytes
    // below.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out_ += '\\';
      out_ += c;
    } else if (byte < 0x20) {
      char hex[7];
      std::snprintf(hex, sizeof hex, "\\u%04X", byte);
      out_ += hex;
    } else {
      out_ += c;
    }
  }
  out_ += '"';
}

void JsonWriter::Bool(std::string_view name, bool value) {
  Name(name);
  out_ += value ? "true" : "false";
}

namespace {

// A number, or null for one that is not finite, which JSON has no text for.
void AppendNumber(std::string& out, double value) {
  if (std::isfinite(value)) {
    AppendShortest(out, value);
  } else {
    out += "null";
  }
}

}  // namespace

void JsonWriter::Number(std::string_view name, double value) {
  Name(name);
  AppendNumber(out_, value);
}

void JsonWriter::Number(std::string_view name, const std::optional<double>& value) {
  Name(name);
  if (value) {
    AppendNumber(out_, *value);
  } else {
    out_ += "null";
  }
}

void JsonWriter::Count(std::string_view name, const std::optional<std::size_t>& value) {
  Name(name);
  out_ += value ? std::to_string(*value) : "null";
}

void JsonWriter::Numbers(std::string_view name, std::span<const double> values) {
  Name(name);
  out_ += '[';
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k > 0) out_ += ", ";
    AppendNumber(out_, values[k]);
  }
  out_ += ']';
}

void JsonWriter::Counts(std::string_view name, std::span<const std::size_t> values) {
  Name(name);
  out_ += '[';
  for (std::size_t k = 0; k < values.size(); ++k) {
    if (k > 0) out_ += ", ";
    out_ += std::to_string(values[k]);
  }
  out_ += ']';
}

void JsonWriter::Open(std::string_view name) {
  Name(name);
  out_ += '{';
  first_.push_back(true);
}

void JsonWriter::Close() {
  // Popped before Indent, so that the brace lines up with the object's own name: from depth 2 it
  // gets two spaces.
  first_.pop_back();
  out_ += '\n';
  Indent();
  out_ += '}';
}

void JsonWriter::End() {
  Close();
  out_ += '\n';
}

void JsonWriter::Name(std::string_view name) {
  if (!first_.back()) out_ += ',';
  first_.back() = false;
  out_ += '\n';
  Indent();
  out_ += '"';
  // Written unescaped, so a name must hold no quote, backslash or control byte.
  out_ += name;
  out_ += "\": ";
}

void JsonWriter::Indent() { out_.append(2 * first_.size(), ' '); }

}  // namespace vesk
