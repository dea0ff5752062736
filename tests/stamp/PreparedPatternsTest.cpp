// The prepared patterns kept between draws: a draw that takes them must equal the oracle, and
// a draw whose source, patterns, size, alphas or kernels differ must never take another's.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "stamp/PatternDraw.h"
#include "stamp/PatternKernels.h"
#include "tests/stamp/PatternOracle.h"
#include "tests/stamp/RandomSheets.h"

using plm::Blend;
using plm::Rect;
using plm::Surface;

namespace {

// Each test starts with nothing kept and leaves the program's budget behind it.
class PreparedPatterns : public ::testing::Test {
protected:
    PreparedPatterns() { plm::ClearPreparedPatterns(); }
    ~PreparedPatterns() override {
        plm::SetPreparedPatternBudget(plm::kPreparedPatternBudget);
        plm::ClearPreparedPatterns();
    }
};

struct PairDraw {
    Rect r, subP, addP;
    int subAlpha, addAlpha;
};

Surface ByOracle(Surface d, const Surface& src, const PairDraw& p) {
    oracle::DrawPattern(d, p.r, src, p.subP, Blend::Subtractive, p.subAlpha);
    oracle::DrawPattern(d, p.r, src, p.addP, Blend::Additive, p.addAlpha);
    return d;
}

Surface Drawn(Surface d, const Surface& src, const PairDraw& p) {
    plm::DrawPatternPair(d, p.r, src, p.subP, p.subAlpha, p.addP, p.addAlpha);
    return d;
}

// The difference of a pair drawn from src over d against the oracle, "" when none.
std::string Check(const Surface& d, const Surface& src, const PairDraw& p) {
    return randomsheets::FirstDifference(Drawn(d, src, p), ByOracle(d, src, p));
}

uint64_t Hits() { return plm::PreparedPatternsUse().hits; }

Surface RandomSheet(int w, int h, unsigned seed) {
    randomsheets::Rng rng(seed);
    Surface s(w, h);
    randomsheets::FillRandom(s, rng, 35);
    return s;
}

}  // namespace

// Random pairs drawn with nothing kept (prepared as they go), making what is kept, and again
// from what was kept, clipped and not, at every size, on every level.
TEST_F(PreparedPatterns, RandomPairsMatchTheOracleUnkeptMadeAndTaken) {
    randomsheets::ForEachSeedOnEveryLevel(1500, [](randomsheets::Rng& rng) {
        using randomsheets::Between;
        Surface src(Between(rng, 1, 70), Between(rng, 1, 70));
        randomsheets::FillRandom(src, rng, 35);
        Surface dst(Between(rng, 1, Between(rng, 0, 3) == 0 ? 140 : 40), Between(rng, 1, 40));
        randomsheets::FillRandom(dst, rng, 0);
        PairDraw p{randomsheets::TargetRect(rng, dst.Width(), dst.Height()),
                   randomsheets::PatternRectIn(rng, src), {}, randomsheets::Alpha(rng),
                   randomsheets::Alpha(rng)};
        p.addP = Between(rng, 0, 2) == 0 ? randomsheets::PatternRectIn(rng, src) : p.subP;
        if (Between(rng, 0, 2) == 0) {
            // As a tool without separate masks draws: kept packed.
            p.addP = p.subP;
            p.addAlpha = Between(rng, 2, 256);
            p.subAlpha = p.addAlpha - 1;
        }
        const Surface want = ByOracle(dst, src, p);
        const char* const ways[] = {"unkept", "made", "taken"};
        for (const char* way : ways) {
            plm::SetPreparedPatternBudget(way == ways[0] ? 0 : plm::kPreparedPatternBudget);
            if (way == ways[1]) plm::ClearPreparedPatterns();
            const std::string diff = randomsheets::FirstDifference(Drawn(dst, src, p), want);
            if (!diff.empty()) return std::string(way) + ": " + diff;
        }
        return std::string();
    });
}

