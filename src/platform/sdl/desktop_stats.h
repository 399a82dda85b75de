#pragma once
// The window loop's frame statistics mode (PEBBLERAGE_FRAME_STATS=FILE): per-frame times of
// update, draw and present, the process's CPU time and memory, written out when the game ends.
#include <cstdint>
#include <string>
#include <vector>

namespace pr {

// The p-th percentile (0 to 100) of values by the nearest-rank rule; 0 when there are none.
double percentile(std::vector<double> values, double p);
// CPU time the process has used, user and system, in seconds (/proc/self/stat); -1 if unknown.
double process_cpu_seconds();
// The process's proportional set size in MiB (/proc/self/smaps_rollup); -1 if unknown.
double process_pss_mib();

// Collects one row per frame and writes them, with a summary, to a text file.
class FrameStats {
 public:
  // Frames that end within this many seconds of the first are left out of the summary:
  // they rasterize the pictures and fonts.
  static constexpr double kWarmUpSeconds = 1;

  explicit FrameStats(std::string file) : file_(std::move(file)) {}

  // A frame that ended t seconds after the loop began, how long its parts took, how many
  // output pixels it drew again (of them from a kept picture of their first draws), and
  // whether it drew the zooming layers from their composition.
  void frame(double t, double update_ms, double draw_ms, double present_ms,
             int64_t redrawn_px = 0, int64_t kept_px = 0, bool composed = false);
  // Writes the rows and the summary; false with a reason when the file cannot be written.
  bool write(std::string& error) const;
  const std::string& file() const { return file_; }
  // A line about the run (the renderer, the window size) for the top of the summary.
  void note(std::string line) { notes_.push_back(std::move(line)); }

  // One frame's figures.
  struct Row {
    int64_t frame = 0;
    double t = 0, update_ms = 0, draw_ms = 0, present_ms = 0;
    double cpu_s = 0;    // process CPU time when the frame ended
    double pss_mib = -1;  // sampled every 30th frame, else -1
    int64_t redrawn_px = 0, kept_px = 0;
    bool composed = false;
  };
  const std::vector<Row>& rows() const { return rows_; }
  // The summary lines as written at the end of the file.
  std::string summary() const;

 private:
  std::string file_;
  std::vector<std::string> notes_;
  std::vector<Row> rows_;
};

}  // namespace pr
