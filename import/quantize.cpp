// One palette for the whole animation, from a histogram of every output frame. The frames
// take entries 1 to 254; entry 0 (the board's grid and background) and entry 255 (the
// cursor) are the board's alone, in colours that stand out against the pictures, so the
// board always reads.
//
// Without dithering (video's default) the palette is chosen for the squared error of the
// colours as the game shows them: k-means over the frames' colour values, each where its
// pixels really were on average, started from colours spread by D-squared sampling, then
// again with the values that lie near a boundary between entries taken apart into their
// pixels' own colours; the entries are put on the six-bit levels the game's colour table
// keeps, a share at a time while the others adapt to them, and moved a level further
// wherever that lowers the error; and every pixel takes the entry nearest to its own
// eight-bit colour. Dithering is left to the quantizer (libimagequant), on its palette.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "import/board_colours.h"
#include "import/import.h"
#include "platform/display.h"

extern "C" {
#include <libimagequant.h>
// The quantizer runs its loops with OpenMP when its build has it; its threads wait by
// spinning, which on a busy machine costs more than the loops gain.
__attribute__((weak)) void omp_set_num_threads(int);
}

namespace zatimport {

namespace {

struct AttrFreer {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct HistogramFreer {
    void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};
struct ResultFreer {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct ImageFreer {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};

constexpr liq_color kBlack{0, 0, 0, 255};
// The entries the frames' colours take.
constexpr int kFirstFrameEntry = kGridEntry + 1;
constexpr int kFrameEntries = kCursorEntry - kFirstFrameEntry;

// A frame as the quantizer reads it: red-green-blue-alpha, fully opaque.
void ToRgba(const std::vector<std::uint8_t>& rgb, std::vector<liq_color>& rgba) {
    rgba.resize(rgb.size() / 3);
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = liq_color{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
}

// Colours handed to the quantizer at a time. The quantizer sizes its colour table from the
// first slice: room for a sixth of the slice's length squared, in one allocation. 1100 gives
// room for 201,666 colours and its largest hash (as any longer slice would, so the palette
// is the same), in about 2 MB; the table grows past that as needed. A slice of 40,000 asked
// for 2 GB at once, which a 32-bit WebAssembly memory cannot give.
constexpr std::size_t kSlice = 1100;

liq_color ColourOf(std::uint32_t value) {
    return liq_color{platform::Widen(value >> 12), platform::Widen((value >> 6) & 63),
                     platform::Widen(value & 63), 255};
}

// The six-bit level whose widened value lies nearest to an 8-bit value.
std::uint8_t NearestLevel(double value) {
    int best = 0;
    for (int level = 1; level < 64; ++level)
        if (std::abs(platform::Widen(unsigned(level)) - value) <
            std::abs(platform::Widen(unsigned(best)) - value))
            best = level;
    return platform::Widen(unsigned(best));
}

// The squared distance of two colours, component by component.
int Distance(const liq_color& a, const liq_color& b) {
    const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
    return dr * dr + dg * dg + db * db;
}

// The colours the frames hold, each where its pixels really were on average (see
// Frames::Sums), with how many pixels it counts: what the palette is refined for.
template <typename T>
struct PointsIn {
    std::vector<std::uint32_t> value;  // the colour value (an index into the histogram)
    std::vector<T> red, green, blue, weight;
};
using Points = PointsIn<double>;
// Points in single precision: the split ones, which can be many more (see Split).
using SplitPoints = PointsIn<float>;

Points PointsOf(const std::vector<std::uint32_t>& counts, const std::vector<std::uint64_t>& sums) {
    Points p;
    for (std::uint32_t c = 0; c < counts.size(); ++c) {
        if (counts[c] == 0) continue;
        const double w = counts[c];
        p.value.push_back(c);
        p.weight.push_back(w);
        if (sums.size() == 3 * counts.size()) {
            p.red.push_back(double(sums[3 * std::size_t(c)]) / w);
            p.green.push_back(double(sums[3 * std::size_t(c) + 1]) / w);
            p.blue.push_back(double(sums[3 * std::size_t(c) + 2]) / w);
        } else {
            const liq_color colour = ColourOf(c);
            p.red.push_back(colour.r);
            p.green.push_back(colour.g);
            p.blue.push_back(colour.b);
        }
    }
    return p;
}

struct Centre {
    double r, g, b;
};

double Squared(const Centre& a, double r, double g, double b) {
    const double dr = a.r - r, dg = a.g - g, db = a.b - b;
    return dr * dr + dg * dg + db * db;
}

// Runs job(from, to) over 0 to n shared out between threads; small jobs are not worth one.
template <typename Job>
void Shared(std::size_t n, const Job& job, std::size_t grain = 4096) {
    const std::size_t workers = std::clamp<std::size_t>(
        std::min<std::size_t>(std::thread::hardware_concurrency(), n / grain), 1, 8);
    const std::size_t share = (n + workers - 1) / workers;
    std::vector<std::thread> threads;
    for (std::size_t w = 1; w < workers; ++w) {
        const std::size_t from = std::min(n, w * share), to = std::min(n, (w + 1) * share);
        try {
            threads.emplace_back(job, from, to);
        } catch (const std::system_error&) {
            job(from, to);  // no thread to spare: done here
        }
    }
    job(0, std::min(n, share));
    for (std::thread& t : threads) t.join();
}

// How many of each centre's nearest others are put in order; the rest are searched as they
// come, only for a point that lies far out (most points stop within the first few).
constexpr std::size_t kOrdered = 24;

// Every point to its nearest centre. `assigned` holds each point's centre of the round
// before, or -1: the search starts there and takes the other centres nearest to it first,
// and stops at the first centre at least twice as far from it as the point is, since by the
// triangle inequality no centre from there on can be nearer to the point.
template <typename P>
void Assign(const P& p, const std::vector<Centre>& centres, std::vector<int>& assigned) {
    const int k = int(centres.size());
    std::vector<std::vector<std::pair<double, int>>> near(centres.size());
    for (int a = 0; a < k; ++a) {
        auto& list = near[std::size_t(a)];
        const Centre& ca = centres[std::size_t(a)];
        for (int j = 0; j < k; ++j)
            if (j != a) {
                const Centre& cj = centres[std::size_t(j)];
                list.emplace_back(Squared(ca, cj.r, cj.g, cj.b), j);
            }
        const auto ordered = list.begin() + std::ptrdiff_t(std::min(kOrdered, list.size()));
        std::nth_element(list.begin(), ordered, list.end());
        std::sort(list.begin(), ordered);
    }
    const std::size_t ordered = std::min(kOrdered, centres.size() - 1);
    Shared(p.weight.size(), [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const double r = p.red[i], g = p.green[i], b = p.blue[i];
            int a = assigned[i];
            if (a < 0 || a >= k) {
                a = 0;
                double d = Squared(centres[0], r, g, b);
                for (int j = 1; j < k; ++j) {
                    const double dj = Squared(centres[std::size_t(j)], r, g, b);
                    if (dj < d) {
                        d = dj;
                        a = j;
                    }
                }
                assigned[i] = a;
                continue;
            }
            const double home = Squared(centres[std::size_t(a)], r, g, b);
            double best = home;
            int bestIndex = a;
            const auto& list = near[std::size_t(a)];
            auto consider = [&](int j) {
                const double d = Squared(centres[std::size_t(j)], r, g, b);
                if (d < best || (d == best && j < bestIndex)) {
                    best = d;
                    bestIndex = j;
                }
            };
            std::size_t n = 0;
            for (; n < ordered && list[n].first < 4 * home; ++n) consider(list[n].second);
            if (n == ordered)
                for (std::size_t m = ordered; m < list.size(); ++m)
                    if (list[m].first < 4 * home) consider(list[m].second);
            assigned[i] = bestIndex;
        }
    });
}

// Rounds of Lloyd's refinement, at most, and the smallest share of the error a round must
// take off for the next one to run.
constexpr int kRefineRounds = 300;
constexpr double kRefineSettled = 2e-6;

// Lloyd's refinement of the centres for the points, at most `rounds` rounds: every point goes
// to its nearest centre, every centre but those `held` moves to the weighted mean of the
// points it took, until the error settles. The means stay exact while the centres move (put
// on the levels the game shows only afterwards, since moving a mean by less than half a level
// would put it back where it was and stop the refinement early). A centre left without
// points moves to the point that costs most where it is. `assigned` carries each point's
// centre from call to call (-1: none yet). The centres of least error are kept; returns it.
template <typename P>
double Lloyd(const P& p, std::vector<Centre>& centres, std::vector<int>& assigned, int rounds,
             const std::vector<char>& held = {}) {
    const std::size_t k = centres.size();
    std::vector<Centre> best = centres;
    double bestError = -1;
    for (int round = 0; round <= rounds; ++round) {
        Assign(p, centres, assigned);
        std::vector<double> weight(k), red(k), green(k), blue(k);
        double error = 0, worst = -1;
        std::size_t worstPoint = 0;
        for (std::size_t i = 0; i < p.weight.size(); ++i) {
            const auto e = std::size_t(assigned[i]);
            const double w = p.weight[i];
            const double cost = w * Squared(centres[e], p.red[i], p.green[i], p.blue[i]);
            error += cost;
            if (cost > worst) {
                worst = cost;
                worstPoint = i;
            }
            weight[e] += w;
            red[e] += w * p.red[i];
            green[e] += w * p.green[i];
            blue[e] += w * p.blue[i];
        }
        const bool settled = bestError >= 0 && error > bestError * (1 - kRefineSettled);
        if (bestError < 0 || error < bestError) {
            bestError = error;
            best = centres;
        }
        if (round == rounds || error == 0 || settled) break;
        bool moved = false;
        for (std::size_t e = 0; e < k; ++e) {
            if (!held.empty() && held[e]) continue;
            if (weight[e] > 0) {
                centres[e] = {red[e] / weight[e], green[e] / weight[e], blue[e] / weight[e]};
            } else if (!moved && worst > 0) {
                centres[e] = {p.red[worstPoint], p.green[worstPoint], p.blue[worstPoint]};
                moved = true;
            }
        }
    }
    centres = best;
    return bestError;
}

// How many points are drawn for each centre Spread places; it keeps the one that leaves the
// least error.
constexpr int kSpreadTries = 4;

// Centres spread by D-squared sampling: each next one a point drawn with a chance in
// proportion to its weight times its squared distance from the centres chosen so far, the
// best of kSpreadTries draws. The draws come from a fixed sequence and the sums are taken
// over fixed runs of points in one order, whatever the threads, so that the same frames
// always give the same palette.
std::vector<Centre> Spread(const Points& p, std::size_t k) {
    std::uint64_t state = 0x5eed;
    auto draw = [&state] {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return double((z ^ (z >> 31)) >> 11) * 0x1.0p-53;
    };
    constexpr std::size_t kRun = 2048;
    const std::size_t n = p.weight.size(), runs = (n + kRun - 1) / kRun;
    // The point at `share` of the way through the runs' sums of weight times distance.
    auto pick = [&](const std::vector<double>& distance, const std::vector<double>& sums, double share) {
        double left = share;
        std::size_t run = 0;
        for (; run + 1 < runs && left >= sums[run]; ++run) left -= sums[run];
        std::size_t i = run * kRun;
        const std::size_t end = std::min(n, i + kRun);
        for (; i + 1 < end && (left -= p.weight[i] * distance[i]) > 0; ++i) {
        }
        return i;
    };
    std::vector<double> ones(n, 1.0), weights(runs, 0);
    for (std::size_t r = 0; r < runs; ++r)
        for (std::size_t i = r * kRun; i < std::min(n, (r + 1) * kRun); ++i) weights[r] += p.weight[i];
    double total = 0;
    for (double w : weights) total += w;
    // Each run's box: the least and the most of each component among its points.
    std::vector<Centre> low(runs), high(runs);
    for (std::size_t r = 0; r < runs; ++r) {
        const std::size_t i0 = r * kRun;
        low[r] = high[r] = {p.red[i0], p.green[i0], p.blue[i0]};
        for (std::size_t i = i0 + 1; i < std::min(n, (r + 1) * kRun); ++i) {
            low[r] = {std::min(low[r].r, p.red[i]), std::min(low[r].g, p.green[i]), std::min(low[r].b, p.blue[i])};
            high[r] = {std::max(high[r].r, p.red[i]), std::max(high[r].g, p.green[i]), std::max(high[r].b, p.blue[i])};
        }
    }
    // The least squared distance from c to a point of run r's box.
    auto boxDistance = [&](const Centre& c, std::size_t r) {
        const double dr = std::max({0.0, low[r].r - c.r, c.r - high[r].r});
        const double dg = std::max({0.0, low[r].g - c.g, c.g - high[r].g});
        const double db = std::max({0.0, low[r].b - c.b, c.b - high[r].b});
        return dr * dr + dg * dg + db * db;
    };
    std::vector<Centre> centres;
    // Each point's squared distance from the nearest centre so far, each run's sum of weight
    // times that and the most of it in the run.
    std::vector<double> away(n, std::numeric_limits<double>::infinity()), trial(n), bestTrial(n);
    std::vector<double> sums(runs), farthest(runs, std::numeric_limits<double>::infinity());
    std::vector<double> trialSums(runs), bestSums(runs);
    // Which runs a trial measured anew: a run whose box lies at least as far from the centre
    // as the farthest of its points from theirs keeps every distance, and its sum.
    std::vector<char> measured(runs), bestMeasured(runs);
    // Distances to the nearer of `away` and centre c, and their runs' sums, the same as when
    // every run is measured.
    auto measure = [&](const Centre& c, std::vector<double>& to, std::vector<double>& toSums,
                       std::vector<char>& anew) {
        for (std::size_t r = 0; r < runs; ++r) {
            anew[r] = !(boxDistance(c, r) >= farthest[r] * (1 + 1e-9) + 1e-9);
            if (!anew[r]) {
                toSums[r] = sums[r];
                continue;
            }
            double sum = 0;
            for (std::size_t i = r * kRun; i < std::min(n, (r + 1) * kRun); ++i) {
                to[i] = std::min(away[i], Squared(c, p.red[i], p.green[i], p.blue[i]));
                sum += p.weight[i] * to[i];
            }
            toSums[r] = sum;
        }
        double all = 0;
        for (double v : toSums) all += v;
        return all;
    };
    // The runs `from` measured become the distances from the nearest centre.
    auto take = [&](const std::vector<double>& from, const std::vector<double>& fromSums,
                    const std::vector<char>& anew) {
        for (std::size_t r = 0; r < runs; ++r) {
            if (!anew[r]) continue;
            double most = 0;
            for (std::size_t i = r * kRun; i < std::min(n, (r + 1) * kRun); ++i) {
                away[i] = from[i];
                most = std::max(most, from[i]);
            }
            sums[r] = fromSums[r];
            farthest[r] = most;
        }
    };
    std::size_t first = pick(ones, weights, draw() * total);
    double left = measure({p.red[first], p.green[first], p.blue[first]}, trial, trialSums, measured);
    take(trial, trialSums, measured);
    centres.push_back({p.red[first], p.green[first], p.blue[first]});
    while (centres.size() < k && centres.size() < n && left > 0) {
        double bestLeft = -1;
        std::size_t bestPick = 0;
        for (int t = 0; t < kSpreadTries; ++t) {
            const std::size_t at = pick(away, sums, draw() * left);
            const double after = measure({p.red[at], p.green[at], p.blue[at]}, trial, trialSums, measured);
            if (bestLeft < 0 || after < bestLeft) {
                bestLeft = after;
                bestPick = at;
                bestTrial.swap(trial);
                bestSums.swap(trialSums);
                bestMeasured.swap(measured);
            }
        }
        centres.push_back({p.red[bestPick], p.green[bestPick], p.blue[bestPick]});
        take(bestTrial, bestSums, bestMeasured);
        left = bestLeft;
    }
    return centres;
}

// The entries put on the six-bit levels a share at a time: each share is held on its levels
// while the rest adapt to it, by up to kShareRounds rounds, so that most entries make up for
// the levels of those put before them.
constexpr std::size_t kSnapShares = 4;
constexpr int kShareRounds = 30;

Centre OnLevels(const Centre& c) {
    return {double(NearestLevel(c.r)), double(NearestLevel(c.g)), double(NearestLevel(c.b))};
}

// The level (0 to 63) whose widened value an 8-bit value on the levels is.
int LevelOf(double value) {
    for (int level = 0; level < 64; ++level)
        if (platform::Widen(unsigned(level)) == value) return level;
    return int(NearestLevel(value)) >> 2;
}

// Passes of Polish at most.
constexpr int kPolishPasses = 8;

// Entries on the levels, each moved by one level up or down in any of its components
// wherever that takes the points' squared error down, with every point going to whichever
// entry is then nearest to it. Putting each entry on the levels nearest its points' mean is
// the best for the points it has, but not for the points it would take or give away from a
// level further: this looks there, entry by entry, until a pass moves none. The error of a
// move is exact: a point of another entry's can only come to the moved entry when that
// entry lies within twice the point's distance from its own, so only the entries whose
// farthest point is far enough are looked at, and of their points only those within a
// move's reach of being nearer. An entry is looked at again only when it or a neighbour
// has moved since.
void Polish(const Points& p, std::vector<Centre>& centres, std::vector<int>& assigned) {
    const std::size_t n = p.weight.size(), k = centres.size();
    if (k < 2) return;
    Assign(p, centres, assigned);
    std::vector<std::vector<std::uint32_t>> members(k);
    std::vector<double> distance(n), radius(k, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const auto e = std::size_t(assigned[i]);
        members[e].push_back(std::uint32_t(i));
        distance[i] = Squared(centres[e], p.red[i], p.green[i], p.blue[i]);
        radius[e] = std::max(radius[e], std::sqrt(distance[i]));
    }
    // The farthest one level's move takes an entry: a step of 5 in each component.
    const double reach = std::sqrt(3.0) * 5;
    // When each entry's points last changed, and when it was last looked at.
    std::vector<std::uint64_t> changed(k, 1), looked(k, 0);
    std::uint64_t clock = 1;
    std::vector<std::pair<double, int>> others;
    std::vector<double> second;
    std::vector<int> secondEntry, nearby;
    std::vector<std::uint32_t> taken;  // points of others' that a move could take
    for (int pass = 0; pass < kPolishPasses; ++pass) {
        bool movedAny = false;
        for (std::size_t e = 0; e < k; ++e) {
            const Centre c = centres[e];
            others.clear();
            for (std::size_t j = 0; j < k; ++j)
                if (j != e) others.emplace_back(std::sqrt(Squared(centres[j], c.r, c.g, c.b)), int(j));
            std::sort(others.begin(), others.end());
            nearby.clear();
            bool stale = changed[e] > looked[e];
            for (const auto& [apart, j] : others)
                if (apart < 2 * radius[std::size_t(j)] + reach) {
                    nearby.push_back(j);
                    stale = stale || changed[std::size_t(j)] > looked[e];
                }
            if (!stale) continue;
            looked[e] = ++clock;
            // Where each of this entry's points would go without it.
            const auto& mine = members[e];
            second.assign(mine.size(), std::numeric_limits<double>::infinity());
            secondEntry.assign(mine.size(), -1);
            for (std::size_t m = 0; m < mine.size(); ++m) {
                const std::size_t i = mine[m];
                const double home = std::sqrt(distance[i]);
                for (const auto& [apart, j] : others) {
                    if (apart - home >= std::sqrt(second[m])) break;
                    const double d = Squared(centres[std::size_t(j)], p.red[i], p.green[i], p.blue[i]);
                    if (d < second[m]) {
                        second[m] = d;
                        secondEntry[m] = j;
                    }
                }
            }
            taken.clear();
            for (int j : nearby)
                for (std::uint32_t i : members[std::size_t(j)]) {
                    const double near = std::sqrt(Squared(c, p.red[i], p.green[i], p.blue[i])) - reach;
                    if (near < 0 || near * near < distance[i]) taken.push_back(i);
                }
            const int lr = LevelOf(c.r), lg = LevelOf(c.g), lb = LevelOf(c.b);
            double bestChange = 0;
            Centre best = c;
            for (int dr = -1; dr <= 1; ++dr)
                for (int dg = -1; dg <= 1; ++dg)
                    for (int db = -1; db <= 1; ++db) {
                        if ((dr == 0 && dg == 0 && db == 0) || lr + dr < 0 || lr + dr > 63 ||
                            lg + dg < 0 || lg + dg > 63 || lb + db < 0 || lb + db > 63)
                            continue;
                        const Centre moved{double(platform::Widen(unsigned(lr + dr))),
                                           double(platform::Widen(unsigned(lg + dg))),
                                           double(platform::Widen(unsigned(lb + db)))};
                        double change = 0;
                        for (std::size_t m = 0; m < mine.size(); ++m) {
                            const std::size_t i = mine[m];
                            const double d = Squared(moved, p.red[i], p.green[i], p.blue[i]);
                            change += p.weight[i] * (std::min(d, second[m]) - distance[i]);
                        }
                        for (std::uint32_t i : taken) {
                            const double d = Squared(moved, p.red[i], p.green[i], p.blue[i]);
                            if (d < distance[i]) change += p.weight[i] * (d - distance[i]);
                        }
                        if (change < bestChange) {
                            bestChange = change;
                            best = moved;
                        }
                    }
            // A gain too small to be more than rounding is none.
            if (!(bestChange < -1e-9 * (1 + std::abs(bestChange)))) continue;
            movedAny = true;
            centres[e] = best;
            changed[e] = ++clock;
            // The points go where they are now nearest.
            std::vector<std::uint32_t> kept;
            for (std::size_t m = 0; m < mine.size(); ++m) {
                const std::uint32_t i = mine[m];
                const double d = Squared(best, p.red[i], p.green[i], p.blue[i]);
                if (d <= second[m] || secondEntry[m] < 0) {
                    distance[i] = d;
                    kept.push_back(i);
                } else {
                    const auto j = std::size_t(secondEntry[m]);
                    assigned[i] = int(j);
                    distance[i] = second[m];
                    members[j].push_back(i);
                    radius[j] = std::max(radius[j], std::sqrt(second[m]));
                    changed[j] = clock;
                }
            }
            for (int j : nearby) {
                auto& theirs = members[std::size_t(j)];
                std::size_t stay = 0;
                for (std::uint32_t i : theirs) {
                    const double d = Squared(best, p.red[i], p.green[i], p.blue[i]);
                    if (d < distance[i]) {
                        assigned[i] = int(e);
                        distance[i] = d;
                        kept.push_back(i);
                    } else {
                        theirs[stay++] = i;
                    }
                }
                if (stay != theirs.size()) changed[std::size_t(j)] = clock;
                theirs.resize(stay);
            }
            radius[e] = 0;
            for (std::uint32_t i : kept) radius[e] = std::max(radius[e], std::sqrt(distance[i]));
            members[e].swap(kept);
        }
        if (!movedAny) break;
    }
}

// Rounds of Lloyd's refinement on the split points, at most.
constexpr int kSplitRounds = 30;
// How near a colour value's mean may lie to the boundary between its nearest entry and
// another for its pixels to be told apart: about as far as a pixel lies from its value's
// mean in one component, at most.
constexpr double kSplitMargin = 4;
// The most colours the split points hold (in a table of at most 2^21 slots, 16 MB); a colour
// value whose pixels' colours do not all fit stays one point.
constexpr std::size_t kSplitColours = std::size_t(3) << 19;

// The points again, with every colour value that lies near the boundary between two entries
// taken apart into the eight-bit colours its pixels really had: a value's pixels that lie on
// both sides of a boundary all go to one entry as a mean, but each to the nearer entry as
// the frames are mapped, so the entries are refined on what the frames will show.
SplitPoints Split(const Points& p, const Frames& frames, const std::vector<Centre>& centres,
             std::vector<int>& assigned) {
    const std::size_t n = p.weight.size(), k = centres.size();
    Assign(p, centres, assigned);
    // Each entry's others by their distance from it: the boundaries a point can lie near.
    std::vector<std::vector<std::pair<double, int>>> others(k);
    for (std::size_t a = 0; a < k; ++a) {
        for (std::size_t j = 0; j < k; ++j)
            if (j != a) {
                const Centre& cj = centres[j];
                others[a].emplace_back(std::sqrt(Squared(centres[a], cj.r, cj.g, cj.b)), int(j));
            }
        std::sort(others[a].begin(), others[a].end());
    }
    // Per colour value, 1: split; 2: to be split, but its colours did not all fit.
    std::vector<std::uint8_t> split(Frames::kColours, 0);
    // How many colours the values split can hold at most: as many as their pixels, and
    // 125 a value (five eight-bit values a component are nearest to one six-bit level).
    double most = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto a = std::size_t(assigned[i]);
        const double home = Squared(centres[a], p.red[i], p.green[i], p.blue[i]);
        const double root = std::sqrt(home);
        for (const auto& [apart, j] : others[a]) {
            // Entry j lies at least (apart - root)^2 from the mean, a bound that only grows
            // along the list once apart passes 2 (root + margin): every entry from there on
            // is too far for the mean to lie near its boundary.
            if (apart > 2 * (root + kSplitMargin)) break;
            const double d = Squared(centres[std::size_t(j)], p.red[i], p.green[i], p.blue[i]);
            // (d - home) / (2 apart): how far the mean lies from the plane halfway between.
            if (d - home < 2 * apart * kSplitMargin) {
                split[p.value[i]] = 1;
                most += std::min(p.weight[i], 125.0);
                break;
            }
        }
    }
    // The colours of the values split, with how many pixels each: an open table of
    // red-green-blue plus one (0: an empty slot) and counts.
    const std::size_t limit = std::min(kSplitColours, std::size_t(most));
    std::size_t slots = 1024;
    while (3 * slots < 4 * limit) slots *= 2;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> table(slots, {0, 0});
    int shift = 32;
    for (std::size_t s = slots; s > 1; s /= 2) --shift;
    std::size_t held = 0;
    std::vector<std::uint8_t> rgb;
    for (std::size_t f = 0; f < frames.Count(); ++f) {
        frames.GetTrue(f, rgb);
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            const std::uint32_t value = Frames::ValueOf(rgb[i], rgb[i + 1], rgb[i + 2]);
            if (split[value] != 1) continue;
            const std::uint32_t colour =
                ((std::uint32_t(rgb[i]) << 16) | (std::uint32_t(rgb[i + 1]) << 8) | rgb[i + 2]) + 1;
            std::size_t slot = (colour * 0x9e3779b1u) >> shift;
            while (table[slot].first != 0 && table[slot].first != colour) slot = (slot + 1) & (slots - 1);
            if (table[slot].first == 0) {
                if (held == limit) {
                    split[value] = 2;
                    continue;
                }
                table[slot].first = colour;
                ++held;
            }
            if (table[slot].second != UINT32_MAX) ++table[slot].second;
        }
    }
    auto colourOf = [](std::uint32_t key, int shiftBy) { return std::uint8_t((key - 1) >> shiftBy); };
    std::size_t size = 0;
    for (std::size_t i = 0; i < n; ++i) size += split[p.value[i]] != 1;
    for (const auto& [key, count] : table)
        if (key != 0 && split[Frames::ValueOf(colourOf(key, 16), colourOf(key, 8), colourOf(key, 0))] == 1)
            ++size;
    SplitPoints out;
    out.weight.reserve(size);
    out.red.reserve(size);
    out.green.reserve(size);
    out.blue.reserve(size);
    for (std::size_t i = 0; i < n; ++i)
        if (split[p.value[i]] != 1) {
            out.weight.push_back(float(p.weight[i]));
            out.red.push_back(float(p.red[i]));
            out.green.push_back(float(p.green[i]));
            out.blue.push_back(float(p.blue[i]));
        }
    for (const auto& [key, count] : table) {
        if (key == 0) continue;
        const std::uint8_t r = colourOf(key, 16), g = colourOf(key, 8), b = colourOf(key, 0);
        if (split[Frames::ValueOf(r, g, b)] != 1) continue;
        out.weight.push_back(float(count));
        out.red.push_back(r);
        out.green.push_back(g);
        out.blue.push_back(b);
    }
    return out;
}

// The palette for the points in entries first onwards, on the levels the game shows: every
// colour value its own entry where there are no more of them than entries, else k-means
// (see the top of the file). Returns how many entries it takes.
int ChoosePalette(const Points& p, const Frames& frames, std::array<liq_color, 256>& palette,
                  int first, int entries) {
    const std::size_t n = p.weight.size(), k = std::size_t(entries);
    std::vector<Centre> centres;
    if (n <= k) {
        for (std::size_t i = 0; i < n; ++i) centres.push_back({p.red[i], p.green[i], p.blue[i]});
    } else {
        centres = Spread(p, k);
        std::vector<int> assigned(n, -1);
        Lloyd(p, centres, assigned, kRefineRounds);
        {
            // Refined on what the frames hold near the boundaries; the split points are
            // freed before the entries go on the levels.
            const SplitPoints split = Split(p, frames, centres, assigned);
            std::vector<int> splitAssigned(split.weight.size(), -1);
            Lloyd(split, centres, splitAssigned, kSplitRounds);
        }
        std::vector<char> held(centres.size(), 0);
        for (std::size_t share = 0; share + 1 < kSnapShares; ++share) {
            for (std::size_t e = share; e < centres.size(); e += kSnapShares) {
                centres[e] = OnLevels(centres[e]);
                held[e] = 1;
            }
            Lloyd(p, centres, assigned, kShareRounds, held);
        }
        for (Centre& c : centres) c = OnLevels(c);
        Polish(p, centres, assigned);
    }
    for (std::size_t e = 0; e < centres.size(); ++e) {
        const Centre c = OnLevels(centres[e]);
        palette[std::size_t(first) + e] =
            liq_color{std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), 255};
    }
    return int(centres.size());
}

// For every colour value that occurs, the frame entry (first to last) nearest to where its
// pixels were on average.
std::vector<std::uint8_t> NearestToPoints(const Points& p, const std::array<liq_color, 256>& palette,
                                          int first, int last) {
    std::vector<Centre> centres;
    for (int e = first; e <= last; ++e) {
        const liq_color& c = palette[std::size_t(e)];
        centres.push_back({double(c.r), double(c.g), double(c.b)});
    }
    std::vector<std::uint8_t> nearest(Frames::kColours, std::uint8_t(first));
    if (centres.empty()) return nearest;
    std::vector<int> assigned(p.weight.size(), -1);
    Assign(p, centres, assigned);
    for (std::size_t i = 0; i < p.weight.size(); ++i)
        nearest[p.value[i]] = std::uint8_t(first + assigned[i]);
    return nearest;
}

// The colours whose entries MapFrames keeps at hand, in a table of 2^kSeenBits slots.
constexpr int kSeenBits = 14;
constexpr std::size_t kSeenSlots = std::size_t(1) << kSeenBits;

// Every pixel of every frame to the frame entry (first to last) nearest to its own eight-bit
// colour. The search starts at the entry nearest to where its colour value's pixels were
// on average (`nearest`), which is most often the answer, and stops as Assign's does.
// Each true-colour frame is released once it is mapped.
void MapFrames(Frames& frames, const std::vector<std::uint8_t>& nearest,
               const std::array<liq_color, 256>& palette, int first, int last,
               std::vector<std::vector<std::uint8_t>>& out) {
    std::array<std::vector<std::pair<int, int>>, 256> near;
    for (int a = first; a <= last; ++a) {
        const liq_color& ca = palette[std::size_t(a)];
        for (int j = first; j <= last; ++j)
            if (j != a) near[std::size_t(a)].emplace_back(Distance(ca, palette[std::size_t(j)]), j);
        std::sort(near[std::size_t(a)].begin(), near[std::size_t(a)].end());
    }
    const std::size_t size = std::size_t(frames.width) * std::size_t(frames.height);
    const std::size_t before = out.size();
    out.resize(before + frames.Count());
    // The frames are shared out between threads, a run of frames to each.
    Shared(frames.Count(), [&](std::size_t from, std::size_t to) {
        std::vector<std::uint8_t> rgb;
        // The entries of the colours met lately: frames repeat most of their colours, and
        // each colour's entry is the same wherever it is met. A slot holds the colour plus
        // one (0: empty) and its entry.
        // Frames whose colours hardly repeat (a quarter of their pixels or fewer met in the
        // table) are mapped without it, until one a sixteenth of the way on tries it again.
        std::vector<std::uint32_t> seen(kSeenSlots, 0);
        std::vector<std::uint8_t> seenEntry(kSeenSlots);
        bool keep = true;
        for (std::size_t f = from; f < to; ++f) {
            frames.GetTrue(f, rgb);
            frames.Release(f);
            std::vector<std::uint8_t>& pixels = out[before + f];
            pixels.resize(size);
            const bool look = keep || (f - from) % 16 == 0;
            std::size_t met = 0;
            for (std::size_t i = 0; i < size; ++i) {
                const liq_color c{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2], 255};
                const std::uint32_t key =
                    ((std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b) + 1;
                const std::size_t slot = (key * 0x9e3779b1u) >> (32 - kSeenBits);
                if (look && seen[slot] == key) {
                    pixels[i] = seenEntry[slot];
                    ++met;
                    continue;
                }
                const int a = nearest[Frames::ValueOf(c.r, c.g, c.b)];
                const int home = Distance(c, palette[std::size_t(a)]);
                int best = home, bestEntry = a;
                for (const auto& [apart, j] : near[std::size_t(a)]) {
                    if (apart >= 4 * home) break;
                    const int d = Distance(c, palette[std::size_t(j)]);
                    if (d < best) {
                        best = d;
                        bestEntry = j;
                    }
                }
                pixels[i] = std::uint8_t(bestEntry);
                if (look) {
                    seen[slot] = key;
                    seenEntry[slot] = std::uint8_t(bestEntry);
                }
            }
            if (look) keep = 4 * met > size;
        }
    }, 1);
}

}  // namespace

