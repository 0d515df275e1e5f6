// The row codec on its own: decoding input that arrives in pieces, and encoding and decoding
// rows of every kind back to the same bytes.
#include "graphics/pcx_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace pcx = graphics::pcx;

// Decodes rows of `bytesPerRow` from `in`, handing the input over in pieces of `piece` bytes
// the way a file reader does (unconsumed bytes are offered again with the next piece).
std::vector<Bytes> DecodeInPieces(const Bytes& in, size_t bytesPerRow, size_t rows, size_t piece) {
    std::vector<Bytes> out;
    size_t start = 0, end = std::min(piece, in.size());
    for (size_t r = 0; r < rows; ++r) {
        Bytes row(bytesPerRow, 0xEE);
        size_t filled = 0;
        for (;;) {
            const auto step =
                pcx::DecodeRow(std::span(in.data() + start, end - start), row, filled);
            start += step.consumed;
            filled = step.filled;
            if (filled == bytesPerRow || end == in.size()) break;
            end = std::min(end + piece, in.size());
        }
        row.resize(filled);
        out.push_back(row);
        if (filled < bytesPerRow) break;
    }
    return out;
}

TEST(PcxCodec, DecodingDoesNotDependOnWhereThePiecesEnd) {
    // Counts, values and singles at every offset; the last run passes the end of its row.
    const Bytes in{1, 0xC3, 2, 0xC1, 0xC0, 3, 0xC5, 4, 5, 0xC2, 0xFF, 6, 0xC9, 7, 8, 9, 0xC0, 1, 2};
    const std::vector<Bytes> whole = DecodeInPieces(in, 6, 4, in.size());
    ASSERT_EQ(whole,
              (std::vector<Bytes>{
                  {1, 2, 2, 2, 0xC0, 3}, {4, 4, 4, 4, 4, 5}, {0xFF, 0xFF, 6, 7, 7, 7}, {8, 9, 2}}));
    for (size_t piece = 1; piece < in.size(); ++piece) {
        SCOPED_TRACE(piece);
        EXPECT_EQ(DecodeInPieces(in, 6, 4, piece), whole);
    }
}

TEST(PcxCodec, ACountWithoutItsValueIsLeftForTheNextPiece) {
    Bytes row(4, 0);
    const Bytes in{1, 2, 0xC2};
    const auto step = pcx::DecodeRow(in, row, 0);
    EXPECT_EQ(step.consumed, 2u);
    EXPECT_EQ(step.filled, 2u);
}

TEST(PcxCodec, EncodedRowsDecodeToThemselves) {
    std::mt19937 gen(17);
    for (int trial = 0; trial < 300; ++trial) {
        Bytes row(1 + gen() % 700);
        // Mostly runs of random length, some of high values, some noise.
        for (size_t i = 0; i < row.size();) {
            const auto v = std::uint8_t(gen() % 3 == 0 ? 0xC0 + gen() % 64 : gen());
            const size_t n = std::min<size_t>(row.size() - i, gen() % 2 ? 1 : 1 + gen() % 140);
            std::fill_n(row.begin() + long(i), n, v);
            i += n;
        }
        Bytes encoded(pcx::MaxEncodedSize(row.size()));
        encoded.resize(pcx::EncodeRow(row, encoded));
        Bytes back(row.size(), 0xEE);
        const auto step = pcx::DecodeRow(encoded, back, 0);
        ASSERT_EQ(step.consumed, encoded.size());
        ASSERT_EQ(back, row);
    }
}

TEST(PcxCodec, TheWorstRowFitsItsBound) {
    Bytes row(640);
    for (size_t i = 0; i < row.size(); ++i) row[i] = std::uint8_t(0xC0 + i % 2);
    Bytes encoded(pcx::MaxEncodedSize(row.size()));
    EXPECT_EQ(pcx::EncodeRow(row, encoded), encoded.size());
}

}  // namespace
