#pragma once
// The main window: two file choosers, the Convert button, the memory size
// list and the result line. Conversion and settings live in the core; the
// window only moves texts between them and the controls.
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>

#include "romwright/common.hpp"

class QCloseEvent;
class QComboBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;

// Caption of the window and of every message box.
inline constexpr char ApplicationTitle[] = "Romwright memory content converter";

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // iniFileName is where FormCreate reads and FormClose writes the settings.
    explicit TForm1(std::string iniFileName = romwright::GetIniFileName(), QWidget* parent = nullptr);
    ~TForm1() override;

    QPushButton* const btnSelectHexFile;
    QLineEdit* const editSelectHexFile;
    QFileDialog* const OpenDialogHex;
    QPushButton* const btnSetVHDLFile;
    QLineEdit* const editSetVHDLFile;
    QFileDialog* const SaveDialogVHDL;
    QPushButton* const btnConvert;
    QComboBox* const comboMemorySize;
    QLabel* const lbMemorySize;
    QLabel* const lbResult;

    // Handlers may throw; the connections around them report what escapes.
    void btnSelectHexFileClick();
    void btnSetVHDLFileClick();
    void FormCreate();
    void FormClose();
    void btnConvertClick();

    // Picks the result line's font size; inverted by every written conversion.
    bool ResultFontToggle = false;

protected:
    // Shows the dialog modally; the accepted path, or nullopt when cancelled.
    // Tests replace the modal loop here.
    virtual std::optional<QString> ExecuteFileDialog(QFileDialog& dialog);
    // Shows a modal message box with one OK button. Tests record it instead.
    virtual void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon);

    // The error report: application title, error icon, OK, full-stop rule.
    void ReportError(const QString& message);

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a dialog offers the next time: its last accepted file and filter.
    struct TDialogMemory {
        std::optional<QString> FileName;
        QString NameFilter;
    };

    template <class THandler>
    void RunHandler(THandler&& handler);
    std::optional<QString> RunFileDialog(QFileDialog& dialog, TDialogMemory& memory);
    void FitControlFont();

    std::string iniFileName_;
    TDialogMemory openDialogMemory_;
    TDialogMemory saveDialogMemory_;
};

// The one main window of the program, set by the start-up.
extern TForm1* Form1;
