// The window program's command line: which words answer instead of opening
// the window, and what they answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "romwright/app/start_options.hpp"
#include "romwright/version_text.hpp"

namespace romwright::test {
namespace {

using app::ParseStartArguments;
using TAction = app::TStartRequest::TAction;

TEST(StartOptions, HelpAndVersionAnswerOtherWordsOpenTheWindow)
{
    const std::string help = "Usage: romwright [--help | --version]\n";
    const std::string version = VersionText("romwright", "1.2.3");
    struct TRow {
        std::vector<std::string> Args;
        std::string Answer; // empty: the window opens
    };
    const TRow rows[] = {
        {{}, ""},
        {{"--help"}, help},
        {{"-h"}, help},
        {{"--version"}, version},
        {{"-V"}, version},
        {{"rom.hex", "--version"}, version},
        {{"--version", "--help"}, version},
        {{"--", "--help"}, ""},
        {{"--helpful"}, ""},
        {{"rom.hex"}, ""},
    };
    for (const TRow& row : rows) {
        const app::TStartRequest request = ParseStartArguments(row.Args, "1.2.3");
        SCOPED_TRACE(testing::PrintToString(row.Args));
        if (row.Answer.empty()) {
            EXPECT_EQ(request.Action, TAction::Window);
            EXPECT_EQ(request.Text, "");
        } else {
            EXPECT_EQ(request.Action, TAction::Answer);
            EXPECT_EQ(request.Text.substr(0, row.Answer.size()), row.Answer);
        }
    }
    // The licence lines are romwright-cli's, after the program's own name.
    EXPECT_EQ(version.substr(0, version.find('\n')), "romwright 1.2.3");
    EXPECT_EQ(version.substr(version.find('\n')),
              VersionText("romwright-cli", "1.2.3").substr(VersionText("romwright-cli", "1.2.3").find('\n')));
}

} // namespace
} // namespace romwright::test
