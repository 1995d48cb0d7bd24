// The summary's rows as a library: the rows of epochs, the bands in ms^2
// whatever the unit, and the rows Pipeline::Run hands to the table's
// stream (the stream itself is summary_stream_test.cpp, the table's text
// writers/tests/summary_csv_test.cpp).
// The figures' values are checked against numpy in tests/scipy_oracle, the
// command's use in cli/tests.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "pipeline/check_request.h"
#include "pipeline/pipeline.h"
#include "pipeline/summary_stream.h"
#include "pipeline/rows.h"
#include "tests/support/csv_rows.h"
#include "tests/support/scratch_files.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;

// A fitted series of `rr` in `unit` at `rate` hertz, kept with its
// intervals.
struct FittedSeries {
  FittedSeries(std::vector<double> values, const Unit& u, std::int32_t hertz = 4)
      : rr(std::move(values)), unit(&u), rate(hertz) {
    EXPECT_EQ(series.Fit(rr, u.unitsPerSecond, rate, INT64_MAX, SplineEnd::kNatural).verdict,
              SeriesVerdict::Ok);
    ms = IntervalsInMs(rr, u.unitsPerSecond);
  }
  RowsInput Input() const {
    RowsInput in;
    in.file = "rec.txt";
    in.unit = unit;
    in.ms = ms;
    in.intervals = rr;
    in.series = &series;
    in.rate = rate;
    return in;
  }
  std::vector<double> rr, ms;
  const Unit* unit;
  std::int32_t rate;
  ResampledSeries series;
};

TEST(SummaryRows, EpochsHoldTheIntervalsWhoseBeatFallsInThem) {
  // Beats 1 s apart from t = 0 to 30 s, a pause to 55 s, then to 67 s.
  std::vector<double> rr = {500};
  for (int i = 0; i < 30; ++i) rr.push_back(1000);
  rr.push_back(25000);
  for (int i = 0; i < 12; ++i) rr.push_back(1000);
  const FittedSeries fitted(rr, kMilliseconds);
  std::vector<BeatFlag> flags(rr.size());
  flags[9].suddenChange = true;  // t = 9 s: epoch 0
  flags[10].outOfRange = true;   // t = 10 s: epoch 1, not 0
  // A correction that kept every interval but the pause.
  Correction correction;
  correction.actions.assign(rr.size(), CorrectionAction::Kept);
  correction.actions[31] = CorrectionAction::Interpolated;
  for (std::size_t i = 0; i < rr.size(); ++i) correction.firstOutput.push_back(i);
  RowsInput in = fitted.Input();
  in.flags = flags;
  in.correction = &correction;
  Request request;
  request.epochSeconds = 10;

  const std::vector<SummaryRow> rows = SummaryRows(in, request);
  ASSERT_EQ(rows.size(), 7u);  // epochs 0 .. 6; the last, 60 to 67 s, partial
  const std::size_t intervals[] = {10, 10, 10, 1, 0, 5, 8};
  const std::size_t flagged[] = {1, 1, 0, 0, 0, 0, 0};
  const std::size_t fixed[] = {0, 0, 0, 0, 0, 1, 0};
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    const SummaryRow& row = rows[k];
    EXPECT_TRUE(row.ok);
    EXPECT_EQ(*row.epochStart, 10.0 * static_cast<double>(k));
    EXPECT_EQ(*row.epochEnd, 10.0 * static_cast<double>(k + 1));
    EXPECT_EQ(*row.intervals, intervals[k]);
    EXPECT_EQ(*row.flagged, flagged[k]);
    EXPECT_EQ(*row.corrected, fixed[k]);
    EXPECT_EQ(row.hrv.time.intervals, intervals[k]);
    EXPECT_FALSE(row.bands) << "10 s is too short for a spectrum";
  }
  EXPECT_EQ(*rows[0].duration, 9.5);  // 500 ms + 9 s
  EXPECT_EQ(*rows[5].duration, 29.0);
  EXPECT_EQ(*rows[5].hrv.time.meanRr, 29000.0 / 5);
  // The empty epoch: no intervals, so no figure, nor a share corrected.
  EXPECT_FALSE(rows[4].correctedPct);
  EXPECT_EQ(*rows[5].correctedPct, 20.0);  // 1 of 5
  EXPECT_EQ(*rows[0].correctedPct, 0.0);
  EXPECT_EQ(*rows[4].duration, 0.0);
  EXPECT_FALSE(rows[4].hrv.time.meanRr);
  EXPECT_FALSE(rows[4].hrv.time.hti);

  // Without --epochs, one row of every interval.
  request.epochSeconds = 0;
  const std::vector<SummaryRow> whole = SummaryRows(in, request);
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_FALSE(whole[0].epochStart);
  EXPECT_EQ(*whole[0].intervals, rr.size());
  EXPECT_EQ(*whole[0].flagged, 2u);
  EXPECT_EQ(whole[0].method, "welch");
  EXPECT_EQ(whole[0].detrend, "linear");
}

