#pragma once
// The main window: two file choosers, the Convert button, the memory size
// list and the result line. What its handlers decide lives in the shared
// TFormLogic; the window moves texts between it and the controls.
#include <QFont>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "romwright/app/form_logic.hpp"
#include "romwright/app/settings_path.hpp"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QShowEvent;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

// Wine's free Tahoma, made to the metrics of the window's design font.
inline constexpr char WineTahomaFile[] = "/usr/share/wine/fonts/tahoma.ttf";

// What start-up does before the window is built: the desktop entry's name, no
// settings file of Qt's own and, when the system has no Tahoma, the font from
// fontFile. Gives the loaded font's id, or -1 when nothing was loaded.
int PrepareApplication(const QString& fontFile = QString::fromUtf8(WineTahomaFile));

class TForm1 : public QWidget, public romwright::app::IFormView {
    Q_OBJECT

public:
    // Where FormCreate reads and FormClose writes the settings.
    explicit TForm1(romwright::TIniFiles iniFiles = romwright::GetIniFiles(), QWidget* parent = nullptr);
    ~TForm1() override;

    QPushButton* const btnSelectHexFile;
    QLineEdit* const editSelectHexFile;
    QPushButton* const btnSetVHDLFile;
    QLineEdit* const editSetVHDLFile;
    QPushButton* const btnConvert;
    QComboBox* const comboMemorySize;
    QLabel* const lbMemorySize;
    QLabel* const lbResult;

    // The file dialogs, built on their first run (building one costs more than
    // the rest of the window) and kept, with all they remember, from then on;
    // nullptr until then.
    QFileDialog* OpenDialogHex() const { return openDialogHex_; }
    QFileDialog* SaveDialogVHDL() const { return saveDialogVHDL_; }

    // Forward to the shared logic. They may throw; the connections around
    // them report what escapes.
    void btnSelectHexFileClick();
    void btnSetVHDLFileClick();
    void FormCreate();
    void FormClose();
    void btnConvertClick();

    // The view the shared logic works on.
    std::string HexFileText() const override;
    void SetHexFileText(const std::string& text) override;
    std::string VhdlFileText() const override;
    void SetVhdlFileText(const std::string& text) override;
    int MemorySizeIndex() const override;
    void SetMemorySizeIndex(int index) override;
    void SetResultText(const std::string& text) override;
    void SetResultFontSize(int points) override;
    void ShowMessage(const std::string& caption, const std::string& text,
                     romwright::app::TMessageIcon icon) override;
    std::optional<romwright::app::TFileDialogResult> RunFileDialog(
        const romwright::app::TFileDialogRequest& request) override;

protected:
    // Shows the dialog modally; the accepted path, or nullopt when cancelled.
    // Tests replace the modal loop here.
    virtual std::optional<QString> ExecuteFileDialog(QFileDialog& dialog);
    // Shows a modal message box with one OK button. Tests record it instead.
    virtual void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon);

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A HEX file dropped anywhere on the window fills the HEX field.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitFonts();
    // What the first frame does not need: the window icon and the list's
    // row height, set once the window is shown.
    void CompleteAfterShow();
    QFileDialog& FileDialog(romwright::app::TFileDialogRequest::TKind kind);
    // The one local file a drop carries, as the HEX field shows paths; empty
    // for anything else.
    static QString DroppedFile(const QMimeData* data);

    romwright::app::TFormLogic logic_;
    // The result line's family and width; its size comes from the logic.
    QFont resultFont_;
    bool shown_ = false;
    QFileDialog* openDialogHex_ = nullptr;
    QFileDialog* saveDialogVHDL_ = nullptr;
    // Where both dialogs first open, whatever the other one visited since:
    // the working folder at start-up, as when they were built with the window.
    QString dialogStartFolder_;
};

// The one main window of the program, set by the start-up.
extern TForm1* Form1;
