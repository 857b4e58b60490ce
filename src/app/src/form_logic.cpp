#include "romwright/app/form_logic.hpp"
#include "romwright/app/form_design.hpp"

#include <algorithm>
#include <cstddef>
#include <string>

#include "romwright/app/ini_file.hpp"
#include "romwright/app/settings_path.hpp"
#include "romwright/conversion.hpp"
#include "romwright/errors.hpp"
#include "romwright/platform/files.hpp"
#include "romwright/text.hpp"

namespace romwright::app {

namespace {

constexpr char SettingsSection[] = "Layout";
constexpr char HexFileNameKey[] = "HexFileName";
constexpr char VhdlFileNameKey[] = "VHDLFileName";
constexpr char MemorySizeKey[] = "MemorySize";
constexpr char VhdlSuffix[] = ".vhd";

// Keeps what the user last accepted; an index the view could not tell keeps
// the previous one.
void Remember(TFileDialogRequest& dialog, const TFileDialogResult& accepted)
{
    dialog.FileName = accepted.FileName;
    if (accepted.FilterIndex >= 0 && accepted.FilterIndex < static_cast<int>(dialog.Filters.size()))
        dialog.FilterIndex = accepted.FilterIndex;
}

} // namespace

std::string ErrorReportText(std::string_view message)
{
    // Compared as bytes: every byte of a multi-byte character lies above ".".
    if (message.empty() || static_cast<unsigned char>(message.back()) <= '.') return std::string(message);
    return std::string(message) + '.';
}

TFormLogic::TFormLogic(IFormView& view, TIniFiles iniFiles) : view_(view), iniFiles_(std::move(iniFiles))
{
    openDialog_.Kind = TFileDialogRequest::TKind::Open;
    openDialog_.Filters = {{"Intel HEX files", "*.hex"}, {"Actel IHX files", "*.ihx"}};
    saveDialog_.Kind = TFileDialogRequest::TKind::Save;
    saveDialog_.Filters = {{"VHDL files", "*.vhd"}};
}

void TFormLogic::btnSelectHexFileClick()
{
    if (const std::optional<TFileDialogResult> accepted = view_.RunFileDialog(openDialog_)) {
        Remember(openDialog_, *accepted);
        view_.SetHexFileText(accepted->FileName);
    }
}

void TFormLogic::btnSetVHDLFileClick()
{
    if (const std::optional<TFileDialogResult> accepted = view_.RunFileDialog(saveDialog_)) {
        Remember(saveDialog_, *accepted);
        // An existing rom.vhd must not become rom.vhd.vhd (and entity rom.vhd).
        std::string fileName = accepted->FileName;
        if (!EndsWithNoCaseAscii(fileName, VhdlSuffix)) fileName += VhdlSuffix;
        view_.SetVhdlFileText(fileName);
    }
}

void TFormLogic::FormCreate()
{
    resultFontToggle_ = false;
    hexLoaded_.reset();
    vhdlLoaded_.reset();
    const TIniFile iniFile(iniFiles_.Load);

    std::string hex = iniFile.ReadString(SettingsSection, HexFileNameKey, "Select HEX File Name");
    view_.SetHexFileText(hex);
    hexLoaded_ = TLoadedText{std::move(hex), view_.HexFileText()};

    std::string vhdl = iniFile.ReadString(SettingsSection, VhdlFileNameKey, "Set VHDL File Name");
    view_.SetVhdlFileText(vhdl);
    vhdlLoaded_ = TLoadedText{std::move(vhdl), view_.VhdlFileText()};

    // Unclamped: a value outside the list leaves no item selected.
    view_.SetMemorySizeIndex(iniFile.ReadInteger(SettingsSection, MemorySizeKey, 0));
}

void TFormLogic::FormClose()
{
    if (iniFiles_.Save.empty()) throw EIniFileException("Unable to write to " + iniFiles_.Load);
    EnsureIniFolder(iniFiles_.Save);
    const std::string hexFileName = TextToSave(hexLoaded_, view_.HexFileText());
    const std::string vhdlFileName = TextToSave(vhdlLoaded_, view_.VhdlFileText());
    const std::string memorySize = std::to_string(view_.MemorySizeIndex());
    // One replacement of the file: a failed save never keeps half of it.
    TIniFile iniFile(iniFiles_.Save);
    iniFile.WriteStrings(SettingsSection, {{HexFileNameKey, hexFileName},
                                           {VhdlFileNameKey, vhdlFileName},
                                           {MemorySizeKey, memorySize}});
}

void TFormLogic::btnConvertClick()
{
    const TRunResult result = RunConversion(view_.HexFileText(), view_.VhdlFileText(), view_.MemorySizeIndex());
    switch (result.Outcome) {
    case TRunOutcome::Written:
        view_.SetResultFontSize(resultFontToggle_ ? design::ResultFontPoints : design::ResultFontPointsAlternate);
        view_.SetResultText(result.Text);
        resultFontToggle_ = !resultFontToggle_;
        break;
    case TRunOutcome::TooSmall:
        view_.SetResultText(result.Text);
        break;
    case TRunOutcome::MissingInput:
        view_.ShowMessage(ApplicationTitle, result.Text, TMessageIcon::None);
        break;
    case TRunOutcome::BadEntityName: // too long for the result line
    case TRunOutcome::Error:
        ReportError(result.Text);
        break;
    }
}

bool TFormLogic::AcceptsDroppedFile(const std::string& path) const
{
    if (PathKind(path) != TPathKind::Regular) return false;
    return std::any_of(openDialog_.Filters.begin(), openDialog_.Filters.end(), [&](const TFileFilter& filter) {
        // Patterns are "*.ext".
        return EndsWithNoCaseAscii(path, std::string_view(filter.Pattern).substr(1));
    });
}

void TFormLogic::FileDropped(const std::string& path)
{
    if (AcceptsDroppedFile(path)) view_.SetHexFileText(path);
}

void TFormLogic::FilesDropped(const std::vector<std::string>& paths)
{
    // Several files name no one input: nothing changes.
    if (paths.size() == 1) FileDropped(paths.front());
}

void TFormLogic::ReportError(std::string_view message) noexcept
{
    try {
        view_.ShowMessage(ApplicationTitle, ErrorReportText(message), TMessageIcon::Error);
    } catch (...) {
        // Nothing is left to tell the user with.
    }
}

std::string TFormLogic::TextToSave(const std::optional<TLoadedText>& loaded, std::string shown)
{
    if (loaded && shown == loaded->Shown) return loaded->Stored;
    return shown;
}

} // namespace romwright::app