// The epochs compare each beat time with k S as the doubles do: with S =
// 10.1 a beat at 13 x 10.1 = 131.29999999999998 s lies in epoch 13, though
// 131.29999999999998 / 10.1 = 12.999999999999998.
TEST(SummaryRows, ABeatOnAnEpochsEdgeIsInTheEpochThatStartsThere) {
  // Beats 1 s apart in seconds from t = 0, then one at exactly 13 x 10.1.
  std::vector<double> rr(132, 1.0);
  const double edge = 13 * 10.1;
  rr.push_back(edge - 131.0);
  const FittedSeries fitted(rr, kSeconds);
  ASSERT_EQ(fitted.series.BeatTimes().back() - fitted.series.BeatTimes().front(), edge);
  Request request;
  request.epochSeconds = 10.1;
  const std::vector<SummaryRow> rows = SummaryRows(fitted.Input(), request);
  ASSERT_EQ(rows.size(), 14u);
  EXPECT_EQ(*rows[12].intervals, 10u);  // t = 122 .. 131
  EXPECT_EQ(*rows[13].intervals, 1u);   // t = 131.29999999999998
  EXPECT_EQ(*rows[13].epochStart, edge);
}

// Windows of 30 s every 10 s over beats 1 s apart to 100 s: one for every
// start at or before the last beat, each holding the beats it spans; those
// that end after the last beat are partial, as the last epoch always is.
TEST(SummaryRows, WindowsOfAStepAndThePartialOnes) {
  std::vector<double> rr(101, 1000.0);
  const FittedSeries fitted(rr, kMilliseconds);
  Request request;
  request.epochSeconds = 30;
  request.stepSeconds = 10;
  const std::vector<SummaryRow> rows = SummaryRows(fitted.Input(), request);
  ASSERT_EQ(rows.size(), 11u);  // starts 0, 10, ..., 100
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(*rows[k].epochStart, 10.0 * static_cast<double>(k));
    EXPECT_EQ(*rows[k].epochEnd, 10.0 * static_cast<double>(k) + 30);
    EXPECT_EQ(*rows[k].intervals, std::min<std::size_t>(30, 101 - 10 * k));
    EXPECT_EQ(rows[k].partial, 10 * k + 30 > 100) << "the last beat is at 100 s";
    EXPECT_TRUE(rows[k].ok);
  }
  // Epochs of 30 s: the last, 90 to 120 s, is partial; those before end
  // at or before the last beat.
  request.stepSeconds = 0;
  const std::vector<SummaryRow> epochs = SummaryRows(fitted.Input(), request);
  ASSERT_EQ(epochs.size(), 4u);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(epochs[k].partial, k == 3) << k;
  // And an epoch that ends on the last beat is complete.
  request.epochSeconds = 50;
  const std::vector<SummaryRow> fifty = SummaryRows(fitted.Input(), request);
  ASSERT_EQ(fifty.size(), 3u);  // the last beat alone in 100 to 150 s
  EXPECT_FALSE(fifty[1].partial);
  EXPECT_TRUE(fifty[2].partial);
  EXPECT_EQ(*fifty[2].intervals, 1u);
}

