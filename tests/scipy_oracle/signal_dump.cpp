// Prints one signal of a WFDB record as the reader decodes it, for the
// numpy oracle: its digital samples as 32-bit little-endian integers on
// standard output, the signal file read in blocks as a caller would.
//
// Usage: signal_dump HEADER SIGNAL_FILE SIGNAL   (SIGNAL from 0)
// Exit 1 with the reader's message on a refusal.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/wfdb_signal_reader.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: signal_dump HEADER SIGNAL_FILE SIGNAL\n";
    return 2;
  }
  std::ifstream hea(argv[1], std::ios::binary);
  std::stringstream text;
  text << hea.rdbuf();
  const vesk::WfdbHeaderRead header = vesk::ReadWfdbHeader(text.str());
  if (!header.header) {
    std::cerr << argv[1] << ":" << header.error.line << ": " << header.error.message << "\n";
    return 1;
  }
  const std::size_t signal = std::stoul(argv[3]);
  std::ifstream dat(argv[2], std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::uint64_t>(dat.tellg());
  dat.seekg(0);
  vesk::WfdbSignalDecoder decoder(*header.header, signal, size);
  std::vector<std::int32_t> samples;
  samples.reserve(decoder.sampleCount());
  std::vector<char> block(1 << 16);
  bool ok = decoder.ok();
  while (ok && dat.read(block.data(), static_cast<std::streamsize>(block.size())), dat.gcount() > 0) {
    ok = decoder.Feed(std::string_view(block.data(), static_cast<std::size_t>(dat.gcount())), samples);
  }
  if (!ok || !decoder.Finish(samples)) {
    std::cerr << argv[2] << ": byte " << decoder.error().byte << ": " << decoder.error().message << "\n";
    return 1;
  }
  std::fwrite(samples.data(), sizeof(std::int32_t), samples.size(), stdout);
  return 0;
}
