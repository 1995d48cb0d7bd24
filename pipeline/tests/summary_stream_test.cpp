// The summary table as the jobs of a run write it: the rows in input order
// whatever order the jobs finish in, the same bytes as the whole table,
// a later job's kept rows bounded, and a table that cannot be made refused
// before any work.

#include "pipeline/summary_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_files.h"
#include "writers/summary_csv.h"

namespace vesk {
namespace {

SummaryRow RowOf(const std::string& file, std::size_t intervals) {
  SummaryRow row;
  row.file = file;
  row.ok = true;
  row.unit = "ms";
  row.intervals = intervals;
  row.duration = 0.8 * static_cast<double>(intervals);
  row.hrv.time.meanRr = 800.0 + static_cast<double>(intervals % 7);
  return row;
}

Request TableRequest(const std::string& path) {
  Request r;
  r.summaryPath = path;
  r.durability = Durability::Cached;
  return r;
}

// The jobs' rows, the way WriteSummaryTable writes them all at once.
std::string WholeTable(const std::vector<std::vector<SummaryRow>>& jobs, bool header) {
  std::vector<const SummaryRow*> rows;
  for (const auto& job : jobs) {
    for (const SummaryRow& row : job) rows.push_back(&row);
  }
  std::ostringstream out;
  EXPECT_TRUE(WriteSummaryTable(out, rows, header));
  return out.str();
}

// Jobs that finish in every order one worker after another could not give:
// each job's rows as the jobs make them, the later ones first.
TEST(SummaryStream, RowsInInputOrderWhateverOrderTheJobsFinishIn) {
  const std::vector<std::vector<SummaryRow>> jobs = {
      {RowOf("a.txt", 1), RowOf("a.txt", 2)},
      {RowOf("b.txt", 3)},
      {},
      {RowOf("d.txt", 4), RowOf("d.txt", 5), RowOf("d.txt", 6)},
  };
  const std::vector<std::vector<std::size_t>> orders = {
      {0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}, {2, 0, 3, 1}};
  for (const bool header : {true, false}) {
    for (const auto& order : orders) {
      SCOPED_TRACE(testing::PrintToString(order) + (header ? " with header" : " without"));
      Request request = TableRequest("-");
      request.summaryHeader = header;
      std::ostringstream out;
      SummaryStream table(request, out, jobs.size());
      ASSERT_FALSE(table.Open().has_value());
      for (const std::size_t k : order) {
        for (const SummaryRow& row : jobs[k]) table.Row(k, row);
        table.Finished(k);
      }
      CollectedDiagnostics said;
      ASSERT_TRUE(table.Commit(said));
      EXPECT_EQ(out.str(), WholeTable(jobs, header));
      EXPECT_EQ(said.lines(), std::vector<std::string>{"--summary: wrote 6 rows to <stdout>"});
    }
  }
}

// A job's rows go out as soon as the jobs before it have finished, not at
// the end of the run: the rows of the first job are in the file while it
// still runs, and a later job's once the first has finished.
TEST(SummaryStream, RowsAreWrittenWhileTheRunGoesOn) {
  std::ostringstream out;
  SummaryStream table(TableRequest("-"), out, 2);
  ASSERT_FALSE(table.Open().has_value());
  const std::size_t header = out.str().size();
  table.Row(1, RowOf("b.txt", 2));
  EXPECT_EQ(out.str().size(), header);  // kept: the first job still runs
  table.Row(0, RowOf("a.txt", 1));
  EXPECT_EQ(out.str(), WholeTable({{RowOf("a.txt", 1)}}, true));
  table.Finished(0);
  EXPECT_EQ(out.str(), WholeTable({{RowOf("a.txt", 1)}, {RowOf("b.txt", 2)}}, true));
  table.Finished(1);
}

// A later job that makes more rows than it may keep waits for its turn,
// so that one job's ten million epochs never sit in memory whole.
TEST(SummaryStream, ALaterJobKeepsAtMostItsShareAndThenWaits) {
  std::ostringstream out;
  SummaryStream table(TableRequest("-"), out, 2);
  ASSERT_FALSE(table.Open().has_value());
  std::ostringstream one;
  WriteSummaryRow(one, RowOf("b.txt", 1));
  const std::size_t rowBytes = one.str().size();
  const std::size_t rows = 4 * kMaxKeptBytes / rowBytes;
  std::atomic<std::size_t> made{0};
  std::thread later([&] {
    for (std::size_t i = 0; i < rows; ++i) {
      table.Row(1, RowOf("b.txt", 1));
      made.fetch_add(1);
    }
    table.Finished(1);
  });
  // Until the count stands still for a while.
  std::size_t seen = 0;
  do {
    seen = made.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (made.load() != seen);
  EXPECT_LT(seen, rows);
  EXPECT_LE(seen * rowBytes, kMaxKeptBytes + rowBytes);
  table.Row(0, RowOf("a.txt", 1));
  table.Finished(0);
  later.join();
  EXPECT_EQ(made.load(), rows);
  CollectedDiagnostics said;
  ASSERT_TRUE(table.Commit(said));
  EXPECT_EQ(out.str().size(), WholeTable({{RowOf("a.txt", 1)}}, true).size() + rows * rowBytes);
}

// The file is made when the table is opened, before any job runs; one that
// cannot be made is --summary's usage error, and a table committed is the
// whole table under its name.
TEST(SummaryStream, TheFileIsMadeWhenOpenedAndNamedWhenCommitted) {
  test_support::ScratchDir dir;
  const std::string missing = (dir / "no" / "t.csv").string();
  SummaryStream refused(TableRequest(missing), std::cout, 1);
  const std::optional<UsageError> error = refused.Open();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->option, "--summary");
  EXPECT_TRUE(error->message.starts_with("cannot create " + missing + ": ")) << error->message;

  const std::string path = (dir / "t.csv").string();
  std::ostringstream unused;
  SummaryStream table(TableRequest(path), unused, 1);
  ASSERT_FALSE(table.Open().has_value());
  table.Row(0, RowOf("a.txt", 1));
  table.Finished(0);
  EXPECT_FALSE(std::filesystem::exists(path));  // whole or not at all
  CollectedDiagnostics said;
  ASSERT_TRUE(table.Commit(said));
  EXPECT_EQ(test_support::ReadBytes(path), WholeTable({{RowOf("a.txt", 1)}}, true));
  EXPECT_EQ(said.lines(), std::vector<std::string>{"--summary: wrote 1 row to " + path});
  EXPECT_EQ(unused.str(), "");
}

}  // namespace
}  // namespace vesk
