// Failures where Windows rules apply: a file held open by another program
// cannot be read, there are no user ids to give away, and the system's own
// words stand where no text of ours fits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "failures_test.hpp"
#include "romwright/conversion.hpp"
#include "romwright/errors.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/platform/test_seams.hpp"
#include "temp_dir.hpp"

namespace romwright::test {

// A sharing violation (32) in the words of the system the test runs on.
TInputChange SystemInputChange(std::optional<std::ofstream>& writer)
{
    static const std::string busy = SystemErrorText(32);
    return {"is held open for writing", [&writer](const std::string& p) { writer.emplace(p, std::ios::app); },
            busy.c_str()};
}

void OpenToAnyone(const std::filesystem::path&) {}

bool HandToNobody(const std::string&) { return true; }

bool DropRootToNobody() { return true; }

} // namespace romwright::test

TEST(Failures, DiskFullWhileWriting)
{
    GTEST_SKIP() << "needs a per-process file size limit (setrlimit)";
}

using namespace romwright;

// Codes without a text of ours read as the system words them, cut as our
// messages are, never as a bare number.
TEST(Failures, MessagesSayWhatIsWrong)
{
    for (const int code : {6, 32, 87, 112}) {
        const std::string text = SystemErrorText(code);
        EXPECT_FALSE(text.empty() || text.starts_with("I/O error") || text.back() == '.' || text.back() == ' ' ||
                     text.back() == '\n' || text.back() == '\r')
            << code << ": " << text;
    }
    // The console as input: refused as a device, or by the system's words
    // where there is no console to open (Wine without one gives code 6).
    romwright::test::TTempDir dir;
    const std::string text = RunConversion("CON", dir / "rom.vhd", 0).Text;
    EXPECT_TRUE(text == "The file \"CON\" is not a regular file" || text == SystemErrorText(6)) << text;
}

// A write that fails halfway leaves the old output and nothing else; one
// that replaces an output another run is reading (as a run comparing its
// bytes does) succeeds once the reader lets go, or at once where the system
// replaces files held open.
TEST(Failures, ReplacingLeavesNothingAndOutwaitsAReader)
{
    test::TTempDir dir;
    const std::string out = dir / "rom.vhd";
    test::WriteFile(out, "previous output");
    const std::string block(16 * 1024, 'x');
    const auto write = [&](bool fail) {
        WriteFileAtomically(
            out,
            [&](const TWriteChunk& chunk) {
                for (int i = 0; i < 8; ++i) chunk(block);
                if (fail) throw ERomwrightError("Stream write error");
            },
            "Cannot create file", "Stream write error", TDurability::Renamed);
    };
    EXPECT_THROW(write(true), ERomwrightError);
    EXPECT_EQ(test::ReadFile(out), "previous output");
    EXPECT_EQ(test::FileCount(dir.Path()), 1u);

    // The reader lets go when the replacement is first refused, not after a
    // guessed time: a loaded machine could outlast any guess.
    std::optional<TInputFile> reader(std::in_place, out);
    OnReplaceRefused([&] { reader.reset(); });
    EXPECT_NO_THROW(write(false));
    OnReplaceRefused(nullptr);
    EXPECT_EQ(test::ReadFile(out).size(), 8 * block.size());
    EXPECT_EQ(test::FileCount(dir.Path()), 1u);
}
