// In-process benchmarks of the program's hot operations: the number parser, the number format,
// Power, and whole runs of the routine on the scripted machine (one rectangle; one area of n nodes).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/section.h"
#include "console/number_format.h"
#include "console/scan_number.h"
#include "fake_platform.h"
#include "lifecycle/run.h"
#include "numeric/power.h"
#include "numeric/real.h"
#include "numeric/settings.h"

namespace velmoras {
namespace {

// Typed answers of the kinds a session holds: counts, weights, coordinates in fixed and scientific
// notation, a hexadecimal number.
const std::vector<std::string> kAnswers = {"4", "1", "-1", "12.5", "0", "3.141593", "-1.5E3",
                                           "1234.567", ".0123456", "1.234568E+07", "&H1F", "8191.5"};

void BM_ScanNumber(benchmark::State& state) {
  const std::string& text = kAnswers[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(text);
  for (auto _ : state) {
    ScannedNumber n = ScanNumber(text, 0);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ScanNumber)->DenseRange(0, static_cast<int>(kAnswers.size()) - 1);

// Values whose texts take each path of the format: zero, whole, fraction, the carry, scientific,
// subnormal, the largest Real.
const std::vector<float> kValues = {0.0f, 12.0f, -12.5f, 3.14159265f, 0.01f, 12345678.0f,
                                    1e-10f, 1.4e-45f, 3.4028235e38f, 32766.0f};

void BM_FormatReal(benchmark::State& state) {
  const Real value = Real::FromFloat(kValues[static_cast<std::size_t>(state.range(0))]);
  state.SetLabel(FormatReal(value));
  for (auto _ : state) {
    std::string text = FormatReal(value);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_FormatReal)->DenseRange(0, static_cast<int>(kValues.size()) - 1);

// The program's own calls: a stored Real base of either sign, exponent 2 or 3, as the routine
// writes them (the base just seen: from the memo).
void BM_Power(benchmark::State& state) {
  const Real base = Real::FromFloat(state.range(0) == 0 ? 12.5f : -0.7071068f);
  const int exponent = static_cast<int>(state.range(1));
  for (auto _ : state) {
    Extended r = Power(base, exponent);
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_Power)->ArgsProduct({{0, 1}, {2, 3}});

// How many different bases the benchmarks of new operands take in turn: far more than the memo of
// recent results holds. A power of two, so that the next index is a mask, not a division (which
// would take a good part of a call's time).
constexpr std::size_t kNewBases = 4096;
static_assert((kNewBases & (kNewBases - 1)) == 0);

// New operands every call, as each edge's end node brings: different Real coordinates of either
// sign in turn, so every call computes.
void BM_PowerNewOperands(benchmark::State& state) {
  std::vector<Extended> bases;
  for (std::size_t i = 0; i < kNewBases; ++i) {
    const float coordinate = static_cast<float>((i % 2 ? -1 : 1) * (0.37 + 97.3 * i));
    bases.push_back(Extended{static_cast<long double>(coordinate)});
  }
  const Extended exponent{static_cast<int>(state.range(0))};
  std::size_t next = 0;
  for (auto _ : state) {
    Extended r = Power(bases[next], exponent);
    benchmark::DoNotOptimize(r);
    next = (next + 1) & (kNewBases - 1);
  }
}
BENCHMARK(BM_PowerNewOperands)->Arg(2)->Arg(3);

// The program's pattern with new operands: each of the Real coordinates of either sign squared and
// then cubed, as a node's coordinate is in the statements of its edges (a stored Real base and a
// whole exponent, as the routine writes them). Time per call.
void BM_PowerSquareThenCube(benchmark::State& state) {
  std::vector<Real> bases;
  for (std::size_t i = 0; i < kNewBases; ++i)
    bases.push_back(Real::FromFloat(static_cast<float>((i % 2 ? -1 : 1) * (0.37 + 97.3 * i))));
  std::size_t next = 0;
  for (auto _ : state) {
    Extended square = Power(bases[next], 2);
    Extended cube = Power(bases[next], 3);
    benchmark::DoNotOptimize(square);
    benchmark::DoNotOptimize(cube);
    next = (next + 1) & (kNewBases - 1);
  }
  state.SetItemsProcessed(2 * state.iterations());
  state.counters["ns_per_call"] =
      benchmark::Counter(2 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PowerSquareThenCube);

// The answers of a section of one area: nodes counter-clockwise on a circle of radius 100.
std::string PolygonAnswers(int nodes) {
  std::string answers = "1\r" + std::to_string(nodes) + "\r1\r";
  char number[32];
  for (int i = 0; i < nodes; ++i) {
    const double angle = 2 * M_PI * i / nodes;
    std::snprintf(number, sizeof number, "%.4f\r", 100 * std::cos(angle));
    answers += number;
    std::snprintf(number, sizeof number, "%.4f\r", 100 * std::sin(angle));
    answers += number;
  }
  return answers;
}

// The whole run, redirected streams, on the scripted machine: start-up, the dialogue, the
// integration, the report and the end.
void RunOnce(benchmark::State& state, const std::string& answers) {
  for (auto _ : state) {
    testing::FakePlatform platform;
    platform.input = answers;
    const int status = RunProgram(platform, RunSection);
    benchmark::DoNotOptimize(status);
    benchmark::DoNotOptimize(platform.output.data());
  }
}

void BM_RunOneRectangle(benchmark::State& state) {
  RunOnce(state, "1\r4\r1\r0\r0\r4\r0\r4\r3\r0\r3\r");
}
BENCHMARK(BM_RunOneRectangle);

// One area of n nodes (32766 is the largest the node store holds): per node two answers and one edge.
void BM_RunOnePolygon(benchmark::State& state) {
  const int nodes = static_cast<int>(state.range(0));
  RunOnce(state, PolygonAnswers(nodes));
  state.SetItemsProcessed(state.iterations() * nodes);
}
BENCHMARK(BM_RunOnePolygon)->Arg(100)->Arg(1000)->Arg(32766)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmoras

int main(int argc, char** argv) {
  // The run sets these itself; the operations benchmarked alone need them too.
  if (!velmoras::SetUpExtendedArithmetic())
    return 2;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
