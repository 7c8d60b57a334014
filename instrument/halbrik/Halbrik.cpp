// The engine's three entry points over the exchange block.
#include "HalbrikBlock.h"
#include "Score.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#define HALBRIK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex s_scoring;                  // one scoring at a time
std::atomic<int32_t> s_progress{0};    // percent of the running or last scoring
std::atomic<uint32_t> s_run{0};        // number of the running scoring, 0 when idle
std::atomic<uint32_t> s_abortRun{0};   // the scoring an abort was asked for
uint32_t s_lastRun = 0;                // under s_scoring

template <typename T>
T* Area(tagP862_DLL_INFO* block, uint32_t offset) {
  return reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(block) + offset);
}

// Copies up to the capacity; returns the count written.
template <typename T>
int32_t Put(tagP862_DLL_INFO* block, uint32_t offset, int32_t capacity, const std::vector<T>& v) {
  const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(v.size()));
  if (n > 0) std::memcpy(Area<T>(block, offset), v.data(), sizeof(T) * static_cast<size_t>(n));
  return n;
}

void ClearResults(tagP862_DLL_INFO* b) {
  b->fLQ = b->fMOS = b->fDelayRange = b->fDelayStd = 0;
  b->fOverallDelay = b->fErrors = b->fLosses = 0;
  b->iCountFreq = b->iCountFrame = b->iCountHist = 0;
  b->iCountRefLevel = b->iCountDegLevel = b->iCountMarks = 0;
}

void WriteResults(tagP862_DLL_INFO* b, const halbrik::HalbrikLayout& l, const halbrik::ScoreOutput& o) {
  b->fLQ = o.lq;
  b->fMOS = o.mos;
  b->fDelayRange = o.delayRangeMs;
  b->fDelayStd = o.delayStdMs;
  b->fOverallDelay = o.overallDelayMs;
  b->fErrors = o.errors;
  b->fLosses = o.losses;
  b->iCountFreq = Put(b, l.freq, b->iCapFreq, o.freq);
  Put(b, l.freqHz, b->iCapFreq, o.freqHz);
  b->iCountFrame = Put(b, l.frameDelay, b->iCapFrame, o.frameDelay);
  Put(b, l.frameDist, b->iCapFrame, o.frameDist);
  b->iCountHist = Put(b, l.hist, b->iCapHist, o.hist);
  Put(b, l.histAxis, b->iCapHist, o.histAxis);
  b->iCountRefLevel = Put(b, l.refLevel, b->iCapRefLevel, o.refLevel);
  Put(b, l.refLevelTime, b->iCapRefLevel, o.refLevelTime);
  b->iCountDegLevel = Put(b, l.degLevel, b->iCapDegLevel, o.degLevel);
  Put(b, l.degLevelTime, b->iCapDegLevel, o.degLevelTime);
  b->iCountMarks = Put(b, l.errorMarks, std::min(b->iCapMarks, b->iCapMarks2), o.errorMarks);
  Put(b, l.lossMarks, std::min(b->iCapMarks, b->iCapMarks2), o.lossMarks);
}

// The block as the module lays it out: lengths that carry their padding and
// samples that lie inside the sample areas.
bool UsableBlock(const tagP862_DLL_INFO* b, halbrik::HalbrikLayout& l) {
  if (b->iRefPoints < halbrik::kPadding || b->iDegPoints < halbrik::kPadding) return false;
  return halbrik::ComputeHalbrikLayout(*b, l);
}

}  // namespace

// Runs the whole scoring on the block before it returns: 0 done, 1 aborted,
// -1 unusable block (scores and counts then 0).
HALBRIK_EXPORT int start_pesq_buff_struct(tagP862_DLL_INFO* block) {
  if (!block) return -1;
  std::lock_guard lock(s_scoring);
  const uint32_t run = ++s_lastRun == 0 ? ++s_lastRun : s_lastRun;
  s_progress.store(0);
  s_run.store(run);
  halbrik::HalbrikLayout layout;
  int result = -1;
  if (UsableBlock(block, layout)) {
    const float* ref = Area<float>(block, layout.ref) + halbrik::kSignalStart;
    const float* deg = Area<float>(block, layout.deg) + halbrik::kSignalStart;
    halbrik::ScoreOutput out;
    const auto step = [run](int percent) {
      s_progress.store(percent);
      return s_abortRun.load() != run;
    };
    const halbrik::ScoreStatus status =
        halbrik::Score(ref, block->iRefPoints - halbrik::kPadding, deg,
                       block->iDegPoints - halbrik::kPadding, out, step);
    ClearResults(block);
    if (status == halbrik::ScoreStatus::Done) {
      WriteResults(block, layout, out);
      result = 0;
    } else if (status == halbrik::ScoreStatus::Aborted) {
      result = 1;
    }
  } else {
    ClearResults(block);
  }
  s_run.store(0);
  s_progress.store(100);
  return result;
}

// Progress of the running scoring in percent (100 once it has ended).
HALBRIK_EXPORT int get_States(int32_t* percent) {
  if (percent) *percent = s_progress.load();
  return 0;
}

// A non-zero request aborts the running scoring at its next check; while
// nothing runs it has no effect.
HALBRIK_EXPORT int set_Exites(int32_t request) {
  if (request == 0) return 0;
  const uint32_t run = s_run.load();
  if (run != 0) s_abortRun.store(run);
  return 0;
}

#undef HALBRIK_EXPORT
