#pragma once
// A window without a toolkit: it keeps the controls' state, records every
// message box and dialog run, and answers dialogs from the test.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "romwright/app/form_logic.hpp"

namespace romwright::test {

struct TShownMessage {
    std::string Caption;
    std::string Text;
    app::TMessageIcon Icon;
    bool operator==(const TShownMessage&) const = default;
};

// Invalid UTF-8 bytes replaced by U+FFFD, as a toolkit that holds its texts
// in Unicode shows them.
inline std::string AsToolkitShows(const std::string& bytes)
{
    std::string shown;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        for (std::size_t k = 1; valid && k < length; ++k)
            valid = (static_cast<unsigned char>(bytes[i + k]) >> 6) == 2;
        if (valid) {
            shown.append(bytes, i, length);
            i += length;
        } else {
            shown += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return shown;
}

class TTestView : public app::IFormView {
public:
    std::string HexText = "Select Hex File";
    std::string VhdlText = "Set VHDL File";
    int Index = 0;
    std::string ResultText = "     ";
    int ResultFontSize = 10;
    // Show texts as a Unicode toolkit would, instead of byte for byte.
    bool Lossy = false;

    std::vector<TShownMessage> Messages;
    std::vector<app::TFileDialogRequest> DialogRuns;
    // Answers a dialog run; unset cancels every dialog.
    std::function<std::optional<app::TFileDialogResult>(const app::TFileDialogRequest&)> AnswerDialog;

    std::string HexFileText() const override { return HexText; }
    void SetHexFileText(const std::string& text) override { HexText = Lossy ? AsToolkitShows(text) : text; }
    std::string VhdlFileText() const override { return VhdlText; }
    void SetVhdlFileText(const std::string& text) override { VhdlText = Lossy ? AsToolkitShows(text) : text; }
    int MemorySizeIndex() const override { return Index; }
    void SetMemorySizeIndex(int index) override { Index = index >= 0 && index <= 8 ? index : -1; }
    void SetResultText(const std::string& text) override { ResultText = text; }
    void SetResultFontSize(int points) override { ResultFontSize = points; }
    void ShowMessage(const std::string& caption, const std::string& text, app::TMessageIcon icon) override
    {
        Messages.push_back({caption, text, icon});
    }
    std::optional<app::TFileDialogResult> RunFileDialog(const app::TFileDialogRequest& request) override
    {
        DialogRuns.push_back(request);
        return AnswerDialog ? AnswerDialog(request) : std::nullopt;
    }
};

inline const std::string Title = "Romwright memory content converter";

} // namespace romwright::test