// The whole recording's SDANN and SDNNi are those of the complete rows of
// --epochs 300: the standard deviation of their mean_rr_ms and the mean of
// their sdnn_ms, the partial last epoch left out; and no epoch row has them.
TEST(SummaryRows, SdannAndSdnniOfTheCompleteFiveMinuteEpochs) {
  std::vector<double> rr;
  for (int i = 0; i < 1700; ++i) {
    rr.push_back(800 + 60 * std::sin(i / 90.0) + 25 * std::sin(i * 1.3) + (i % 7) * 3);
  }
  const FittedSeries fitted(rr, kMilliseconds);
  Request request;
  request.epochSeconds = 300;
  const std::vector<SummaryRow> epochs = SummaryRows(fitted.Input(), request);
  ASSERT_EQ(epochs.size(), 5u);  // about 1370 s: four complete epochs and a partial one
  std::vector<double> means;
  double sdnns = 0;
  for (const SummaryRow& row : epochs) {
    EXPECT_FALSE(row.segments.sdann);
    EXPECT_FALSE(row.segments.sdnni);
    if (row.partial) continue;
    means.push_back(*row.hrv.time.meanRr);
    sdnns += *row.hrv.time.sdnn;
  }
  ASSERT_EQ(means.size(), 4u);
  request.epochSeconds = 0;
  const SummaryRow whole = SummaryRows(fitted.Input(), request).at(0);
  EXPECT_EQ(*whole.segments.sdann, *TimeDomain(means).sdnn);
  EXPECT_DOUBLE_EQ(*whole.segments.sdnni, sdnns / 4);

  // Under ten minutes: one complete segment, so SDNNi but no SDANN.
  const FittedSeries short_(std::vector<double>(rr.begin(), rr.begin() + 500), kMilliseconds);
  const SummaryRow one = SummaryRows(short_.Input(), request).at(0);
  EXPECT_FALSE(one.segments.sdann);
  EXPECT_TRUE(one.segments.sdnni);
}

// A row's start_time: the file's start plus the row's epoch_start_s, with
// the fraction where it is not whole and Z for a time in UTC; none where
// the file states no start.
TEST(SummaryRows, StartTimeOfEachRow) {
  const FittedSeries fitted(std::vector<double>(100, 1000.0), kMilliseconds);
  StartTime start;
  start.date = *MakeCivilDate(2014, 12, 15);
  start.time = ClockTime{23, 59, 34, 0};
  RowsInput in = fitted.Input();
  Request request;
  EXPECT_EQ(SummaryRows(in, request).at(0).startTime, "") << "no start stated";
  in.start = &start;
  EXPECT_EQ(SummaryRows(in, request).at(0).startTime, "2014-12-15T23:59:34");
  request.epochSeconds = 25.5;
  const std::vector<SummaryRow> rows = SummaryRows(in, request);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].startTime, "2014-12-15T23:59:34");
  EXPECT_EQ(rows[1].startTime, "2014-12-15T23:59:59.5");
  EXPECT_EQ(rows[2].startTime, "2014-12-16T00:00:25");  // into the next day
  start.utc = true;
  EXPECT_EQ(SummaryRows(in, request).at(3).startTime, "2014-12-16T00:00:50.5Z");
}