// The sheet changes after a draw kept its patterns: the next draw shows the change, whether
// the surface at the same address was written, refilled, assigned, or freed and made again.
TEST_F(PreparedPatterns, AChangedSourceIsNeverDrawnFromWhatWasKept) {
    const Surface first = RandomSheet(60, 50, 1), second = RandomSheet(60, 50, 2);
    const PairDraw p{{5, 3, 95, 78}, {0, 0, 30, 25}, {30, 25, 60, 50}, 200, 201};
    const Surface d = RandomSheet(100, 80, 3);
    struct Change {
        const char* name;
        void (*apply)(std::optional<Surface>& slot, const Surface& second);
    };
    const Change changes[] = {
        {"set_pixel", [](std::optional<Surface>& s, const Surface&) { s->SetPixel(7, 4, 0x10FF20); }},
        {"row_write", [](std::optional<Surface>& s, const Surface&) { s->Row(30)[40] = 0x808080; }},
        {"fill", [](std::optional<Surface>& s, const Surface&) { s->Fill(0x123456); }},
        {"assigned", [](std::optional<Surface>& s, const Surface& b) { *s = b; }},
        {"moved_in", [](std::optional<Surface>& s, const Surface& b) { *s = Surface(b); }},
        {"resized", [](std::optional<Surface>& s, const Surface&) { s->SetSize(60, 50); }},
        // The same storage, so the same address, holding another surface.
        {"freed_and_made_again",
         [](std::optional<Surface>& s, const Surface& b) {
             s.reset();
             s.emplace(b);
         }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        std::optional<Surface> slot(first);
        const Surface* at = &*slot;
        EXPECT_EQ(Check(d, *slot, p), "");
        const uint64_t hits = Hits();
        EXPECT_EQ(Check(d, *slot, p), "");
        EXPECT_EQ(Hits(), hits + 1) << "an unchanged sheet draws from what was kept";
        c.apply(slot, second);
        ASSERT_EQ(&*slot, at);
        EXPECT_EQ(Check(d, *slot, p), "");
        EXPECT_EQ(Hits(), hits + 1);
    }
}

// After a base draw is kept, draws that differ from it in one thing each: none takes the base's
// rows, and each equals the oracle.
TEST_F(PreparedPatterns, DrawsDifferingInAnyPartDoNotTakeAnothersRows) {
    const Surface src = RandomSheet(80, 60, 4);
    const Surface d = RandomSheet(120, 90, 5);
    const PairDraw base{{10, 8, 70, 56}, {0, 0, 40, 30}, {40, 30, 80, 60}, 128, 200};
    struct Variant {
        const char* name;
        PairDraw p;
    };
    const Variant variants[] = {
        {"sub_alpha", {base.r, base.subP, base.addP, 127, 200}},
        {"add_alpha", {base.r, base.subP, base.addP, 128, 199}},
        {"no_sub_pass", {base.r, base.subP, base.addP, 0, 200}},
        {"no_add_pass", {base.r, base.subP, base.addP, 128, 0}},
        {"sub_pattern_moved", {base.r, {1, 0, 41, 30}, base.addP, 128, 200}},
        {"add_pattern_moved", {base.r, base.subP, {40, 29, 80, 59}, 128, 200}},
        {"passes_swapped", {base.r, base.addP, base.subP, 128, 200}},
        {"one_column_wider", {{10, 8, 71, 56}, base.subP, base.addP, 128, 200}},
        {"one_row_taller", {{10, 8, 70, 57}, base.subP, base.addP, 128, 200}},
        {"shrunk", {{10, 8, 30, 23}, base.subP, base.addP, 128, 200}},
        {"enlarged", {{-20, -10, 110, 85}, base.subP, base.addP, 128, 200}},
        {"patterns_of_two_sizes", {base.r, {0, 0, 39, 30}, base.addP, 128, 200}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        plm::ClearPreparedPatterns();
        EXPECT_EQ(Check(d, src, base), "");
        const uint64_t hits = Hits();
        EXPECT_EQ(Check(d, src, v.p), "");
        EXPECT_EQ(Hits(), hits);
    }
    // The same draw on another kernel level prepares with that level's kernels.
    for (plm::kernels::KernelLevel level : randomsheets::KernelLevels()) {
        randomsheets::KernelLevelGuard guard;
        plm::kernels::UseKernelLevel(level);
        const uint64_t hits = Hits();
        EXPECT_EQ(Check(d, src, base), "") << randomsheets::LevelName(level);
        if (level != plm::kernels::BestKernelLevel()) {
            EXPECT_EQ(Hits(), hits);
        }
    }
}

// Rows kept for a square drawn whole serve the same square cut at each edge of the picture,
// and rows made by a cut square serve it whole: the cut draw makes them over the whole square.
TEST_F(PreparedPatterns, ClippedDrawsTakeTheirPartOfTheKeptRows) {
    const Surface src = RandomSheet(50, 40, 6);
    const Surface d = RandomSheet(100, 70, 7);
    const Rect subP{0, 0, 25, 20}, addP{25, 20, 50, 40};
    const Rect squares[] = {
        {20, 10, 85, 60},   // whole
        {-30, 10, 35, 60},  // cut at the left
        {20, -41, 85, 9},   // at the top
        {70, 10, 135, 60},  // at the right
        {20, 55, 85, 105},  // at the bottom
        {-1, -1, 64, 49},   // a pixel at the top left
        {-7, 63, 58, 113},  // bottom left
    };
    for (const bool cutFirst : {false, true}) {
        plm::ClearPreparedPatterns();
        if (cutFirst) {
            EXPECT_EQ(Check(d, src, {squares[1], subP, addP, 90, 170}), "");
        }
        for (const Rect& r : squares) {
            SCOPED_TRACE(testing::Message() << r.left << "," << r.top << " cut first " << cutFirst);
            const uint64_t hits = Hits();
            EXPECT_EQ(Check(d, src, {r, subP, addP, 90, 170}), "");
            if (cutFirst || &r != &squares[0]) {
                EXPECT_EQ(Hits(), hits + 1);
            }
        }
    }
}

// A budget for three draws' rows: the least recently drawn goes when a fourth is kept, the
// kept bytes never pass the budget, and an evicted draw is made again correctly. A draw
// whose rows would evict what was drawn just before is drawn without keeping them, and one
// larger than an eighth of the budget is never kept.
TEST_F(PreparedPatterns, EvictsTheLeastRecentlyDrawnWithinTheBudget) {
    const Surface src = RandomSheet(40, 40, 8);
    const Surface d = RandomSheet(64, 64, 9);
    // 32 columns × 2 amounts × 4 bytes a row, 32 rows, and 32 row numbers: 8320 bytes.
    constexpr std::size_t kEntry = 32 * 32 * 8 + 32 * 4;
    plm::SetPreparedPatternBudget(8 * kEntry + kEntry / 2);
    auto draw = [&](int alpha) {
        // Two patterns at high alphas: kept unpacked.
        const PairDraw p{{0, 0, 32, 32}, {0, 0, 32, 32}, {8, 8, 40, 40}, 200 + alpha, 200 + alpha};
        EXPECT_EQ(Check(d, src, p), "") << "alpha " << alpha;
        EXPECT_LE(plm::PreparedPatternsUse().bytes, plm::PreparedPatternsUse().budget);
    };
    for (int a = 1; a <= 8; ++a) draw(a);
    EXPECT_EQ(plm::PreparedPatternsUse().entries, 8u);
    EXPECT_EQ(plm::PreparedPatternsUse().bytes, 8 * kEntry);

    // A ninth now would evict alpha 1, drawn nine lookups ago: not kept.
    uint64_t refused = plm::PreparedPatternsUse().refused;
    draw(9);
    EXPECT_EQ(plm::PreparedPatternsUse().refused, refused + 1);
    EXPECT_EQ(plm::PreparedPatternsUse().entries, 8u);

    // Long after alpha 1 to 7 were drawn (40 draws of alpha 8), alpha 10 evicts alpha 1.
    for (int i = 0; i < 40; ++i) draw(8);
    draw(10);
    EXPECT_EQ(plm::PreparedPatternsUse().entries, 8u);
    uint64_t hits = Hits();
    draw(2);  // kept still
    EXPECT_EQ(Hits(), hits + 1);
    for (int i = 0; i < 40; ++i) draw(8);
    hits = Hits();
    draw(1);  // evicted, made again in place of alpha 3, the least recently drawn now
    EXPECT_EQ(Hits(), hits);
    draw(3);
    EXPECT_EQ(Hits(), hits);
    draw(1);
    EXPECT_EQ(Hits(), hits + 1);

    // Larger than an eighth of the budget.
    refused = plm::PreparedPatternsUse().refused;
    EXPECT_EQ(Check(d, src, {{0, 0, 33, 33}, {0, 0, 32, 32}, {8, 8, 40, 40}, 5, 6}), "");
    EXPECT_EQ(plm::PreparedPatternsUse().refused, refused + 1);

    // Nothing is kept with a budget of 0, and lowering the budget lets go at once.
    plm::SetPreparedPatternBudget(2 * kEntry);
    EXPECT_LE(plm::PreparedPatternsUse().bytes, 2 * kEntry);
    plm::SetPreparedPatternBudget(0);
    EXPECT_EQ(plm::PreparedPatternsUse().entries, 0u);
    draw(4);
    EXPECT_EQ(plm::PreparedPatternsUse().entries, 0u);
}

// Both passes from one pattern at alphas one apart, as a tool without separate masks draws
// (its subtractive pass at the opacity less one), keep one word a pixel (at full opacity the
// subtractive amount is up to two less than the additive one) where rows are not drawn
// again at once and are too many to stay in a core's cache: 96 × 96 of them at size, and 96
// row numbers. Separate masks, enlarged rows and small stamps keep two words (the enlarged
// one, over 128 KB, only from its second draw).
TEST_F(PreparedPatterns, AToolWithoutSeparateMasksKeepsOneWordAPixel) {
    const Surface src = RandomSheet(192, 96, 12);
    const Surface d = RandomSheet(200, 200, 13);
    const Rect at{3, 5, 99, 101};
    struct Case {
        const char* name;
        int subAlpha, addAlpha;
        Rect addP, r;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"opacity_200", 199, 200, {0, 0, 96, 96}, at, 96 * 96 * 4 + 96 * 4},
        {"opacity_255", 254, 255, {0, 0, 96, 96}, at, 96 * 96 * 4 + 96 * 4},
        {"opacity_5", 4, 5, {0, 0, 96, 96}, at, 96 * 96 * 4 + 96 * 4},
        {"separate_masks", 199, 200, {96, 0, 192, 96}, at, 96 * 96 * 8 + 96 * 4},
        {"enlarged", 199, 200, {0, 0, 96, 96}, {3, 5, 195, 197}, 96 * 192 * 8 + 192 * 4},
        {"small", 199, 200, {0, 0, 96, 96}, {3, 5, 51, 53}, 48 * 48 * 8 + 48 * 4},
    };
    for (const Case& c : cases) {
        for (plm::kernels::KernelLevel level : randomsheets::KernelLevels()) {
            SCOPED_TRACE(testing::Message() << c.name << " on " << randomsheets::LevelName(level));
            randomsheets::KernelLevelGuard guard;
            plm::kernels::UseKernelLevel(level);
            plm::ClearPreparedPatterns();
            const PairDraw p{c.r, {0, 0, 96, 96}, c.addP, c.subAlpha, c.addAlpha};
            EXPECT_EQ(Check(d, src, p), "");
            const Rect cut{c.r.left - 40, c.r.top + 150, c.r.right - 40, c.r.bottom + 150};
            EXPECT_EQ(Check(d, src, {cut, p.subP, p.addP, p.subAlpha, p.addAlpha}), "");
            // SSE2 has no byte shuffle to unpack with: it keeps two words.
            const bool packs = c.bytes == 96 * 96 * 4 + 96 * 4;
            EXPECT_EQ(plm::PreparedPatternsUse().bytes,
                      packs && level == plm::kernels::KernelLevel::Sse2 ? 96 * 96 * 8 + 96 * 4
                                                                        : c.bytes);
        }
    }
}

// Packed rows at every opacity a tool draws, taken again clipped, against the oracle.
TEST_F(PreparedPatterns, PackedRowsMatchTheOracleAtEveryOpacity) {
    const Surface src = RandomSheet(100, 100, 14);
    const Surface d = RandomSheet(130, 120, 15);
    for (plm::kernels::KernelLevel level : randomsheets::KernelLevels()) {
        randomsheets::KernelLevelGuard guard;
        plm::kernels::UseKernelLevel(level);
        for (int o = 2; o <= 256; ++o) {
            const PairDraw p{{7, 9, 107, 109}, {0, 0, 100, 100}, {0, 0, 100, 100}, o - 1, o};
            ASSERT_EQ(Check(d, src, p), "") << o << " on " << randomsheets::LevelName(level);
            ASSERT_EQ(Check(d, src, {{60, -30, 160, 70}, p.subP, p.addP, o - 1, o}), "") << o;
        }
    }
}

// A large stamp (more than 128 KB of kept rows) is kept only when drawn again with at most one
// other draw between, as the preview of one tool or a pair redraws: a stroke running through
// its eight frames draws each from the pattern, as it prepares.
TEST_F(PreparedPatterns, LargeStampsAreKeptOnlyWhenDrawnAgainAtOnce) {
    const Surface src = RandomSheet(200, 100, 16);
    const Surface d = RandomSheet(260, 260, 17);
    // 100 source rows at 250 columns, 8 bytes a pixel: 200 KB.
    auto frame = [](int f) {
        const Rect p{f % 2 * 100, 0, f % 2 * 100 + 100, 100};
        return PairDraw{{-5, 3, 245, 253}, p, p, 100 + f, 101 + f};
    };
    const uint64_t hits = Hits();
    for (int round = 0; round < 3; ++round)
        for (int f = 0; f < 8; ++f) ASSERT_EQ(Check(d, src, frame(f)), "") << f;
    EXPECT_EQ(plm::PreparedPatternsUse().entries, 0u);
    EXPECT_EQ(Hits(), hits);
    // The preview of a pair: two draws in turn.
    for (int move = 0; move < 4; ++move) {
        ASSERT_EQ(Check(d, src, frame(0)), "");
        ASSERT_EQ(Check(d, src, frame(1)), "");
    }
    EXPECT_EQ(plm::PreparedPatternsUse().entries, 2u);
    EXPECT_EQ(Hits(), hits + 4);
}

// Enlarged rows that do not pack are kept at the pattern's columns and spread to the
// destination's as they are blended: made whole or cut, then taken whole and cut at each edge
// (down to fewer than eight columns, and to widths that end inside a group of eight), at steps
// that divide and that do not (a 97-pixel pattern to 198), packed (kept at the destination's
// columns) and not, on every level, against the oracle.
TEST_F(PreparedPatterns, EnlargedRowsKeptAtThePatternsColumnsMatchTheOracle) {
    const Surface src = RandomSheet(200, 100, 18);
    const Surface d = RandomSheet(300, 260, 19);
    struct Case {
        const char* name;
        Rect subP, addP;
        int subAlpha, addAlpha, edge;
    };
    const Case cases[] = {
        {"separate_97_to_198", {0, 0, 97, 97}, {100, 2, 197, 99}, 200, 200, 198},
        {"one_pattern_unpacked_100_to_250", {100, 0, 200, 100}, {100, 0, 200, 100}, 90, 170, 250},
        {"separate_13_to_200_opaque", {3, 5, 16, 18}, {30, 50, 43, 63}, 255, 255, 200},
        {"separate_61_to_64", {7, 9, 68, 70}, {100, 9, 161, 70}, 99, 100, 64},
        {"separate_9_to_23", {0, 0, 9, 9}, {50, 50, 59, 59}, 255, 1, 23},
        {"packed_97_to_198", {0, 0, 97, 97}, {0, 0, 97, 97}, 199, 200, 198},
        {"packed_13_to_200", {3, 5, 16, 18}, {3, 5, 16, 18}, 4, 5, 200},
    };
    for (const Case& c : cases) {
        const int e = c.edge;
        const Rect squares[] = {
            {20, 5, 20 + e, 5 + e},                            // whole
            {5 - e, 5, 5, 5 + e},                              // five columns left at the left
            {-e / 2 - 3, 5, e - e / 2 - 3, 5 + e},             // cut at the left inside a group
            {20, 3 - e, 20 + e, 3},                            // three rows left at the top
            {293, 5, 293 + e, 5 + e},                          // seven columns left at the right
            {300 - e / 2 - 1, 5, 300 - e / 2 - 1 + e, 5 + e},  // cut at the right
            {20, 255, 20 + e, 255 + e},                        // at the bottom
            {291, 256, 291 + e, 256 + e},  // nine columns and four rows at the bottom right
        };
        for (plm::kernels::KernelLevel level : randomsheets::KernelLevels()) {
            randomsheets::KernelLevelGuard guard;
            plm::kernels::UseKernelLevel(level);
            for (const bool cutFirst : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << " on " << randomsheets::LevelName(level)
                                                << " cut first " << cutFirst);
                plm::ClearPreparedPatterns();
                // Drawn twice, so kept whatever its size (as the preview is).
                const PairDraw first{cutFirst ? squares[2] : squares[0], c.subP, c.addP,
                                     c.subAlpha, c.addAlpha};
                EXPECT_EQ(Check(d, src, first), "");
                EXPECT_EQ(Check(d, src, first), "");
                const uint64_t hits = Hits();
                for (const Rect& r : squares) {
                    SCOPED_TRACE(testing::Message() << r.left << "," << r.top);
                    EXPECT_EQ(Check(d, src, {r, c.subP, c.addP, c.subAlpha, c.addAlpha}), "");
                }
                EXPECT_EQ(Hits(), hits + 8);
            }
        }
    }
}

