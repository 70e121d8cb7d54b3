#include "engine/services/service_pump.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/time.h"
#include "engine/core/world.h"

namespace engine::services_detail {
namespace {

// Seconds: delays are floats, the clock a sum of float frame times.
constexpr double kSlack = 1e-5;

class Pump : public System {
 public:
  struct Pending {
    double due = 0;
    int frame = 0;  // the frame it was asked in (or the last one, between frames): never answered in it
    uint64_t seq = 0;
    std::function<void()> answer;
  };

  // After the behaviours and routines of the frame (step 5): what they asked
  // this frame is answered at the earliest in the next one.
  int order() const override { return 100; }
  void advance(float /*scaled dt*/) override {
    clock_ += Time::unscaledDeltaTime;
    if (pending_.empty()) return;
    // Answers may ask again (a request answered, then a launch): take the
    // due ones out first, so that the list is never changed while walked.
    std::vector<Pending> due, waiting;
    for (Pending& p : pending_) {
      const bool ready = p.frame < Time::frameCount && p.due <= clock_ + kSlack;
      (ready ? due : waiting).push_back(std::move(p));
    }
    pending_.swap(waiting);
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
      return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (Pending& p : due) p.answer();
  }

  void join() {
    if (joined_) return;
    World::get().addSystem(this);
    joined_ = true;
  }
  void add(float delay, std::function<void()> answer) {
    join();  // a test of one service may skip the run's start
    pending_.push_back(Pending{clock_ + std::max(0.0f, delay), Time::frameCount, ++seq_, std::move(answer)});
  }
  void clear() {
    pending_.clear();
    join();
  }
  size_t size() const { return pending_.size(); }

 private:
  std::vector<Pending> pending_;
  double clock_ = 0;
  uint64_t seq_ = 0;
  bool joined_ = false;
};

// Never destroyed: the World may outlive any static of this file at exit.
Pump& pump() {
  static Pump* p = new Pump;
  return *p;
}

}  // namespace

void answerLater(float delaySeconds, std::function<void()> answer) {
  pump().add(delaySeconds, std::move(answer));
}
void dropPendingAnswers() { pump().clear(); }
size_t pendingAnswers() { return pump().size(); }

void traceService(std::string_view service, std::string_view call, std::string_view phase,
                  std::vector<TraceField> fields) {
  std::vector<TraceField> all{
      {"service", std::string(service)}, {"call", std::string(call)}, {"phase", std::string(phase)}};
  for (TraceField& f : fields) all.push_back(std::move(f));
  Trace::record("service", std::move(all));
}

}  // namespace engine::services_detail
