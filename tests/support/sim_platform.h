// The simulated machine for tests: virtual time (delays and waits take no real time), scripted
// local keys and caller bytes, a line with a carrier switch, and a record of what was sent.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/screen.h"

class SimPlatform : public Platform {
 public:
  SimPlatform();
  ~SimPlatform() override;

  // --- Script. Events are released in the order given. Each becomes available `after_ms`
  // milliseconds after the door first asks for input (KeyWaiting, a line read, or WaitForInput)
  // once the previous event has been consumed, so a script reads like a person typing in answer
  // to what they see. Virtual time runs on through delays in the meantime.
  void Key(uint8_t key, int64_t after_ms = 100);
  void Keys(std::string_view keys, int64_t after_ms = 100);  // one event per key
  void ExtendedKey(uint8_t scan_code, int64_t after_ms = 100);  // 0 then the scan code
  void CallerBytes(std::string_view bytes, int64_t after_ms = 100);  // one event, all bytes at once
  void CallerTypes(std::string_view bytes, int64_t after_ms = 100);  // one event per byte
  void DropCarrier(int64_t after_ms = 100);
  // The caller's terminal: it is shown every byte sent, and what it answers (cursor position
  // reports) comes back on the line at once. None by default: a terminal that never answers.
  using CallerTerminal = std::function<std::string(std::string_view sent)>;
  void SetCallerTerminal(CallerTerminal terminal) { terminal_ = std::move(terminal); }
  bool ScriptDone() const;
  // Runs `look` once, in the first wait for input at or after virtual time `at_ms`: what a node
  // killed then would have left behind.
  void LookAt(int64_t at_ms, std::function<void()> look) {
    look_at_ms_ = at_ms;
    look_ = std::move(look);
  }

  // --- Clock. Wall time is `start` plus the virtual time elapsed.
  void SetWallClock(const WallClock& start);
  int64_t VirtualMs() const { return now_ms_; }

  // --- What happened.
  const std::string& SentToCaller() const { return sent_; }
  void ClearSent() {
    sent_.clear();
    line_writes_.clear();
    delay_marks_.clear();
    input_marks_.clear();
    event_marks_.clear();
    answers_.clear();
  }
  // How much had been sent when each delay began (what the caller looks at during it), and when
  // the door began each wait for input (what the caller answers).
  const std::vector<size_t>& SentAtDelays() const { return delay_marks_; }
  const std::vector<size_t>& SentAtInputWaits() const { return input_marks_; }
  // How much had been sent when each scripted key or caller's byte came (what they answered).
  const std::vector<size_t>& SentAtEvents() const { return event_marks_; }
  int ShellRuns() const { return shell_runs_; }
  int Presents() const { return presents_; }
  const Screen& LastPresented() const { return last_presented_; }
  int64_t WaitCalls() const { return wait_calls_; }
  int64_t DelayTotalMs() const { return delay_total_ms_; }

  // --- Settings.
  void SetHasKeyboard(bool has) { has_keyboard_ = has; }
  void SetShellStarts(bool starts) { shell_starts_ = starts; }
  void SetLineOpens(bool opens) { line_opens_ = opens; }
  bool LineWasOpened() const { return line_opened_; }
  LineSpec OpenedSpec() const { return opened_spec_; }
  int OpenedComPort() const { return opened_com_port_; }
  // A line whose writes stall (XOFF tests, send budget): Write returns 0 while set.
  void SetLineStalled(bool stalled) { line_stalled_ = stalled; }
  // A line that carries `bytes_per_s` to the caller, with room for `ring` bytes not yet carried
  // (a UART's buffer, a modem's): a write takes what fits. 0: every write is taken at once.
  void SetLinePace(int32_t bytes_per_s, size_t ring);
  // The ring is beyond the door's socket (a board's relay, a modem): the line says it holds
  // nothing, as a socket whose bytes a relay has taken does.
  void SetLineHidesBacklog(bool hides) { hides_backlog_ = hides; }
  bool LineHidesBacklog() const { return hides_backlog_; }
  // When the first `count` bytes the line took have reached the caller (virtual ms).
  double ArrivalMs(size_t count) const;
  // Bytes the line has taken that have not reached the caller yet.
  size_t LineBacklog() const;
  // With a paced line: the caller answers only once what the door had sent when it began to
  // wait has reached them. `door_queued` tells how much the door still holds back itself.
  void SetCallerReadsFirst(size_t (*door_queued)()) { door_queued_ = door_queued; }
  // Each time the door took caller bytes from the line: when the caller sent them, and how many
  // bytes the door had sent and queued by then (what comes after answers them).
  struct Answer {
    int64_t sent_ms;
    size_t mark;
  };
  const std::vector<Answer>& CallerAnswers() const { return answers_; }
  int32_t LineRate() const { return line_rate_; }

  // Platform.
  WallClock Now() override;
  int64_t MonotonicMs() override;
  void DelayMs(int64_t ms) override;
  // Virtual time: each delay is one step, so tests see each pause once, as the caller does.
  int64_t DelayStepMs() const override { return 0; }
  bool HasKeyboard() override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  void Present(const Screen& screen) override;
  size_t PeekKeys(uint8_t* out, size_t max) override;
  void WaitForInput(int64_t timeout_ms, Line* line) override;
  void WaitForLine(int64_t timeout_ms, Line* line) override;
  std::unique_ptr<Line> OpenLine(const LineSpec& spec, int com_port, std::string* error) override;
  bool RunShell() override;

  // Used by the simulated line.
  size_t LineRead(uint8_t* buf, size_t max);
  size_t LineWrite(const uint8_t* data, size_t n);
  bool LineCarrier();
  void LineSetRate(int32_t rate) { line_rate_ = rate; }

 private:
  enum class Kind { kKey, kCaller, kDrop };
  struct Event {
    Kind kind;
    std::string bytes;
    int64_t after_ms;
    int64_t due_ms = -1;  // set when the door first asks after the previous event was consumed
  };
  void Arm();                       // the door asks for input: give the head event its due time
  void Consume();                   // release every armed event that is due
  // When a paced line that wants to write next has room; -1 when never (stalled, no carrier).
  int64_t LineRoomAtMs(Line* line) const;
  struct LineWriteMark {
    size_t offset;
    size_t length;
    double start_ms;  // when its first byte began to go out
  };

  std::deque<Event> script_;
  std::string pending_keys_;   // released local key bytes not yet read
  std::string pending_line_;   // released caller bytes not yet read
  bool carrier_ = true;
  int64_t now_ms_ = 0;
  WallClock wall_start_{};
  std::string sent_;
  std::vector<size_t> delay_marks_;
  std::vector<size_t> input_marks_;
  std::vector<size_t> event_marks_;
  bool hides_backlog_ = false;
  int64_t look_at_ms_ = -1;
  std::function<void()> look_;
  CallerTerminal terminal_;
  int shell_runs_ = 0;
  int presents_ = 0;
  Screen last_presented_;
  int64_t wait_calls_ = 0;
  int64_t delay_total_ms_ = 0;
  bool has_keyboard_ = true;
  bool shell_starts_ = true;
  bool line_opens_ = true;
  bool line_opened_ = false;
  LineSpec opened_spec_{};
  int opened_com_port_ = 0;
  bool line_stalled_ = false;
  int32_t line_rate_ = 0;
  int32_t pace_bps_ = 0;
  size_t pace_ring_ = 0;
  double line_free_at_ = 0;  // when the line has carried all it took
  std::vector<LineWriteMark> line_writes_;
  size_t (*door_queued_)() = nullptr;
  int64_t last_caller_due_ = 0;
  std::vector<Answer> answers_;
};
