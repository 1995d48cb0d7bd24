// Typed requests. See request.h.

#include "pipeline/request.h"

namespace vesk {

std::vector<NamedOutput> Request::NamedOutputs() const {
  std::vector<NamedOutput> named;
  for (const NamedOutput output : {NamedOutput{"--report", "the report", &reportPath},
                                   NamedOutput{"--spectrum", "the spectrum", &spectrumPath},
                                   NamedOutput{"--plot", "the picture", &plotPath},
                                   NamedOutput{"--summary", "the summary", &summaryPath},
                                   NamedOutput{"--write-beats", "the beats", &beatsPath}}) {
    if (!output.path->empty()) named.push_back(output);
  }
  return named;
}

}  // namespace vesk