// With --correct a row counts the intervals as read that it stands for,
// each at the first interval it went into: a merge shifts every index after
// it, and the flags are read at the input's.
TEST(SummaryRows, TheCountsReadTheFlagsOfTheIntervalsAsRead) {
  std::vector<double> read(40, 800.0);
  read[5] = read[6] = 400.0;  // an extra detection, merged into one 800 ms
  std::vector<double> resampled(read.begin(), read.begin() + 5);
  resampled.push_back(800.0);
  resampled.insert(resampled.end(), read.begin() + 7, read.end());
  Correction c;
  c.intervals = resampled;
  c.actions.assign(read.size(), CorrectionAction::Kept);
  c.actions[5] = c.actions[6] = CorrectionAction::Merged;
  for (std::size_t i = 0; i < read.size(); ++i) c.firstOutput.push_back(i <= 5 ? i : i - 1);
  std::vector<BeatFlag> flags(read.size());
  flags[5].extra = true;
  flags[20].outOfRange = true;  // resampled as the 19th
  const FittedSeries fitted(resampled, kMilliseconds);
  RowsInput in = fitted.Input();
  in.flags = flags;
  in.correction = &c;
  in.note = "the range and 20 % rules flag ...";
  const std::vector<SummaryRow> whole = SummaryRows(in, Request());
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(*whole[0].intervals, 39u);
  EXPECT_EQ(*whole[0].flagged, 2u);
  EXPECT_EQ(*whole[0].corrected, 2u);
  EXPECT_EQ(*whole[0].correctedPct, 5.0);  // of the 40 read, not the 39 resampled
  EXPECT_EQ(whole[0].message, in.note);
}

#if VESK_HAVE_SPECTRUM
// Epochs of 30 s over 100 s of beats, a pause of 100 s and 100 s more: the
// epochs inside the pause hold no beat and have no bands (their samples
// are the spline across the pause: VLF of 1.2e9 ms^2 in a real recording),
// those around it have theirs.
TEST(SummaryRows, AnEpochWithoutBeatsHasNoBands) {
  std::vector<double> rr;
  for (int i = 0; i < 100; ++i) rr.push_back(1000.0 + 50.0 * std::sin(i * 1.3));
  rr.push_back(100000.0);
  for (int i = 0; i < 100; ++i) rr.push_back(1000.0 + 50.0 * std::sin(i * 1.1));
  const FittedSeries fitted(rr, kMilliseconds);
  Request request;
  request.epochSeconds = 30;
  const std::vector<SummaryRow> rows = SummaryRows(fitted.Input(), request);
  ASSERT_EQ(rows.size(), 10u);  // to the last beat at 300 s
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE(k);
    const bool empty = k == 4 || k == 5;  // 120 to 180 s, inside the pause
    EXPECT_EQ(*rows[k].intervals == 0, empty);
    EXPECT_EQ(rows[k].bands.has_value(), !empty);
  }
}

// An AR order the epoch's samples cannot carry leaves its bands empty and
// says why in the row; Lomb-Scargle's detrend is the mean, whatever the
// option says.
TEST(SummaryRows, WhatTheBandsOfARowAreMadeWith) {
  std::vector<double> rr;
  for (int i = 0; i < 200; ++i) rr.push_back(1000.0 + 50.0 * std::sin(i * 1.3));
  const FittedSeries fitted(rr, kMilliseconds, 1);  // 1 Hz: 30 samples an epoch
  Request request;
  request.rate = 1;
  request.epochSeconds = 30;
  request.spectrum.method = Method::Ar;
  request.spectrum.order = 40;
  const std::vector<SummaryRow> rows = SummaryRows(fitted.Input(), request);
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(rows[0].ok);
  EXPECT_FALSE(rows[0].bands);
  EXPECT_EQ(rows[0].message, "no bands: --order 40 is not below the 30 samples of the epoch");
  request.spectrum.order = 16;
  EXPECT_TRUE(SummaryRows(fitted.Input(), request)[0].bands);
  EXPECT_EQ(SummaryRows(fitted.Input(), request)[0].message, "");

  request.spectrum.method = Method::Lomb;
  EXPECT_EQ(SummaryRows(fitted.Input(), request)[0].detrend, "constant");
  request.spectrum.method = Method::Welch;
  EXPECT_EQ(SummaryRows(fitted.Input(), request)[0].detrend, "linear");
}

