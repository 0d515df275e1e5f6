// How long an empty key poll may sleep, the rule both window backends share: never for a
// caller that does anything between polls, 1 ms for a loop that only polls, 50 ms once
// that has lasted 50 polls, and from the beginning again after a key or long work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/idle_polls.h"

namespace {

enum class Op { EmptyPoll, Worked, Restart };

// `times` empty polls that each may sleep `sleeps` seconds, or one Worked or Restart.
struct Step {
    Op op;
    int times = 1;
    double sleeps = 0;
};

struct IdleCase {
    const char* what;
    std::vector<Step> steps;
};

TEST(IdlePollsTest, EmptyPollsSleepOnlyWhenNothingElseHappens) {
    const std::vector<IdleCase> cases = {
        {"the first empty poll does not sleep, the next ones 1 ms",
         {{Op::EmptyPoll, 1, 0}, {Op::EmptyPoll, 3, 0.001}}},
        {"a wait or work between polls: none sleeps",
         {{Op::EmptyPoll, 1, 0},
          {Op::Worked},
          {Op::EmptyPoll, 1, 0},
          {Op::Worked},
          {Op::EmptyPoll, 1, 0}}},
        {"50 polls at 1 ms, then 50 ms, and no longer however long it lasts",
         {{Op::EmptyPoll, 1, 0}, {Op::EmptyPoll, 50, 0.001}, {Op::EmptyPoll, 2000, 0.050}}},
        {"a key starts the idling again from the beginning",
         {{Op::EmptyPoll, 60, -1},
          {Op::Restart},
          {Op::EmptyPoll, 1, 0},
          {Op::EmptyPoll, 50, 0.001},
          {Op::EmptyPoll, 1, 0.050}}},
        {"a wait in a long idle spares one poll's sleep, not the long ones",
         {{Op::EmptyPoll, 60, -1}, {Op::Worked}, {Op::EmptyPoll, 1, 0}, {Op::EmptyPoll, 1, 0.050}}},
    };
    for (const IdleCase& c : cases) {
        SCOPED_TRACE(c.what);
        platform::IdlePolls idle;
        int poll = 0;
        for (const Step& step : c.steps) {
            if (step.op == Op::Worked) idle.Worked();
            if (step.op == Op::Restart) idle.Restart();
            if (step.op != Op::EmptyPoll) continue;
            for (int i = 0; i < step.times; ++i) {
                ++poll;
                const double sleep = idle.EmptyPoll();
                // -1: the polls that only lead up to the step that matters.
                if (step.sleeps >= 0) {
                    ASSERT_EQ(sleep, step.sleeps) << "poll " << poll;
                }
            }
        }
    }
}

}  // namespace
