/*
 * Turns the timings of a run into a tab-separated table and a summary of it. The frame loop hands
 * over each finished frame; its figures go into a row in memory together with readings taken from
 * /proc, and the output file is not touched until the end. Writing then prints the rows and
 * appends the summary, which is worked out afresh from the same rows and rests on the percentile
 * function.
 */
#include "platform/sdl/desktop_stats.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace pr {

// Takes its own copy because sorting reorders the values, so callers keep theirs in frame order.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // For 10 values, p 95 gives a rank of ceil(9.5) = 10, the largest; p 0 gives rank 0, which the
  // clamp lifts to 1, the smallest. The rank counts from 1, hence the - 1 below.
  auto rank = static_cast<size_t>(std::ceil(p / 100 * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double process_cpu_seconds() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces; the fields count from after it.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // Skips the parenthesis and the space after it, so that the first word read is field 3.
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  unsigned long long utime = 0, stime = 0;
  // After the name: state is field 3, utime field 14, stime field 15.
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoull(f);
    if (i == 15) stime = std::stoull(f);
  }
  // The two times are in clock ticks: at 100 ticks a second, 250 ticks make 2.5 s.
  long hz = sysconf(_SC_CLK_TCK);
  return hz > 0 ? static_cast<double>(utime + stime) / static_cast<double>(hz) : -1;
}

double process_pss_mib() {
  std::ifstream in("/proc/self/smaps_rollup");
  std::string key;
  double kib = 0;
  while (in >> key) {
    // The whole word must match, since longer keys such as Pss_Anon: begin alike. The figure is in
    // KiB.
    if (key == "Pss:") {
      in >> kib;
      return kib / 1024;
    }
    std::string rest;
    std::getline(in, rest);
  }
  return -1;
}

void FrameStats::frame(double t, double update_ms, double draw_ms, double present_ms,
                       int64_t redrawn_px, int64_t kept_px, bool composed) {
  Row r;
  r.composed = composed;
  r.redrawn_px = redrawn_px;
  r.kept_px = kept_px;
  // Frames count from 1, so the first memory sample falls on frame 30.
  r.frame = static_cast<int64_t>(rows_.size()) + 1;
  r.t = t;
  r.update_ms = update_ms;
  r.draw_ms = draw_ms;
  r.present_ms = present_ms;
  r.cpu_s = process_cpu_seconds();
  if (r.frame % 30 == 0) r.pss_mib = process_pss_mib();
  rows_.push_back(r);
}

std::string FrameStats::summary() const {
  std::vector<double> total, update, draw, present;
  int64_t redrawn_frames = 0, redrawn_px = 0, kept_px = 0;
  const Row* first = nullptr;
  const Row* last = nullptr;
  double pss = -1;
  for (const Row& r : rows_) {
    // Stands before the warm-up check, so the memory peak covers the whole run; it stays -1 when
    // no row was sampled.
    pss = std::max(pss, r.pss_mib);
    if (r.t - rows_.front().t < kWarmUpSeconds) continue;
    if (!first) first = &r;
    last = &r;
    total.push_back(r.update_ms + r.draw_ms + r.present_ms);
    update.push_back(r.update_ms);
    draw.push_back(r.draw_ms);
    present.push_back(r.present_ms);
    redrawn_frames += r.redrawn_px > 0;
    redrawn_px += r.redrawn_px;
    kept_px += r.kept_px;
  }
  char buf[512];
  std::string out;
  for (const auto& n : notes_) out += "# " + n + "\n";
  std::snprintf(buf, sizeof buf, "# frames %zu of %zu (the first %.0f s left out)\n", total.size(),
                rows_.size(), kWarmUpSeconds);
  out += buf;
  std::snprintf(buf, sizeof buf, "# frame_ms median %.3f p95 %.3f max %.3f\n",
                percentile(total, 50), percentile(total, 95), percentile(total, 100));
  out += buf;
  std::snprintf(buf, sizeof buf,
                "# update_ms median %.3f draw_ms median %.3f present_ms median %.3f\n",
                percentile(update, 50), percentile(draw, 50), percentile(present, 50));
  out += buf;
  // Both rates need two frames at different times. From frame 61 to 361 in 5 s is 300 / 5 = 60
  // fps; a cpu_share of 100% means one core kept busy.
  if (first && last && last->t > first->t && first->cpu_s >= 0) {
    double fps = static_cast<double>(last->frame - first->frame) / (last->t - first->t);
    std::snprintf(buf, sizeof buf, "# fps %.2f cpu_share %.1f%%\n", fps,
                  100 * (last->cpu_s - first->cpu_s) / (last->t - first->t));
    out += buf;
  }
  std::snprintf(buf, sizeof buf, "# redrawn frames %lld of %zu, px %.0f a frame (kept %.0f)\n",
                static_cast<long long>(redrawn_frames), total.size(),
                total.empty() ? 0.0 : static_cast<double>(redrawn_px) / total.size(),
                total.empty() ? 0.0 : static_cast<double>(kept_px) / total.size());
  out += buf;
  std::snprintf(buf, sizeof buf, "# pss_mib max %.1f\n", pss);
  out += buf;
  return out;
}

bool FrameStats::write(std::string& error) const {
  std::ofstream out(file_, std::ios::trunc);
  if (!out) {
    error = "cannot write " + file_;
    return false;
  }
  out << "# frame\tt_s\tupdate_ms\tdraw_ms\tpresent_ms\tcpu_s\tpss_mib\tredrawn_px\tkept_px"
         "\tcomposed\n";
  char buf[256];
  for (const Row& r : rows_) {
    std::snprintf(buf, sizeof buf, "%lld\t%.6f\t%.4f\t%.4f\t%.4f\t%.2f\t%.1f\t%lld\t%lld\t%d\n",
                  static_cast<long long>(r.frame), r.t, r.update_ms, r.draw_ms, r.present_ms,
                  r.cpu_s, r.pss_mib, static_cast<long long>(r.redrawn_px),
                  static_cast<long long>(r.kept_px), r.composed ? 1 : 0);
    out << buf;
  }
  out << summary();
  // Closing flushes what is still buffered, so a late failure such as a full disk shows in the
  // check that follows.
  out.close();
  if (!out) {
    error = "cannot write " + file_;
    return false;
  }
  return true;
}

}  // namespace pr
