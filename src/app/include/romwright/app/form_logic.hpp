#pragma once
// What the main window's handlers decide, free of any toolkit. A window
// implements IFormView and forwards each event to TFormLogic; the logic is
// tested once, against a test view.
//
// Every text crossing this interface is UTF-8.
//
// Error contract: the handlers themselves may throw (the settings write
// throws EIniFileException); a window runs every handler through Run(), which
// turns what escapes into the error report. Nothing escapes Run().
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "romwright/app/settings_path.hpp"

namespace romwright::app {

// Caption of the main window and of every message box.
inline constexpr char ApplicationTitle[] = "Romwright memory content converter";

enum class TMessageIcon { None, Error };

// One entry of a file dialog's filter: the name shown and the pattern listed.
struct TFileFilter {
    std::string Name;    // "Intel HEX files"
    std::string Pattern; // "*.hex"
};

struct TFileDialogRequest {
    enum class TKind { Open, Save };
    TKind Kind = TKind::Open;
    std::vector<TFileFilter> Filters;
    // What the dialog offers: the file and the filter entry last accepted in
    // it (none and 0 the first time).
    std::optional<std::string> FileName;
    int FilterIndex = 0;
};

struct TFileDialogResult {
    std::string FileName; // full path as the dialog gives it
    int FilterIndex = 0;  // the filter entry selected when it was accepted
};

// What the window offers the handlers.
class IFormView {
public:
    virtual ~IFormView() = default;

    virtual std::string HexFileText() const = 0;
    virtual void SetHexFileText(const std::string& text) = 0;
    virtual std::string VhdlFileText() const = 0;
    virtual void SetVhdlFileText(const std::string& text) = 0;

    // -1 (none) to 8. Setting a value outside 0 to 8 leaves no item selected.
    virtual int MemorySizeIndex() const = 0;
    virtual void SetMemorySizeIndex(int index) = 0;

    // The result line: its text and its font size in points. The label
    // sizes itself to its text.
    virtual void SetResultText(const std::string& text) = 0;
    virtual void SetResultFontSize(int points) = 0;

    // A modal message box with one OK button.
    virtual void ShowMessage(const std::string& caption, const std::string& text, TMessageIcon icon) = 0;

    // Runs a modal file dialog; nullopt when the user cancelled.
    virtual std::optional<TFileDialogResult> RunFileDialog(const TFileDialogRequest& request) = 0;
};

// The text an error report shows: a full stop is added unless the message
// already ends in "." or in a character that comes before "." in code order.
std::string ErrorReportText(std::string_view message);

class TFormLogic {
public:
    // FormCreate reads iniFiles.Load and FormClose writes iniFiles.Save (with
    // none to write, it reports that the settings cannot be saved).
    TFormLogic(IFormView& view, TIniFiles iniFiles);

    void btnSelectHexFileClick();
    void btnSetVHDLFileClick();
    void FormCreate();
    void FormClose();
    void btnConvertClick();
    // Files dropped on the window: one file fills the HEX file field.
    void FilesDropped(const std::vector<std::string>& paths);

    // A file dropped on the window: a regular file the HEX dialog's filters
    // take (their extensions in any letter case) goes into the HEX field.
    bool AcceptsDroppedFile(const std::string& path) const;
    void FileDropped(const std::string& path);

    // Runs one handler; an error that escapes it becomes the error report.
    template <class THandler>
    void Run(THandler&& handler) noexcept;

    // The error report: application title, error icon, OK, the "." rule.
    void ReportError(std::string_view message) noexcept;

    bool ResultFontToggle() const { return resultFontToggle_; }
    const TIniFiles& IniFiles() const { return iniFiles_; }

private:
    // A path as the settings held it and as the field showed it then, so a
    // field nobody edited is saved byte for byte even where the toolkit could
    // not show those bytes as they are.
    struct TLoadedText {
        std::string Stored;
        std::string Shown;
    };
    static std::string TextToSave(const std::optional<TLoadedText>& loaded, std::string shown);

    IFormView& view_;
    TIniFiles iniFiles_;
    bool resultFontToggle_ = false;
    TFileDialogRequest openDialog_;
    TFileDialogRequest saveDialog_;
    std::optional<TLoadedText> hexLoaded_;
    std::optional<TLoadedText> vhdlLoaded_;
};

template <class THandler>
void TFormLogic::Run(THandler&& handler) noexcept
{
    try {
        std::forward<THandler>(handler)();
    } catch (const std::exception& error) {
        ReportError(error.what());
    } catch (...) {
        ReportError("Unknown error");
    }
}

} // namespace romwright::app