// One resampled series in seconds and in ms: the bands in ms^2 agree (the
// resampler's grid itself depends on the unit, as its sample count
// truncates the span to whole units: the same recording written in seconds
// has a slightly different series).
TEST(SummaryBands, SquareMillisecondsWhateverTheUnit) {
  std::vector<double> ms(1600), seconds(ms.size());
  for (std::size_t j = 0; j < ms.size(); ++j) {
    const double t = static_cast<double>(j) / 4;
    ms[j] = 800 + 40 * std::sin(t * 0.6) + 25 * std::sin(t * 1.9) + 5 * std::sin(t * 0.1);
    seconds[j] = ms[j] / 1000;
  }
  const auto bands = [](std::span<const double> samples, std::int32_t u) {
    SpectrumInput in;
    in.samples = samples;
    in.rate = 4;
    return SummaryBands(in, Request(), u).bands;
  };
  const std::optional<BandFigures> a = bands(ms, 1000), b = bands(seconds, 1);
  ASSERT_TRUE(a && b);
  for (const auto& [name, x, y] :
       {std::tuple{"vlf", *a->vlf, *b->vlf}, std::tuple{"lf", *a->lf, *b->lf},
        std::tuple{"hf", *a->hf, *b->hf}, std::tuple{"total", *a->total, *b->total},
        std::tuple{"lf_hf", *a->lfHf, *b->lfHf}}) {
    SCOPED_TRACE(name);
    EXPECT_NEAR(y / x, 1.0, 1e-12);
  }
  EXPECT_EQ(*a->lfPeak, *b->lfPeak);
  // Sines of 40 and 25 ms at 0.095 and 0.30 Hz: 40^2 / 2 and 25^2 / 2 ms^2.
  EXPECT_NEAR(a->lf.value(), 800, 40);
  EXPECT_NEAR(a->hf.value(), 312.5, 20);
  EXPECT_FALSE(bands(std::span(ms).first(100), 1000)) << "25 s";
}
#endif

// ---- Pipeline::Run and the table's stream ---------------------------------

class SummaryRun : public ::testing::Test {
 protected:
  Request RequestFor(std::vector<std::string> names) {
    Request r;
    for (const std::string& name : names) r.inputs.push_back((dir_ / name).string());
    r.unit = UnitChoice::Milliseconds;
    r.outDir = dir_.path().string();
    r.durability = Durability::Cached;
    r.summaryPath = (dir_ / "table.csv").string();
    return r;
  }
  std::istringstream in_;
  std::ostringstream out_;
  test_support::ScratchDir dir_;
};

TEST_F(SummaryRun, RowsGoToTheTableInInputOrderAsEachJobMakesThem) {
  std::string good;
  for (int i = 0; i < 100; ++i) good += std::to_string(780 + (i * 37) % 41) + "\n";
  test_support::WriteBytes(dir_ / "good.txt", good);
  test_support::WriteBytes(dir_ / "bad.txt", "800\n8x0\n");
  const Request request = RequestFor({"bad.txt", "good.txt"});
  Pipeline pipeline(request, {in_, out_});
  const std::vector<Job> jobs = PlanJobs(request);
  SummaryStream table(request, out_, jobs.size());
  ASSERT_FALSE(table.Open().has_value());
  std::vector<std::vector<SummaryRow>> rows(jobs.size());
  std::vector<JobResult> results;
  std::vector<std::string> said;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    CollectedDiagnostics diagnostics;
    results.push_back(pipeline.Run(jobs[k], diagnostics, [&](const SummaryRow& row) {
      rows[k].push_back(row);
      table.Row(k, row);
    }));
    table.Finished(k);
    std::string lines;
    for (const std::string& line : diagnostics.lines())
      lines += (lines.empty() ? "" : " | ") + line;
    said.push_back(lines);
  }
  ASSERT_EQ(results.size(), 2u);
  EXPECT_FALSE(results[0].ok);
  ASSERT_EQ(rows[0].size(), 1u);
  EXPECT_FALSE(rows[0][0].ok);
  EXPECT_EQ(rows[0][0].message, said[0]);
  EXPECT_NE(said[0].find("not a number"), std::string::npos) << said[0];
  EXPECT_TRUE(results[1].ok);
  ASSERT_EQ(rows[1].size(), 1u);
  EXPECT_EQ(*rows[1][0].intervals, 100u);
  EXPECT_EQ(rows[1][0].message, "");

  CollectedDiagnostics diagnostics;
  ASSERT_TRUE(table.Commit(diagnostics)) << diagnostics.Text();
  const std::string written = test_support::ReadBytes(dir_ / "table.csv");
  const std::size_t first = written.find("\r\n") + 2, second = written.find("\r\n", first) + 2;
  EXPECT_EQ(written.substr(first, written.find(',', first) - first), (dir_ / "bad.txt").string());
  EXPECT_EQ(written.substr(second, written.find(',', second) - second),
            (dir_ / "good.txt").string());
  EXPECT_EQ(diagnostics.Text(),
            "--summary: wrote 2 rows to " + (dir_ / "table.csv").string() + "\n");
  // Without a sink a job makes no rows.
  CollectedDiagnostics quiet;
  EXPECT_TRUE(pipeline.Run(jobs[1], quiet).ok);
}

