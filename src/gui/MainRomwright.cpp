#include "MainRomwright.hpp"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>

#include <exception>
#include <initializer_list>
#include <utility>

#include "ErrorReport.hpp"
#include "romwright/conversion.hpp"
#include "romwright/ini_file.hpp"

// Resources sit in a static library, whose unreferenced initializers the
// linker would drop.
static void InitRomwrightResources()
{
    Q_INIT_RESOURCE(romwright);
}

TForm1* Form1 = nullptr;

namespace {

constexpr char SettingsSection[] = "Layout";
constexpr int ComboItemHeight = 16;
constexpr int ComboVisibleItems = 9;
constexpr int WindowFontPoints = 8;
constexpr int ResultFontPoints = 10;
constexpr double SmallestWindowFontPoints = 6.0;
// Room kept between the end of "Memory Size:" and the list.
constexpr int LabelGap = 2;
constexpr char MemorySizeCaption[] = "Memory Size:";

// Rows of the memory size list at a fixed height, as the list's item height.
class TFixedHeightItemDelegate : public QStyledItemDelegate {
public:
    TFixedHeightItemDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

private:
    int height_;
};

// Labels keep their top-left corner and take the extent of their one-line
// text, so a long text runs to the window's edge and is cut there.
void SetLabelText(QLabel& label, const QString& text)
{
    label.setText(text);
    label.adjustSize();
}

void SetLabelFont(QLabel& label, const QFont& font)
{
    label.setFont(font);
    label.adjustSize();
}

QString WithoutMnemonic(const QString& caption)
{
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&') && ++i == caption.size()) break;
        text += caption[i];
    }
    return text;
}

} // namespace

