#pragma once
// The autoplay modes of the executable. A run is a sequence of battles, battle i seeded
// from --seed and i and played on its own engine from the player data the run starts
// with, so any shard of it (--seed-range A:B) plays those battles as the whole run does:
//  - in this process, one battle after another (--jobs 1, and every run that renders or
//    stops after --seconds or --frames);
//  - in worker processes, the same executable given a shard each (--jobs N, headless),
//    their reports merged into the run's;
//  - --merge-reports: shards' report files, from anywhere, merged into the run's.
#include "app/options.h"
#include "app/setup.h"

namespace shieldfall {

// Plays the autoplay run the options describe. Returns the exit code.
int RunAutoplayMode(const Options& options, const DeviceProfile& device, const std::string& version);

// --merge-reports: prints the merged table and writes --report (and the shards' analytics
// beside it, in battle order, when every shard kept them). Returns the exit code.
int MergeReportFiles(const Options& options);

// Where a sweep with --report keeps its battles' analytics lines, in battle order:
// "sweep.json" -> "sweep.analytics.jsonl".
std::string AnalyticsBesideReport(const std::string& report);

}  // namespace shieldfall
