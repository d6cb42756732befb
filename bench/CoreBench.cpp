// Benchmarks of the analysis core on the captures and maps of BenchInputs,
// side by side with the floor (one read pass and one memcpy of the capture),
// the rules written the plain way, and an OpenCV pipeline doing the same work.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/DifferenceMarks.h"
#include "analysis/DifferenceRegions.h"
#include "analysis/PictureExtraction.h"
#include "bench/BenchInputs.h"
#include "tests/reference/ReferenceAnalysis.h"

#ifdef VELLARO_BENCH_OPENCV
#include "bench/OpenCvPipeline.h"
#endif

namespace {

const PictureLayout& L = kGameLayout;

// Built once on first use and kept for the whole run, so the pointers handed to the registered
// benchmarks stay valid.
const std::vector<BenchCapture>& Captures()
{
    static const std::vector<BenchCapture> captures = BenchCaptures();
    return captures;
}

// The product's four steps in pass order; both planes are overwritten, so the same buffers serve
// every run.
RegionList OurPipeline(const std::vector<uint8_t>& dib, std::vector<uint8_t>& left,
                       std::vector<uint8_t>& right)
{
    ExtractLumaPlanes(dib.data(), dib.size(), L, left.data(), right.data());
    MarkDifferences(left.data(), right.data(), L.width, L.height);
    RegionList regions = CollectRegions(right.data(), L.width, L.height);
    SortRegions(regions);
    return regions;
}

// The same steps through the plain-rule reference code, so results and planes can be compared with
// OurPipeline's.
RegionList ReferencePipeline(const std::vector<uint8_t>& dib, std::vector<uint8_t>& left,
                             std::vector<uint8_t>& right)
{
    reference::ExtractPlanes(dib.data(), L, left.data(), right.data());
    reference::MarkDifferences(left.data(), right.data(), L.width, L.height);
    RegionList regions = reference::CollectRegions(right.data(), L.width, L.height);
    reference::SortRegions(regions);
    return regions;
}

void Floor_ReadOnce(benchmark::State& state, const BenchCapture* c)
{
    // Only whole 64-bit words are summed; up to seven trailing bytes go unread.
    const size_t words = c->packedDib.size() / sizeof(uint64_t);
    for (auto _ : state) {
        const uint64_t* p = reinterpret_cast<const uint64_t*>(c->packedDib.data());
        uint64_t sum = 0;
        for (size_t i = 0; i < words; ++i) {
            sum += p[i];
        }
        // Passing the sum to DoNotOptimize keeps the loop from being removed.
        benchmark::DoNotOptimize(sum);
    }
}

void Floor_Memcpy(benchmark::State& state, const BenchCapture* c)
{
    std::vector<uint8_t> copy(c->packedDib.size());
    for (auto _ : state) {
        // ClobberMemory makes the copy count as observed, so it is not dropped.
        std::memcpy(copy.data(), c->packedDib.data(), copy.size());
        benchmark::ClobberMemory();
    }
}

void Extract(benchmark::State& state, const BenchCapture* c)
{
    // The planes are allocated once outside the loop, so only extraction is timed.
    std::vector<uint8_t> left(PlaneSize(L));
    std::vector<uint8_t> right(PlaneSize(L));
    for (auto _ : state) {
        ExtractLumaPlanes(c->packedDib.data(), c->packedDib.size(), L, left.data(), right.data());
        benchmark::ClobberMemory();
    }
}

void MarksAndVote(benchmark::State& state, const BenchCapture* c)
{
    std::vector<uint8_t> left(PlaneSize(L));
    std::vector<uint8_t> right(PlaneSize(L));
    ExtractLumaPlanes(c->packedDib.data(), c->packedDib.size(), L, left.data(), right.data());
    // The work does not depend on the values, so the planes are not reset.
    for (auto _ : state) {
        // Marking runs on planes already marked by the previous run.
        MarkDifferences(left.data(), right.data(), L.width, L.height);
        benchmark::ClobberMemory();
    }
}

void RegionsAndOrder(benchmark::State& state, const std::vector<uint8_t>* map)
{
    // Includes one copy of the 109 KB map per run: the search consumes it.
    std::vector<uint8_t> work(map->size());
    size_t count = 0;
    for (auto _ : state) {
        std::memcpy(work.data(), map->data(), work.size());
        RegionList regions = CollectRegions(work.data(), L.width, L.height);
        SortRegions(regions);
        // Only the last run's count is kept; every run on one map finds the same regions.
        count = regions.size();
        benchmark::DoNotOptimize(regions.data());
    }
    state.counters["regions"] = static_cast<double>(count);
}

void Pipeline(benchmark::State& state, const BenchCapture* c)
{
    std::vector<uint8_t> left(PlaneSize(L));
    std::vector<uint8_t> right(PlaneSize(L));
    size_t count = 0;
    for (auto _ : state) {
        // Allocation of the planes stays outside the loop; the regions list is built fresh each
        // run.
        RegionList regions = OurPipeline(c->packedDib, left, right);
        count = regions.size();
        benchmark::DoNotOptimize(regions.data());
    }
    state.counters["regions"] = static_cast<double>(count);
}

void Reference(benchmark::State& state, const BenchCapture* c)
{
    std::vector<uint8_t> left(PlaneSize(L));
    std::vector<uint8_t> right(PlaneSize(L));
    for (auto _ : state) {
        // No region counter here: Verify has already shown the counts equal OurPipeline's.
        RegionList regions = ReferencePipeline(c->packedDib, left, right);
        benchmark::DoNotOptimize(regions.data());
    }
}

#ifdef VELLARO_BENCH_OPENCV
void OpenCv(benchmark::State& state, const BenchCapture* c)
{
    // Built outside the timing loop, so the header parsing and row flip are not timed.
    OpenCvPipeline pipeline(c->packedDib);
    size_t count = 0;
    for (auto _ : state) {
        count = pipeline.Run();
    }
    state.counters["regions"] = static_cast<double>(count);
}
#endif

// Before anything is timed: the core must give exactly what the plain rules give.
bool Verify()
{
    bool ok = true;
    for (const BenchCapture& c : Captures()) {
        // Separate planes for each side, so the planes after marking can be compared byte for byte
        // as well as the regions.
        std::vector<uint8_t> a(PlaneSize(L)), b(PlaneSize(L)), ra(PlaneSize(L)), rb(PlaneSize(L));
        const RegionList ours = OurPipeline(c.packedDib, a, b);
        const RegionList theirs = ReferencePipeline(c.packedDib, ra, rb);
        // A capture passes only if the regions and both planes match.
        const bool same = ours == theirs && a == ra && b == rb;
        std::fprintf(stderr, "verify %s: %zu regions, %s\n", c.name.c_str(), ours.size(),
                     same ? "identical to the reference" : "DIFFERENT from the reference");
        ok = ok && same;
    }
    for (const BenchMap& m : BenchMaps()) {
        // Each side gets its own copy, since the search consumes the map it reads.
        std::vector<uint8_t> a = m.diffMap;
        std::vector<uint8_t> b = m.diffMap;
        RegionList ours = CollectRegions(a.data(), L.width, L.height);
        SortRegions(ours);
        RegionList theirs = reference::CollectRegions(b.data(), L.width, L.height);
        reference::SortRegions(theirs);
        const bool same = ours == theirs;
        std::fprintf(stderr, "verify %s: %zu regions, %s\n", m.name.c_str(), ours.size(),
                     same ? "identical to the reference" : "DIFFERENT from the reference");
        ok = ok && same;
    }
    return ok;
}

}  // namespace