TForm1::TForm1(std::string iniFileName, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      btnSelectHexFile(new QPushButton(QStringLiteral("Select &Hex File"), this)),
      editSelectHexFile(new QLineEdit(QStringLiteral("Select Hex File"), this)),
      OpenDialogHex(new QFileDialog(this)),
      btnSetVHDLFile(new QPushButton(QStringLiteral("Set &VHDL File"), this)),
      editSetVHDLFile(new QLineEdit(QStringLiteral("Set VHDL File"), this)),
      SaveDialogVHDL(new QFileDialog(this)),
      btnConvert(new QPushButton(QStringLiteral("&Convert"), this)),
      comboMemorySize(new QComboBox(this)),
      lbMemorySize(new QLabel(this)),
      lbResult(new QLabel(this)),
      iniFileName_(std::move(iniFileName))
{
    InitRomwrightResources();

    setWindowTitle(QString::fromUtf8(ApplicationTitle));
    setFixedSize(707, 121);
    QIcon icon;
    for (int size : {32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/romwright-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);

    btnSelectHexFile->setGeometry(16, 20, 97, 25);
    editSelectHexFile->setGeometry(119, 22, 578, 21);
    btnSetVHDLFile->setGeometry(16, 49, 97, 25);
    editSetVHDLFile->setGeometry(119, 51, 578, 21);
    btnConvert->setGeometry(16, 80, 97, 25);
    comboMemorySize->setGeometry(205, 78, 89, 22);
    lbMemorySize->move(135, 83);
    lbResult->move(312, 78);

    // Enter presses only the focused button (see eventFilter), never a default.
    for (QPushButton* button : {btnSelectHexFile, btnSetVHDLFile, btnConvert}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
    }

    OpenDialogHex->setAcceptMode(QFileDialog::AcceptOpen);
    // The input may be named before it exists; Convert reports it if missing.
    OpenDialogHex->setFileMode(QFileDialog::AnyFile);
    OpenDialogHex->setNameFilters({QStringLiteral("Intel HEX files (*.hex)"), QStringLiteral("Actel IHX files (*.ihx)")});
    openDialogMemory_.NameFilter = OpenDialogHex->nameFilters().constFirst();

    SaveDialogVHDL->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialogVHDL->setFileMode(QFileDialog::AnyFile);
    SaveDialogVHDL->setNameFilters({QStringLiteral("VHDL files (*.vhd)")});
    SaveDialogVHDL->setOption(QFileDialog::DontConfirmOverwrite);
    SaveDialogVHDL->setDefaultSuffix(QString()); // the handler alone adds ".vhd"
    saveDialogMemory_.NameFilter = SaveDialogVHDL->nameFilters().constFirst();

    comboMemorySize->setEditable(false);
    comboMemorySize->setMaxVisibleItems(ComboVisibleItems);
    comboMemorySize->setItemDelegate(new TFixedHeightItemDelegate(ComboItemHeight, comboMemorySize));
    comboMemorySize->addItems({QStringLiteral("128 bytes"), QStringLiteral("256 bytes"), QStringLiteral("512 bytes"),
                               QStringLiteral("1 kbyte"), QStringLiteral("2 kbytes"), QStringLiteral("4 kbytes"),
                               QStringLiteral("8 kbytes"), QStringLiteral("16 kbytes"), QString()});
    comboMemorySize->setCurrentIndex(0);

    for (QLabel* label : {lbMemorySize, lbResult}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
    }
    FitControlFont();
    SetLabelText(*lbMemorySize, QString::fromUtf8(MemorySizeCaption));
    QFont resultFont(QStringLiteral("Tahoma"), ResultFontPoints);
    SetLabelFont(*lbResult, resultFont);
    SetLabelText(*lbResult, QStringLiteral("     "));

    setTabOrder(btnSelectHexFile, editSelectHexFile);
    setTabOrder(editSelectHexFile, btnSetVHDLFile);
    setTabOrder(btnSetVHDLFile, editSetVHDLFile);
    setTabOrder(editSetVHDLFile, btnConvert);
    setTabOrder(btnConvert, comboMemorySize);

    connect(btnSelectHexFile, &QPushButton::clicked, this, [this] { RunHandler([this] { btnSelectHexFileClick(); }); });
    connect(btnSetVHDLFile, &QPushButton::clicked, this, [this] { RunHandler([this] { btnSetVHDLFileClick(); }); });
    connect(btnConvert, &QPushButton::clicked, this, [this] { RunHandler([this] { btnConvertClick(); }); });

    RunHandler([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::btnSelectHexFileClick()
{
    if (const std::optional<QString> fileName = RunFileDialog(*OpenDialogHex, openDialogMemory_))
        editSelectHexFile->setText(*fileName);
}

void TForm1::btnSetVHDLFileClick()
{
    if (std::optional<QString> fileName = RunFileDialog(*SaveDialogVHDL, saveDialogMemory_)) {
        // An existing rom.vhd must not become rom.vhd.vhd (and entity rom.vhd).
        if (!fileName->endsWith(QStringLiteral(".vhd"), Qt::CaseInsensitive)) fileName->append(QStringLiteral(".vhd"));
        editSetVHDLFile->setText(*fileName);
    }
}

void TForm1::FormCreate()
{
    ResultFontToggle = false;
    const romwright::TIniFile iniFile(iniFileName_);
    editSelectHexFile->setText(
        QString::fromStdString(iniFile.ReadString(SettingsSection, "HexFileName", "Select HEX File Name")));
    editSetVHDLFile->setText(
        QString::fromStdString(iniFile.ReadString(SettingsSection, "VHDLFileName", "Set VHDL File Name")));
    // Unclamped: a value outside the list leaves no item selected.
    comboMemorySize->setCurrentIndex(iniFile.ReadInteger(SettingsSection, "MemorySize", 0));
}

void TForm1::FormClose()
{
    romwright::TIniFile iniFile(iniFileName_);
    iniFile.WriteString(SettingsSection, "HexFileName", editSelectHexFile->text().toStdString());
    iniFile.WriteString(SettingsSection, "VHDLFileName", editSetVHDLFile->text().toStdString());
    iniFile.WriteInteger(SettingsSection, "MemorySize", comboMemorySize->currentIndex());
}

void TForm1::btnConvertClick()
{
    const romwright::TRunResult result =
        romwright::RunConversion(editSelectHexFile->text().toStdString(), editSetVHDLFile->text().toStdString(),
                                 comboMemorySize->currentIndex(), ResultFontToggle);
    const QString text = QString::fromStdString(result.Text);
    switch (result.Outcome) {
    case romwright::TRunOutcome::Written: {
        QFont font = lbResult->font();
        font.setPointSize(result.FontSize);
        SetLabelFont(*lbResult, font);
        SetLabelText(*lbResult, text);
        break;
    }
    case romwright::TRunOutcome::TooSmall:
    case romwright::TRunOutcome::BadEntityName:
        SetLabelText(*lbResult, text);
        break;
    case romwright::TRunOutcome::MissingInput:
        ShowMessageBox(QString::fromUtf8(ApplicationTitle), text, QMessageBox::NoIcon);
        break;
    case romwright::TRunOutcome::Error:
        ReportError(text);
        break;
    }
}

std::optional<QString> TForm1::ExecuteFileDialog(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.constFirst();
}

void TForm1::ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void TForm1::ReportError(const QString& message)
{
    ShowMessageBox(QString::fromUtf8(ApplicationTitle), ErrorReportText(message), QMessageBox::Critical);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    RunHandler([this] { FormClose(); });
    // Settings that cannot be written are reported but never keep the window open.
    event->accept();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    auto* const button = qobject_cast<QPushButton*>(watched);
    if (button == nullptr) return QWidget::eventFilter(watched, event);

    // A mnemonic presses its button where the focus is, without taking it.
    if (event->type() == QEvent::Shortcut) {
        button->click();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        const auto* const key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            button->click();
            return true;
        }
        // While a button has the focus, an accelerator letter alone presses
        // its button, as Alt with it does anywhere.
        if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier) {
            for (QPushButton* target : {btnSelectHexFile, btnSetVHDLFile, btnConvert}) {
                const QKeySequence mnemonic = QKeySequence::mnemonic(target->text());
                if (!mnemonic.isEmpty() && mnemonic[0].key() == key->key()) {
                    target->click();
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

template <class THandler>
void TForm1::RunHandler(THandler&& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        ReportError(QString::fromStdString(error.what()));
    } catch (...) {
        ReportError(QStringLiteral("Unknown error"));
    }
}

std::optional<QString> TForm1::RunFileDialog(QFileDialog& dialog, TDialogMemory& memory)
{
    // Offer what was last accepted, whatever a cancelled run left behind.
    if (memory.FileName) dialog.selectFile(*memory.FileName);
    dialog.selectNameFilter(memory.NameFilter);
    const std::optional<QString> accepted = ExecuteFileDialog(dialog);
    if (!accepted) return std::nullopt;
    memory.FileName = *accepted;
    memory.NameFilter = dialog.selectedNameFilter();
    return QDir::toNativeSeparators(*accepted);
}

void TForm1::FitControlFont()
{
    const auto fits = [this](const QFont& font) {
        const QFontMetrics metrics(font);
        for (QPushButton* button : {btnSelectHexFile, btnSetVHDLFile, btnConvert}) {
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            if (metrics.horizontalAdvance(WithoutMnemonic(button->text())) > contents.width() ||
                metrics.height() > contents.height())
                return false;
        }
        if (lbMemorySize->x() + metrics.horizontalAdvance(QString::fromUtf8(MemorySizeCaption)) + LabelGap >
            comboMemorySize->x())
            return false;
        QStyleOptionComboBox option;
        option.initFrom(comboMemorySize);
        const QRect field = comboMemorySize->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                     QStyle::SC_ComboBoxEditField, comboMemorySize);
        for (int i = 0; i < comboMemorySize->count(); ++i)
            if (metrics.horizontalAdvance(comboMemorySize->itemText(i)) > field.width() - 2) return false;
        return true;
    };

    // Where Tahoma is missing another family stands in, often a wider one:
    // narrow it first, then make it smaller, until every caption shows whole.
    QFont font(QStringLiteral("Tahoma"), WindowFontPoints);
    const auto fitted = [&] {
        for (int stretch : {100, 94, 88, 82, 76}) {
            font.setStretch(stretch);
            if (fits(font)) return font;
        }
        for (double points = WindowFontPoints - 0.5; points >= SmallestWindowFontPoints; points -= 0.5) {
            font.setPointSizeF(points);
            if (fits(font)) return font;
        }
        return font;
    }();
    // Set on the controls, not the window, so dialogs and message boxes keep
    // the platform's font.
    for (QWidget* control : std::initializer_list<QWidget*>{btnSelectHexFile, editSelectHexFile, btnSetVHDLFile,
                                                            editSetVHDLFile, btnConvert, comboMemorySize,
                                                            lbMemorySize})
        control->setFont(fitted);
}
