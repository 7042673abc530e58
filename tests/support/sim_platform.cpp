#include "tests/support/sim_platform.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace {

class SimLine : public Line {
 public:
  explicit SimLine(SimPlatform* owner) : owner_(owner) {}
  size_t ReadAvailable(uint8_t* buf, size_t max) override { return owner_->LineRead(buf, max); }
  size_t Write(const uint8_t* data, size_t n, int) override { return owner_->LineWrite(data, n); }
  int64_t OutputQueued(bool* exact) override {
    *exact = true;
    return owner_->LineHidesBacklog() ? 0 : static_cast<int64_t>(owner_->LineBacklog());
  }
  bool Carrier() override { return owner_->LineCarrier(); }
  void SetParams(int32_t rate, int, int, int) override { owner_->LineSetRate(rate); }
  int PollFd() const override { return -1; }

 private:
  SimPlatform* owner_;
};

}  // namespace

SimPlatform::SimPlatform() = default;
SimPlatform::~SimPlatform() = default;

void SimPlatform::Key(uint8_t key, int64_t after_ms) {
  script_.push_back({Kind::kKey, std::string(1, static_cast<char>(key)), after_ms});
}

void SimPlatform::Keys(std::string_view keys, int64_t after_ms) {
  for (char c : keys) Key(static_cast<uint8_t>(c), after_ms);
}

void SimPlatform::ExtendedKey(uint8_t scan_code, int64_t after_ms) {
  script_.push_back({Kind::kKey, std::string{'\0', static_cast<char>(scan_code)}, after_ms});
}

void SimPlatform::CallerBytes(std::string_view bytes, int64_t after_ms) {
  script_.push_back({Kind::kCaller, std::string(bytes), after_ms});
}

void SimPlatform::CallerTypes(std::string_view bytes, int64_t after_ms) {
  for (char c : bytes) CallerBytes(std::string_view(&c, 1), after_ms);
}

void SimPlatform::DropCarrier(int64_t after_ms) { script_.push_back({Kind::kDrop, {}, after_ms}); }

bool SimPlatform::ScriptDone() const { return script_.empty() && pending_keys_.empty() && pending_line_.empty(); }

void SimPlatform::SetWallClock(const WallClock& start) { wall_start_ = start; }

void SimPlatform::Arm() {
  if (script_.empty() || script_.front().due_ms >= 0) return;
  // The next event waits until what came before has been read.
  if (!pending_keys_.empty() || !pending_line_.empty()) return;
  int64_t from = now_ms_;
  if (door_queued_ != nullptr && pace_bps_ > 0) {
    // The caller answers what they see: once the bytes sent so far, and those the door still
    // holds, have reached them.
    const double shown = ArrivalMs(sent_.size()) + static_cast<double>(door_queued_()) * 1000.0 / pace_bps_;
    from = std::max<int64_t>(from, static_cast<int64_t>(shown + 0.999));
  }
  script_.front().due_ms = from + script_.front().after_ms;
}

void SimPlatform::SetLinePace(int32_t bytes_per_s, size_t ring) {
  pace_bps_ = bytes_per_s;
  pace_ring_ = ring;
  line_free_at_ = static_cast<double>(now_ms_);
}

size_t SimPlatform::LineBacklog() const {
  if (pace_bps_ <= 0) return 0;
  const double left_ms = line_free_at_ - static_cast<double>(now_ms_);
  if (left_ms <= 0) return 0;
  return static_cast<size_t>(left_ms * pace_bps_ / 1000.0 + 0.999);
}

double SimPlatform::ArrivalMs(size_t count) const {
  if (count == 0 || pace_bps_ <= 0 || line_writes_.empty()) return 0;
  // The write that holds byte `count`.
  auto it = std::upper_bound(line_writes_.begin(), line_writes_.end(), count - 1,
                             [](size_t at, const LineWriteMark& w) { return at < w.offset; });
  if (it == line_writes_.begin()) return 0;
  --it;
  const size_t into = std::min(count - it->offset, it->length);
  return it->start_ms + static_cast<double>(into) * 1000.0 / pace_bps_;
}

int64_t SimPlatform::LineRoomAtMs(Line* line) const {
  if (line == nullptr || !line->WantsWrite() || line_stalled_ || !carrier_) return -1;
  if (pace_bps_ <= 0) return now_ms_;
  const double full_at = line_free_at_ - static_cast<double>(pace_ring_ > 0 ? pace_ring_ - 1 : 0) * 1000.0 / pace_bps_;
  return std::max<int64_t>(now_ms_, static_cast<int64_t>(full_at + 0.999));
}

void SimPlatform::Consume() {
  while (!script_.empty() && script_.front().due_ms >= 0 && script_.front().due_ms <= now_ms_) {
    Event& e = script_.front();
    if (e.kind != Kind::kDrop) event_marks_.push_back(sent_.size());
    switch (e.kind) {
      case Kind::kKey:
        pending_keys_ += e.bytes;
        break;
      case Kind::kCaller:
        pending_line_ += e.bytes;
        last_caller_due_ = e.due_ms;
        break;
      case Kind::kDrop:
        carrier_ = false;
        break;
    }
    script_.pop_front();
    Arm();
  }
}