// The table's file is checked before anything is written: a result of the
// run (here one --out-dir makes) is refused as the usage error.
TEST_F(SummaryRun, NeverOverAResultOfTheRun) {
  test_support::WriteBytes(dir_ / "good.txt", "800\n810\n790\n805\n");
  Request request = RequestFor({"good.txt"});
  request.summaryPath = (dir_ / "good.resampled.txt").string();
  const std::optional<UsageError> error = CheckRequest(request);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->option, "--summary");
  EXPECT_EQ(error->message, "is the output file " + PlanJobs(request)[0].output);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "good.resampled.txt"));
}

TEST(SummaryRequest, RulesOfTheSummaryOption) {
  test_support::ScratchDir dir;
  test_support::WriteBytes(dir / "in.txt", "800\n");
  const std::string in = (dir / "in.txt").string();
  struct Case {
    const char* name;
    void (*change)(Request&, const std::string&);
    const char* message;  // "" when the request is fine
  };
  const Case cases[] = {
      {"a file", [](Request& r, const std::string&) { r.summaryPath = "t.csv"; }, ""},
      {"standard output beside a file result",
       [](Request& r, const std::string&) {
         r.summaryPath = "-";
         r.output = "out.txt";
       },
       ""},
      {"standard output beside the result there",
       [](Request& r, const std::string&) {
         r.summaryPath = "-";
         r.output = "-";
       },
       "- and the resampled series cannot both go to standard output"},
      {"standard output beside the report there",
       [](Request& r, const std::string&) {
         r.summaryPath = "-";
         r.output = "out.txt";
         r.reportPath = "-";
       },
       "- and the report cannot both go"},
      {"the input", [](Request& r, const std::string& i) { r.summaryPath = i; },
       "would overwrite the input"},
      {"the result's file",
       [](Request& r, const std::string&) {
         r.summaryPath = "out.txt";
         r.output = "out.txt";
       },
       "is the output file out.txt"},
      {"the spectrum's file",
       [](Request& r, const std::string&) {
         r.summaryPath = "s.json";
         r.output = "out.txt";
         r.spectrumPath = "s.json";
       },
       "is also the file of --spectrum"},
      {"a segment too short for the bands",
       [](Request& r, const std::string&) {
         r.summaryPath = "t.csv";
         r.spectrum.segmentSeconds = 20;
       },
       "must be more than 25 seconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Request r;
    r.inputs = {in};
    c.change(r, in);
    const std::optional<UsageError> error = CheckRequest(r);
    if (*c.message == '\0') {
      EXPECT_FALSE(error) << error->message;
    } else {
      ASSERT_TRUE(error);
      EXPECT_NE(error->message.find(c.message), std::string::npos) << error->message;
    }
  }
}

}  // namespace
}  // namespace vesk
