// gen-plan's timing: the forecast as each figure of a walk's work times its
// cost; the costs measure_costs finds on stand-in clocks and a stand-in
// walker, however the machine's moments and share of a core stretch them.
// Microseconds: no walk of f is timed.
#include "timing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "band_count.h"
#include "grid_case.h"
#include "paths.h"
#include "wording.h"

namespace {

constexpr std::uint64_t past = many_paths + 1;  // "more than 10^15"

using Case = GridCase<std::uint64_t>;

// Costs as f's here might be, in seconds: a path, a stack step, a row, an
// odometer turn, a wheel's move.
constexpr Costs typical{0.14e-9, 4.2e-9, 19e-9, 1.4e-9, 0.55e-9};

// The forecast is each figure times its cost, the figures of a walk past
// 10^15 taken at 10^15 and the time then a bound; costs a caller leaves out
// are none.
struct Foreseen {
  Work work;
  Costs costs;
  double seconds;
  bool at_least;
};

std::ostream& operator<<(std::ostream& os, const Foreseen& k) {
  return os << "paths " << k.work.paths << ", steps " << k.work.steps << ", rows " << k.work.rows
            << ", turns " << k.work.turns << ", wheels " << k.work.wheels;
}

class Forecasts : public testing::TestWithParam<Foreseen> {};

TEST_P(Forecasts, AreTheWorkAtItsCosts) {
  const Forecast got = forecast(GetParam().work, GetParam().costs);
  EXPECT_DOUBLE_EQ(got.seconds, GetParam().seconds);
  EXPECT_EQ(got.at_least, GetParam().at_least);
}

// Each kind of f's work reads and writes its own cost, the one its name
// says, and no other.
TEST(Costs, AreIndexedByTheKindsOfWork) {
  const std::pair<WorkKind, double Costs::*> named[] = {{WorkKind::path, &Costs::per_path},
                                                        {WorkKind::step, &Costs::per_step},
                                                        {WorkKind::row, &Costs::per_row},
                                                        {WorkKind::turn, &Costs::per_turn},
                                                        {WorkKind::wheel, &Costs::per_wheel}};
  for (const auto& [kind, member] : named) {
    Costs costs;
    costs[kind] = 7;
    for (const auto& [other, other_member] : named)
      EXPECT_EQ(costs.*other_member, other == kind ? 7 : 0) << kind_index(kind);
    costs.*member = 3;
    EXPECT_EQ(std::as_const(costs)[kind], 3) << kind_index(kind);
  }
}

constexpr Costs apart{1, 10, 100, 1000, 10000};  // one digit for each figure
constexpr double e15 = 1e15;
INSTANTIATE_TEST_SUITE_P(
    EachFigure, Forecasts,
    testing::Values(Foreseen{{3, 4, 5, 6, 7}, apart, 76543, false},
                    Foreseen{{3, 4, 5, 6, 7}, {1, 10, 100}, 543, false},
                    Foreseen{{}, apart, 0, false},
                    Foreseen{{many_paths, many_paths, 1LL << 32, many_paths, many_paths},
                             {1, 0, 0, 0, 0},
                             e15,
                             false},
                    Foreseen{{past, 4, 5, 6, 7}, apart, e15 + 76540, true},
                    Foreseen{{3, past, 5, 6, 7}, apart, 10 * e15 + 76503, true},
                    Foreseen{{3, 4, 5, past, 7}, apart, 1000 * e15 + 70543, true},
                    Foreseen{{3, 4, 5, 6, past}, apart, 10000 * e15 + 6543, true},
                    // The 2^32 rows of a walk from row -2^31 to row 2^31 - 1.
                    Foreseen{{1, 0, 1LL << 32, 0, 0}, {0, 0, 2e-8}, 2e-8 * 4294967296.0, false}));

// A clock that runs only while a walk is timed, and a walker that moves it
// on by what the walk costs at `truth`, each figure from count_work;
// `slower` stretches the times of the first rounds, as other work on the
// machine would, `share` is the part of a core each round gets, which
// stretches the wall clock's times over the CPU clock's, and `crowded` the
// share the processes ready to run leave at each reading, one before each
// walk. It keeps each walk it timed.
struct StandIn {
  static inline Costs truth;
  static inline std::vector<double> slower, share, crowded;
  static inline std::size_t readings;
  static inline double now, wall_now;
  static inline int calls;
  static inline std::vector<Case> timed;