// Verification runs before any registration, so a mismatch ends the program with status 1 without
// timing anything.
int main(int argc, char** argv)
{
    // --write-inputs DIR: save the captures for the peers outside this process.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--write-inputs") {
            for (const BenchCapture& c : Captures()) {
                // The first failed write ends the program with status 1.
                if (!WriteCaptureBmp(c, std::string(argv[i + 1]) + "/" + c.name + ".bmp")) {
                    return 1;
                }
            }
            return 0;
        }
    }
    if (!Verify()) {
        return 1;
    }
    // Static, like Captures, so the addresses passed to RegisterBenchmark outlive main's
    // registration loop.
    static std::vector<BenchMap> maps = BenchMaps();
    static std::vector<std::vector<uint8_t>> captureMaps;
    for (const BenchCapture& c : Captures()) {
        // Filled completely before any address is taken below; pushing afterwards could move the
        // elements and leave the registered pointers dangling.
        captureMaps.push_back(DiffMapOf(c));
    }
    for (size_t i = 0; i < Captures().size(); ++i) {
        const BenchCapture* c = &Captures()[i];
        // Each benchmark is named group/capture, e.g. extract/typical, so runs can be filtered by
        // either part.
        benchmark::RegisterBenchmark(("floor_read_once/" + c->name).c_str(), Floor_ReadOnce, c);
        benchmark::RegisterBenchmark(("floor_memcpy/" + c->name).c_str(), Floor_Memcpy, c);
        benchmark::RegisterBenchmark(("extract/" + c->name).c_str(), Extract, c);
        benchmark::RegisterBenchmark(("marks_and_vote/" + c->name).c_str(), MarksAndVote, c);
        benchmark::RegisterBenchmark(("regions_and_order/" + c->name).c_str(), RegionsAndOrder,
                                     &captureMaps[i]);
        benchmark::RegisterBenchmark(("pipeline/" + c->name).c_str(), Pipeline, c);
        benchmark::RegisterBenchmark(("reference/" + c->name).c_str(), Reference, c);
#ifdef VELLARO_BENCH_OPENCV
        benchmark::RegisterBenchmark(("opencv/" + c->name).c_str(), OpenCv, c);
#endif
    }
    for (const BenchMap& m : maps) {
        // The map benchmarks share the regions_and_order group with the DiffMaps made from the
        // captures.
        benchmark::RegisterBenchmark(("regions_and_order/" + m.name).c_str(), RegionsAndOrder, &m.diffMap);
    }
    // Initialize comes after registration and parses the benchmark library's own flags from the
    // command line.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