// A stroke of a tool with separate masks enlarged keeps its frames' rows at their first draw
// where they are spread (AVX2), though over 128 KB: 150 rows of 160 words (150 and the seven a
// spread reads past the last, rounded up to eight) for each pass, no more than its two
// patterns' pixels, and 300 row numbers. At the destination's columns (the other levels) they
// would take 356 KB a frame and are not kept.
TEST_F(PreparedPatterns, AnEnlargedStrokeOfSeparateMasksKeepsItsFramesSpread) {
    const Surface src = RandomSheet(320, 160, 22);
    const Surface d = RandomSheet(310, 310, 23);
    for (plm::kernels::KernelLevel level : randomsheets::KernelLevels()) {
        SCOPED_TRACE(randomsheets::LevelName(level));
        randomsheets::KernelLevelGuard guard;
        plm::kernels::UseKernelLevel(level);
        plm::ClearPreparedPatterns();
        const bool spreads = level == plm::kernels::KernelLevel::Avx2;
        const uint64_t hits = Hits();
        for (int round = 0; round < 2; ++round)
            for (int f = 0; f < 8; ++f) {
                const Rect subP{0, f % 4, 150, f % 4 + 150}, addP{160, f / 4, 310, f / 4 + 150};
                ASSERT_EQ(Check(d, src, {{-5, 3, 295, 303}, subP, addP, 200, 200}), "") << f;
            }
        EXPECT_EQ(plm::PreparedPatternsUse().entries, spreads ? 8u : 0u);
        EXPECT_EQ(plm::PreparedPatternsUse().bytes, spreads ? 8u * (150 * 160 * 8 + 300 * 4) : 0u);
        EXPECT_EQ(Hits(), spreads ? hits + 8 : hits);
    }
}

// Each thread keeps its own: rows kept on one thread are neither taken nor freed by another.
TEST_F(PreparedPatterns, EachThreadKeepsItsOwn) {
    const Surface src = RandomSheet(30, 30, 10);
    const Surface d = RandomSheet(40, 40, 11);
    const PairDraw p{{2, 2, 38, 38}, {0, 0, 15, 15}, {15, 15, 30, 30}, 100, 150};
    EXPECT_EQ(Check(d, src, p), "");
    std::string there;
    uint64_t hitsThere = 0;
    std::thread([&] {
        there = Check(d, src, p);
        hitsThere = Hits();
        plm::ClearPreparedPatterns();
    }).join();
    EXPECT_EQ(there, "");
    EXPECT_EQ(hitsThere, 0u);
    const uint64_t hits = Hits();
    EXPECT_EQ(Check(d, src, p), "");
    EXPECT_EQ(Hits(), hits + 1);
}