  static void reset(const Costs& costs, std::vector<double> stretch,
                    std::vector<double> shares = {}, std::vector<double> crowds = {}) {
    truth = costs;
    slower = std::move(stretch);
    share = std::move(shares);
    crowded = std::move(crowds);
    readings = 0;
    now = wall_now = 0;
    calls = 0;
    timed.clear();
  }
  static double clock() {
    ++calls;
    return now;
  }
  static double wall() { return wall_now; }
  static double crowd() {
    const std::size_t i = readings++;
    return i < crowded.size() ? crowded[i] : 1;
  }
  static std::uint64_t room() { return no_ceiling; }
  static Machine machine() { return {clock, wall, crowd, 0, room}; }
  static std::int32_t walk(const TestValues& t) {
    // The clock is read once before each walk, and each walk is timed.
    EXPECT_EQ(calls, 2 * static_cast<int>(timed.size()) + 1);
    const Work work = count_work(t);
    // The round this walk is in: each begins with the first walk again.
    const Case walked{t.n, t.a, t.b, t.c, t.d, work.paths};
    std::size_t round = 0;
    for (std::size_t i = 1; i < timed.size(); ++i) round += same(timed[i], timed[0]);
    if (!timed.empty() && same(walked, timed[0])) ++round;
    const double took = forecast(work, truth).seconds * (round < slower.size() ? slower[round] : 1);
    now += took;
    wall_now += took / (round < share.size() ? share[round] : 1);
    timed.push_back(walked);
    return static_cast<std::int32_t>(work.paths);
  }
  static Costs measure() { return measure_costs(std::nullopt, machine(), walk).value(); }
  // The walks measure_costs times, as its first round shows them: each
  // round times each walk once.
  static std::size_t distinct() {
    std::size_t k = 1;
    while (k < timed.size() && !same(timed[k], timed[0])) ++k;
    return k;
  }
  static bool same(const Case& u, const Case& v) {
    return u.n == v.n && u.a == v.a && u.b == v.b && u.c == v.c && u.d == v.d;
  }
  static std::size_t rounds() { return timed.size() / distinct(); }
};

Costs times(double by, const Costs& k) {
  return {by * k.per_path, by * k.per_step, by * k.per_row, by * k.per_turn, by * k.per_wheel};
}

void expect_costs(const Costs& got, const Costs& want) {
  const auto near = [](double g, double w) { EXPECT_NEAR(g, w, 1e-6 * w + 1e-18); };
  near(got.per_path, want.per_path);
  near(got.per_step, want.per_step);
  near(got.per_row, want.per_row);
  near(got.per_turn, want.per_turn);
  near(got.per_wheel, want.per_wheel);
}

// measure_costs finds the costs back from the times of its walks alone; it
// times each walk of its own several times, all walks in turn, each walk
// small (under the 1 MiB of rows any walk may take, at most 10^8 paths).
TEST(MeasureCosts, FindsTheCostsTheWalksTake) {
  for (const Costs& truth : {typical, Costs{0.5e-9, 1e-9, 50e-9, 3e-9, 2e-9},
                             Costs{1e-9, 0, 0, 0, 0}, Costs{0.1e-9, 5e-9, 10e-9, 0, 0}}) {
    StandIn::reset(truth, {});
    expect_costs(StandIn::measure(), truth);
  }
  const std::vector<Case>& timed = StandIn::timed;
  const std::size_t walks = StandIn::distinct();
  EXPECT_GE(walks, 5u);  // one at least for each cost
  EXPECT_EQ(timed.size() % walks, 0u);
  EXPECT_GE(timed.size() / walks, 3u);
  for (std::size_t i = 0; i < timed.size(); ++i) {
    const Case& k = timed[i];
    SCOPED_TRACE(testing::Message() << k);
    EXPECT_EQ(k.n, timed[i % walks].n);
    EXPECT_EQ(k.c, timed[i % walks].c);
    const std::int64_t rows = walk_rows(k.test());
    EXPECT_GT(rows, 0);
    EXPECT_FALSE(needs_room(rows));
    EXPECT_LE(k.paths, 100000000u);
  }
}

// Times that only a cost below none would fit (walks that took less than
// their wheels' moves alone would) give no cost below none: that cost is
// none, and the others fit the times without it.
TEST(MeasureCosts, AreNeverBelowNone) {
  StandIn::reset(Costs{0.14e-9, 4.2e-9, 19e-9, 1.4e-9, -0.3e-9}, {});
  const Costs got = StandIn::measure();
  EXPECT_EQ(got.per_wheel, 0);
  for (const double cost : {got.per_path, got.per_step, got.per_row, got.per_turn})
    EXPECT_GT(cost, 0);
}

// Each walk's least time stands: a spell of other work that stretches the
// first rounds, most of them, leaves the costs as they are, where the
// middle time of each walk would not.
TEST(MeasureCosts, TakesEachWalksLeastTime) {
  StandIn::reset(typical, {1.5, 3, 2});
  expect_costs(StandIn::measure(), typical);
  // A spell over every round is the machine as it is.
  StandIn::reset(typical, std::vector<double>(30, 1.2));
  const Costs stretched{1.2 * typical.per_path, 1.2 * typical.per_step, 1.2 * typical.per_row,
                        1.2 * typical.per_turn, 1.2 * typical.per_wheel};
  expect_costs(StandIn::measure(), stretched);
  // A clock too coarse for the walks, that reads the same before and after
  // each, says nothing of them: no cost, rather than a division by none.
  StandIn::reset(typical, std::vector<double>(100, 0));
  expect_costs(StandIn::measure(), Costs{});
}

// Each walk is timed in batches of rounds: where five batches agree, they
// stand; a fast moment (a core at its boost clock) in some of them makes
// them disagree, and two more are measured. Of the batches by pace, the
// middle one stands, as a run of gen, seconds long, sees the machine as it
// mostly is: fast moments in up to three batches of seven leave the costs
// as they are.
struct Moment {
  const char* name;
  std::vector<double> slower;  // each round's stretch
  double costs;                // the costs found, over the true ones
  std::size_t rounds;          // rounds measured
};

// Runs of equal figures, each so many times.
std::vector<double> runs_of(std::initializer_list<std::pair<double, int>> runs) {
  std::vector<double> v;
  for (const auto& [by, count] : runs) v.insert(v.end(), static_cast<std::size_t>(count), by);
  return v;
}

TEST(MeasureCosts, AreNotFooledByAFastMoment) {
  const Moment moments[] = {
      {"steady", {}, 1, 15},
      {"steadily slower", runs_of({{1.1, 30}}), 1.1, 15},
      {"a fast first batch", runs_of({{0.6, 3}}), 1, 21},
      {"a fast middle batch", runs_of({{1, 6}, {0.6, 3}}), 1, 21},
      {"three fast batches of five", runs_of({{0.6, 9}}), 1, 21},
      {"four fast batches of seven", runs_of({{0.6, 12}}), 0.6, 21},
      {"one fast round a batch",
       runs_of({{0.6, 1}, {1, 2}, {0.6, 1}, {1, 2}, {0.6, 1}, {1, 2}, {0.6, 1}, {1, 2}, {0.6, 1}}),
       0.6, 15},
      // Batches that never agree: at most seven, the middle one standing.
      {"alternate batches slower", runs_of({{1, 3}, {2, 3}, {1, 3}, {2, 3}, {1, 3}, {2, 3}}), 1,
       21},
      {"slower batches from the third on", runs_of({{1, 6}, {2, 100}}), 2, 21},
  };
  for (const Moment& k : moments) {
    SCOPED_TRACE(k.name);
    StandIn::reset(typical, k.slower);
    expect_costs(StandIn::measure(), times(k.costs, typical));
    EXPECT_EQ(StandIn::rounds(), k.rounds);
  }
}

// The costs are of wall time: a batch's CPU times over the share of a core
// it got, the least of its CPU time over its wall time (a core shared) and
// the share the processes ready to run or a CPU quota leave (a process just
// started gets more than its share for a while, which gen's seconds do
// not); the largest batch's share stands, as a batch put on a crowded core
// after its pause gets less than gen, balanced over its seconds, does. A
// wall clock that reads less than the CPU clock is its grain, and a whole
// core is the most.
// A share at every third reading, the others 1: a batch's mean is a
// third of the way from 1 to it.
std::vector<double> every_third(double share) {
  std::vector<double> v(300, 1);
  for (std::size_t i = 0; i < v.size(); i += 3) v[i] = share;
  return v;
}

TEST(MeasureCosts, AreOfTheWallTimeAtTheShareOfACoreGenGets) {
  const struct {
    const char* name;
    std::vector<double> share, crowded;  // by round, and by walk
    double costs;
  } shares[] = {
      {"half a core", runs_of({{0.5, 30}}), {}, 2},
      {"a third of one", runs_of({{1.0 / 3, 30}}), {}, 3},
      {"a moment without one", runs_of({{0.1, 3}}), {}, 1},
      {"a last moment without one", runs_of({{1, 12}, {0.1, 3}}), {}, 1},
      {"a coarse wall clock", runs_of({{4, 30}}), {}, 1},
      {"twice as many ready as cores", {}, runs_of({{0.5, 200}}), 2},
      {"crowded in one batch", {}, runs_of({{0.25, 21}}), 1},
      {"crowded at one walk in three", {}, every_third(0.4), 1 / 0.8},
      {"crowded and sharing", runs_of({{0.5, 30}}), runs_of({{0.25, 200}}), 4},
      {"put on a crowded core in three batches of five", runs_of({{1.0 / 3, 9}, {0.5, 30}}),
       runs_of({{0.48, 200}}), 1 / 0.48},
  };
  for (const auto& k : shares) {
    SCOPED_TRACE(k.name);
    StandIn::reset(typical, {}, k.share, k.crowded);
    expect_costs(StandIn::measure(), times(k.costs, typical));
  }
}

// Measurements agree where the walks timed take within 1.15 of each other
// at both; a Timing adds the batches asked for, and up to its limit more
// while they disagree, as --fit's measurement after its search does.
TEST(MeasureCosts, AgreeWithinTheFactorOfTheirBatches) {
  EXPECT_TRUE(agree(typical, typical));
  EXPECT_TRUE(agree(typical, times(1.14, typical)));
  EXPECT_TRUE(agree(times(1.14, typical), typical));
  EXPECT_FALSE(agree(typical, times(1.16, typical)));
  EXPECT_FALSE(agree(times(0.8, typical), typical));
  Costs rows_only = typical;
  rows_only.per_row *= 10;
  EXPECT_FALSE(agree(typical, rows_only));

  StandIn::reset(typical, runs_of({{1, 6}, {1.5, 100}}));
  Timing timing(StandIn::walk, StandIn::machine());
  timing.measure(2, 2);
  EXPECT_EQ(timing.batches(), 2);
  expect_costs(timing.costs(), typical);
  timing.measure(3, 5);
  EXPECT_EQ(timing.batches(), 5);
  expect_costs(timing.costs(), times(1.5, typical));
}

// Of an even count of batches, as --fit's two after its search, the upper
// middle one by pace stands: the slower of two.
TEST(MeasureCosts, TakeTheUpperMiddleOfAnEvenCount) {
  const struct {
    std::vector<double> slower;
    int batches;
  } counts[] = {{runs_of({{1, 3}, {1.5, 100}}), 2}, {runs_of({{1, 6}, {1.5, 100}}), 4}};
  for (const auto& k : counts) {
    SCOPED_TRACE(k.batches);
    StandIn::reset(typical, k.slower);
    Timing timing(StandIn::walk, StandIn::machine());
    timing.measure(k.batches, k.batches);
    EXPECT_EQ(timing.batches(), k.batches);
    expect_costs(timing.costs(), times(1.5, typical));
  }
}

// A clock too coarse for every walk but the one down 65,000 rows, reading
// the same before and after each of the others, leaves one walk's time to
// fit, and one kind of work too few to be told apart: the costs still fit
// that time, none below none, rather than coming out as no number.
TEST(MeasureCosts, FitTheOneWalkAClockSees) {
  static double now;
  static Work seen;
  now = 0;
  seen = {};
  const Machine machine{[] { return now; }, [] { return now; }, [] { return 1.0; }, 0,
                        StandIn::room};
  const Costs got = *measure_costs(std::nullopt, machine, [](const TestValues& t) {
    const Work work = count_work(t);
    if (work.rows > 1000) {
      now += forecast(work, typical).seconds;
      seen = work;
    }
    return static_cast<std::int32_t>(work.paths);
  });
  ASSERT_EQ(seen.rows, 65000);
  const double want = forecast(seen, typical).seconds;
  EXPECT_NEAR(forecast(seen, got).seconds, want, 1e-9 * want);
  for (const double cost : {got.per_path, got.per_step, got.per_row, got.per_turn, got.per_wheel})
    EXPECT_GE(cost, 0);
}

// A walk whose rows cannot be had, as under a tight ulimit -v, leaves no
// costs at all: fitted without one kind of walk they would be no forecast.
// The walk fails at the first, a middle and the last walk of a round.
TEST(MeasureCosts, AreNoneWhereAWalkCannotBeMade) {
  for (const int failing : {1, 5, 7}) {
    SCOPED_TRACE(failing);
    static int walks;
    static int fail_at;
    walks = 0;
    fail_at = failing;
    EXPECT_FALSE(measure_costs(std::nullopt, StandIn::machine(), [](const TestValues& t) {
      if (++walks == fail_at) throw NotEnoughMemory(1);
      return walk_probe(t);
    }));
    EXPECT_EQ(walks, failing);
  }
}

// The one schedule, as a run takes it: costs worked from a while are
// checked by two batches, and stand where those agree; where they do not,
// three more (up to five while they disagree) are measured and theirs
// stand. Under a memory ceiling too small for a probe walk, none is walked:
// no costs at first, and those worked from stand after.
std::uint64_t tight_room() { return small_walk - 1; }

TEST(MeasureCosts, CheckCostsWorkedFromAndKeepThemWhereTheyAgree) {
  StandIn::reset(typical, {});
  const std::optional<Costs> kept = measure_costs(typical, StandIn::machine(), StandIn::walk);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, typical);
  EXPECT_EQ(StandIn::rounds(), 2u * 3);

  StandIn::reset(typical, {});
  const Costs before = times(2, typical);
  const std::optional<Costs> moved = measure_costs(before, StandIn::machine(), StandIn::walk);
  ASSERT_TRUE(moved);
  expect_costs(*moved, typical);
  EXPECT_EQ(StandIn::rounds(), 5u * 3);
}

TEST(MeasureCosts, WalkNoProbeUnderACeilingTooSmallForOne) {
  Machine tight = StandIn::machine();
  tight.room = tight_room;
  StandIn::reset(typical, {});
  EXPECT_FALSE(measure_costs(std::nullopt, tight, StandIn::walk));
  EXPECT_TRUE(StandIn::timed.empty());
  const std::optional<Costs> kept = measure_costs(times(2, typical), tight, StandIn::walk);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, times(2, typical));
  EXPECT_TRUE(StandIn::timed.empty());
  // At small_walk exactly, the probes may be walked.
  tight.room = [] { return small_walk; };
  EXPECT_TRUE(measure_costs(std::nullopt, tight, StandIn::walk));
}

}  // namespace
