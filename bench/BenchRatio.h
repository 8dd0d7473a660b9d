// Collects each benchmark's time (the median when it repeats) so a program can print ratios
// against its anchor after the run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace rz::bench {

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name == "median")
        Times[r.run_name.str()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // Time of A over time of B; 0 when either is missing.
  double Ratio(const std::string& A, const std::string& B) const {
    auto ia = Times.find(A), ib = Times.find(B);
    return ia == Times.end() || ib == Times.end() || ib->second == 0 ? 0.0 : ia->second / ib->second;
  }
  std::map<std::string, double> Times;
};

}  // namespace rz::bench
