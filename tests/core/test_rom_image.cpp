#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

#include "romwright/errors.hpp"
#include "rom_test.hpp"

using namespace romwright;

namespace {

// The image's addresses as (address, value) in their order.
std::vector<std::pair<long long, int>> Contents(const TRomImage& image)
{
    std::vector<std::pair<long long, int>> out;
    for (const auto& run : image.Runs())
        for (std::uint32_t a = run.First; a < run.First + run.Count; ++a) out.emplace_back(a, test::ValueAt(image, a));
    return out;
}

std::string TwoValuesError(TRomImage& image, long long first, std::vector<unsigned char> bytes)
{
    try {
        image.Put(first, bytes.data(), bytes.size());
    } catch (const ERomwrightError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(RomImage, KeepsTheOrderAddressesFirstCame)
{
    test::TTestImage owned(256);
    TRomImage& image = owned;
    const unsigned char a[] = {1, 2, 3};
    const unsigned char b[] = {9};
    image.Put(100, a, 3);
    image.Put(5, b, 1);
    image.Put(101, a + 1, 2); // the same values again change nothing
    image.Put(103, b, 1);     // continues no earlier run: it comes last
    image.Put(0, nullptr, 0);
    const std::vector<std::pair<long long, int>> expected = {{100, 1}, {101, 2}, {102, 3}, {5, 9}, {103, 9}};
    EXPECT_EQ(Contents(image), expected);
    EXPECT_EQ(image.MaxAddr(), 103);
    EXPECT_EQ(test::ValueAt(image, 4), -1);
    EXPECT_EQ(test::ValueAt(image, -1), -1);
    EXPECT_EQ(test::ValueAt(image, 1 << 30), -1);
}

TEST(RomImage, TwoValuesForOneAddress)
{
    test::TTestImage owned(128);
    TRomImage& image = owned;
    const std::vector<unsigned char> first = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    image.Put(20, first.data(), first.size());
    // The first address that differs is told; the new addresses before it stay.
    EXPECT_EQ(TwoValuesError(image, 17, {1, 2, 3, 10, 11, 99, 13, 200}), "Address 22 has two values: 12 and 99");
    EXPECT_EQ(test::ValueAt(image, 17), 1);
    EXPECT_EQ(test::ValueAt(image, 19), 3);
    EXPECT_EQ(TwoValuesError(image, 29, {19, 0}), "");
    EXPECT_EQ(TwoValuesError(image, 0, {0}), "");
    EXPECT_EQ(TwoValuesError(image, 0, {255}), "Address 0 has two values: 0 and 255");
}

TEST(RomImage, RepeatedImagesCompareInBulk)
{
    // Long runs repeated, and a repeat with one value changed at every place
    // a bulk comparison could miss it: first, inside, last.
    std::vector<unsigned char> bytes(4096);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<unsigned char>(k * 7 % 256);
    test::TTestImage owned(4096);
    TRomImage& image = owned;
    for (int copy = 0; copy < 3; ++copy)
        for (std::size_t a = 0; a < bytes.size(); a += 32) image.Put(static_cast<long long>(a), &bytes[a], 32);
    ASSERT_EQ(image.Runs().size(), 1u);
    EXPECT_EQ(image.Runs()[0].Count, 4096u);
    for (std::size_t at : {0u, 7u, 8u, 15u, 31u}) {
        std::vector<unsigned char> changed(bytes.begin() + 64, bytes.begin() + 96);
        changed[at] ^= 1;
        EXPECT_EQ(TwoValuesError(image, 64, changed), "Address " + std::to_string(64 + at) + " has two values: " +
                                                          std::to_string(bytes[64 + at]) + " and " +
                                                          std::to_string(changed[at]));
    }
}

TEST(RomImage, AddressesBeyondTheCapacityOnlyRaiseMaxAddr)
{
    test::TTestImage owned(128);
    TRomImage& image = owned;
    const unsigned char bytes[] = {1, 2, 3, 4};
    image.Put(126, bytes, 4);
    image.Put(200, bytes + 1, 1);
    EXPECT_EQ(image.MaxAddr(), 200);
    const std::vector<std::pair<long long, int>> expected = {{126, 1}, {127, 2}};
    EXPECT_EQ(Contents(image), expected);
    EXPECT_EQ(TwoValuesError(image, 128, {9}), ""); // too small anyway
}

// A run hands the image storage of its own: whatever it held before, the
// image starts empty, and it stays inside the bytes it was given.
TEST(RomImage, LivesInTheStorageItIsGiven)
{
    for (const int capacity : {100, 32768, 40000}) {
        const std::size_t size = TRomImage::StorageBytes(capacity);
        std::vector<unsigned char> storage(size + 64, 0xA5);
        {
            TRomImage image(capacity, std::span<unsigned char>(storage.data(), size), TAddressMap::StopOnTwoValues, nullptr);
            std::vector<int> expected(static_cast<std::size_t>(capacity), -1);
            const auto put = [&](int first, int count) {
                std::vector<unsigned char> bytes(static_cast<std::size_t>(count));
                for (int k = 0; k < count; ++k) bytes[k] = static_cast<unsigned char>(first * 3 + k);
                image.Put(first, bytes.data(), bytes.size());
                for (int k = 0; k < count; ++k) expected[first + k] = bytes[k];
            };
            // Every other piece of sixteen, unaligned, then the last address.
            for (int a = 1; a + 16 <= capacity; a += 32) put(a, 16);
            put(capacity - 1, 1);
            for (int a = 0; a < capacity; ++a) ASSERT_EQ(test::ValueAt(image, a), expected[a]) << capacity << " at " << a;
        }
        EXPECT_EQ(std::vector<unsigned char>(storage.begin() + static_cast<std::ptrdiff_t>(size), storage.end()),
                  std::vector<unsigned char>(64, 0xA5))
            << capacity;
    }
}