WallClock SimPlatform::Now() {
  std::tm tm{};
  tm.tm_year = wall_start_.year - 1900;
  tm.tm_mon = wall_start_.month - 1;
  tm.tm_mday = wall_start_.day;
  tm.tm_hour = wall_start_.hour;
  tm.tm_min = wall_start_.minute;
  tm.tm_sec = wall_start_.second;
  const time_t t = timegm(&tm) + static_cast<time_t>(now_ms_ / 1000);
  std::tm out{};
  gmtime_r(&t, &out);
  return WallClock{out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min, out.tm_sec};
}

int64_t SimPlatform::MonotonicMs() { return now_ms_; }

void SimPlatform::DelayMs(int64_t ms) {
  delay_marks_.push_back(sent_.size());
  if (ms > 0) {
    now_ms_ += ms;
    delay_total_ms_ += ms;
  }
  Consume();
}

bool SimPlatform::HasKeyboard() { return has_keyboard_; }

bool SimPlatform::KeyWaiting() {
  if (!has_keyboard_) return false;
  Arm();
  Consume();
  return !pending_keys_.empty();
}

uint8_t SimPlatform::ReadKey() {
  Arm();
  Consume();
  while (pending_keys_.empty()) {
    if (script_.empty() || script_.front().kind != Kind::kKey)
      throw std::logic_error("SimPlatform: a key was read but none is scripted next");
    now_ms_ = std::max(now_ms_, script_.front().due_ms);
    Consume();
  }
  const auto key = static_cast<uint8_t>(pending_keys_.front());
  pending_keys_.erase(0, 1);
  return key;
}

void SimPlatform::Present(const Screen& screen) {
  ++presents_;
  last_presented_ = screen;
}

size_t SimPlatform::PeekKeys(uint8_t* out, size_t max) {
  if (!has_keyboard_) return 0;
  Arm();
  Consume();
  const size_t n = std::min(max, pending_keys_.size());
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(pending_keys_[i]);
  return n;
}

void SimPlatform::WaitForInput(int64_t timeout_ms, Line* line) {
  ++wait_calls_;
  if (look_ && now_ms_ >= look_at_ms_) std::exchange(look_, nullptr)();
  if (input_marks_.empty() || input_marks_.back() != sent_.size()) input_marks_.push_back(sent_.size());
  Arm();
  Consume();
  const bool line_input = line != nullptr && !pending_line_.empty();
  // As on Linux, a line without carrier brings nothing: the wait sleeps on to its timeout.
  if ((has_keyboard_ && !pending_keys_.empty()) || line_input) return;
  if (timeout_ms < 0) timeout_ms = 0;
  int64_t until = now_ms_ + timeout_ms;
  const int64_t room = LineRoomAtMs(line);
  if (room >= 0) until = std::min(until, room);
  if (!script_.empty() && script_.front().due_ms >= 0 && script_.front().due_ms <= until) {
    now_ms_ = std::max(now_ms_, script_.front().due_ms);
    Consume();
    return;
  }
  now_ms_ = until;
  Consume();
}

void SimPlatform::WaitForLine(int64_t timeout_ms, Line* line) {
  Arm();
  Consume();
  if (line != nullptr && !pending_line_.empty()) return;
  if (timeout_ms < 0) timeout_ms = 0;
  int64_t until = now_ms_ + timeout_ms;
  const int64_t room = LineRoomAtMs(line);
  if (room >= 0) until = std::min(until, room);
  // Keys released meanwhile wait for the door; only the caller's bytes or a hang-up end this.
  while (!script_.empty() && script_.front().due_ms >= 0 && script_.front().due_ms <= until) {
    const bool ends_wait = script_.front().kind != Kind::kKey;
    now_ms_ = std::max(now_ms_, script_.front().due_ms);
    Consume();
    if (ends_wait) return;
  }
  now_ms_ = until;
  Consume();
}

std::unique_ptr<Line> SimPlatform::OpenLine(const LineSpec& spec, int com_port, std::string* error) {
  if (!line_opens_) {
    if (error) *error = "the simulated line is set not to open";
    return nullptr;
  }
  line_opened_ = true;
  opened_spec_ = spec;
  opened_com_port_ = com_port;
  return std::make_unique<SimLine>(this);
}

bool SimPlatform::RunShell() {
  ++shell_runs_;
  return shell_starts_;
}

size_t SimPlatform::LineRead(uint8_t* buf, size_t max) {
  Arm();
  Consume();
  const size_t n = std::min(max, pending_line_.size());
  for (size_t i = 0; i < n; ++i) buf[i] = static_cast<uint8_t>(pending_line_[i]);
  pending_line_.erase(0, n);
  if (n > 0) answers_.push_back({last_caller_due_, sent_.size() + (door_queued_ != nullptr ? door_queued_() : 0)});
  return n;
}

size_t SimPlatform::LineWrite(const uint8_t* data, size_t n) {
  if (line_stalled_ || !carrier_) return 0;
  if (pace_bps_ > 0) {
    const size_t backlog = LineBacklog();
    const size_t room = pace_ring_ > backlog ? pace_ring_ - backlog : 0;
    n = std::min(n, room);
    if (n == 0) return 0;
    const double start = std::max(line_free_at_, static_cast<double>(now_ms_));
    line_writes_.push_back({sent_.size(), n, start});
    line_free_at_ = start + static_cast<double>(n) * 1000.0 / pace_bps_;
  }
  sent_.append(reinterpret_cast<const char*>(data), n);
  if (terminal_) pending_line_ += terminal_(std::string_view(reinterpret_cast<const char*>(data), n));
  return n;
}

bool SimPlatform::LineCarrier() {
  Arm();
  Consume();
  return carrier_;
}