std::string Quantize(Frames& frames, double dither, Indexed& indexed, const BoardChoice& board) {
    const std::vector<std::uint32_t>& counts = frames.Histogram();
    // The entries past the colours chosen stay black.
    std::array<liq_color, 256> colours{};
    colours.fill(kBlack);
    const BoardColours chosen = ChooseBoardColours(counts, board);
    colours[kGridEntry] = {chosen.grid[0], chosen.grid[1], chosen.grid[2], 255};
    colours[kCursorEntry] = {chosen.cursor[0], chosen.cursor[1], chosen.cursor[2], 255};
    auto keep = [&indexed, &colours] {
        for (std::size_t i = 0; i < 256; ++i) {
            indexed.palette[3 * i] = colours[i].r;
            indexed.palette[3 * i + 1] = colours[i].g;
            indexed.palette[3 * i + 2] = colours[i].b;
        }
    };
    indexed.pixels.clear();
    indexed.pixels.reserve(frames.Count());

    if (dither <= 0) {
        std::vector<std::uint8_t> nearest;
        int count = 0;
        {
            const Points points = PointsOf(counts, frames.Sums());
            count = ChoosePalette(points, frames, colours, kFirstFrameEntry, kFrameEntries);
            nearest = NearestToPoints(points, colours, kFirstFrameEntry, kFirstFrameEntry + count - 1);
        }
        keep();
        MapFrames(frames, nearest, colours, kFirstFrameEntry, kFirstFrameEntry + count - 1,
                  indexed.pixels);
        return {};
    }

    if (omp_set_num_threads) omp_set_num_threads(1);
    std::unique_ptr<liq_attr, AttrFreer> attr(liq_attr_create());
    if (!attr) return "the quantizer could not start";
    liq_set_max_colors(attr.get(), kFrameEntries);
    // The game's colour table keeps six bits a component: the palette is made for those.
    liq_set_min_posterization(attr.get(), 2);
    std::unique_ptr<liq_histogram, HistogramFreer> histogram(liq_histogram_create(attr.get()));
    if (!histogram) return "out of memory";

    // The frames' own histogram, in slices (see kSlice).
    std::vector<liq_histogram_entry> entries;
    auto flush = [&] {
        const bool taken =
            entries.empty() || liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(),
                                                        int(entries.size()), 0) == LIQ_OK;
        entries.clear();
        return taken;
    };
    for (std::uint32_t c = 0; c < counts.size(); ++c) {
        if (counts[c] == 0) continue;
        entries.push_back({ColourOf(c), counts[c]});
        if (entries.size() == kSlice && !flush())
            return "the quantizer could not take the frames' colours";
    }
    if (!flush()) return "the quantizer could not take the frames' colours";
    std::vector<liq_histogram_entry>().swap(entries);
    liq_result* raw = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) != LIQ_OK || !raw)
        return "the quantizer could not make a palette";
    std::unique_ptr<liq_result, ResultFreer> result(raw);
    liq_set_dithering_level(result.get(), float(std::clamp(dither, 0.0, 1.0)));

    // The palette as the quantizer ordered it, before any frame is mapped: every frame is
    // mapped against these colours. Quantizer index i is entry i + 1.
    const liq_palette* found = liq_get_palette(result.get());
    const int count = std::min(int(found->count), kFrameEntries);
    std::array<std::uint8_t, 256> entry{};
    for (int i = 0; i < count; ++i) {
        entry[std::size_t(i)] = std::uint8_t(kFirstFrameEntry + i);
        colours[std::size_t(kFirstFrameEntry + i)] = found->entries[i];
    }
    keep();
    const std::size_t size = std::size_t(frames.width) * std::size_t(frames.height);
    std::vector<liq_color> rgba;
    std::vector<std::uint8_t> rgb;
    for (std::size_t f = 0; f < frames.Count(); ++f) {
        frames.Get(f, rgb);
        ToRgba(rgb, rgba);
        // The true-colour frame is not needed again: memory stays near one copy of the frames.
        frames.Release(f);
        std::unique_ptr<liq_image, ImageFreer> image(
            liq_image_create_rgba(attr.get(), rgba.data(), frames.width, frames.height, 0));
        std::vector<std::uint8_t> pixels(size);
        if (!image ||
            liq_write_remapped_image(result.get(), image.get(), pixels.data(), size) != LIQ_OK)
            return "the quantizer could not map a frame";
        for (std::uint8_t& p : pixels) p = entry[p];
        indexed.pixels.push_back(std::move(pixels));
    }
    return {};
}

}  // namespace zatimport
