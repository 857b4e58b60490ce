#include "MainRomwright.hpp"

#include "romwright/app/form_design.hpp"
#include "romwright/run_texts.hpp"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QTimer>

#include <initializer_list>
#include <string>
#include <utility>

// Resources sit in a static library, whose unreferenced initializers the
// linker would drop.
static void InitRomwrightResources()
{
    Q_INIT_RESOURCE(romwright);
}

TForm1* Form1 = nullptr;

namespace {

namespace app = romwright::app;

using app::design::ComboItemHeight;
using app::design::ComboVisibleItems;
using app::design::ResultFontPoints;
using app::design::WindowFontPoints;
constexpr double SmallestWindowFontPoints = 6.0;
// Room kept between the end of "Memory Size:" and the list.
constexpr int LabelGap = 2;
constexpr const char* MemorySizeCaption = app::design::LbMemorySize.Text;
constexpr const char* DesignFamily = app::design::FontFamily;
// The result line's longest texts: both must show whole at its larger size.
// A record reaches at most 0xFFFF + 255; the sizes with the most digits.
const std::string LongestResults[] = {romwright::DoneText(32767, 32768),
                                      romwright::TooSmallText(16384, 0xFFFF + 255)};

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

// The window's font while its controls are made, the first one FitFonts
// tries: made in the platform's font, each control would load that font and
// lay out its text in it, only to be given the fitted font right after.
QWidget* InDesignFont(QWidget* window)
{
    QFont font(QString::fromUtf8(DesignFamily), WindowFontPoints);
    font.setStretch(100);
    window->setFont(font);
    return window;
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

int PrepareApplication(const QString& fontFile)
{
    // Lets the desktop match the window to romwright.desktop and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("romwright"));
    // Romwright keeps one settings file. Qt's own (the file dialogs' history,
    // QtProject.conf) would go where nothing can be made, so the dialogs
    // remember only while the program runs.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
    if (QFontDatabase::families().contains(QString::fromUtf8(DesignFamily), Qt::CaseInsensitive)) return -1;
    return QFontDatabase::addApplicationFont(fontFile);
}

TForm1::TForm1(romwright::TIniFiles iniFiles, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      btnSelectHexFile(new QPushButton(QString::fromUtf8(app::design::SelectHexFile.Text), InDesignFont(this))),
      editSelectHexFile(new QLineEdit(QString::fromUtf8(app::design::EditHexFile.Text), this)),
      btnSetVHDLFile(new QPushButton(QString::fromUtf8(app::design::SetVHDLFile.Text), this)),
      editSetVHDLFile(new QLineEdit(QString::fromUtf8(app::design::EditVHDLFile.Text), this)),
      btnConvert(new QPushButton(QString::fromUtf8(app::design::Convert.Text), this)),
      comboMemorySize(new QComboBox(this)),
      lbMemorySize(new QLabel(this)),
      lbResult(new QLabel(this)),
      logic_(*this, std::move(iniFiles)), dialogStartFolder_(QDir::currentPath())
{
    InitRomwrightResources();

    setWindowTitle(QString::fromUtf8(app::ApplicationTitle));
    setFixedSize(app::design::ClientWidth, app::design::ClientHeight);

    namespace design = app::design;
    const auto place = [](QWidget* control, const design::TControl& designed) {
        control->setGeometry(designed.Place.Left, designed.Place.Top, designed.Place.Width, designed.Place.Height);
    };
    place(btnSelectHexFile, design::SelectHexFile);
    place(editSelectHexFile, design::EditHexFile);
    place(btnSetVHDLFile, design::SetVHDLFile);
    place(editSetVHDLFile, design::EditVHDLFile);
    place(btnConvert, design::Convert);
    place(comboMemorySize, design::MemorySize);
    // Labels keep only their corner: they size themselves to their text.
    lbMemorySize->move(design::LbMemorySize.Place.Left, design::LbMemorySize.Place.Top);
    lbResult->move(design::LbResult.Place.Left, design::LbResult.Place.Top);

    // Enter presses only the focused button (see eventFilter), never a default.
    for (QPushButton* button : {btnSelectHexFile, btnSetVHDLFile, btnConvert}) {
        button->setAutoDefault(false);
        button->setDefault(false);
        button->installEventFilter(this);
    }
    for (QWidget* control : std::initializer_list<QWidget*>{editSelectHexFile, editSetVHDLFile, comboMemorySize})
        control->installEventFilter(this);
    // The window is the one drop target: a drop on a path field reaches it too.
    setAcceptDrops(true);
    editSelectHexFile->setAcceptDrops(false);
    editSetVHDLFile->setAcceptDrops(false);

    comboMemorySize->setEditable(false);
    comboMemorySize->setMaxVisibleItems(ComboVisibleItems);
    for (const char* item : app::design::MemorySizeItems) comboMemorySize->addItem(QString::fromUtf8(item));
    comboMemorySize->setCurrentIndex(0);

    for (QLabel* label : {lbMemorySize, lbResult}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(false);
    }
    FitFonts();
    // Every control holds its own font now; the window goes back to the
    // platform's, which the dialogs and message boxes take.
    setFont(QFont());
    SetLabelText(*lbMemorySize, QString::fromUtf8(MemorySizeCaption));
    SetLabelText(*lbResult, QString::fromUtf8(app::design::LbResult.Text));

    setTabOrder(btnSelectHexFile, editSelectHexFile);
    setTabOrder(editSelectHexFile, btnSetVHDLFile);
    setTabOrder(btnSetVHDLFile, editSetVHDLFile);
    setTabOrder(editSetVHDLFile, btnConvert);
    setTabOrder(btnConvert, comboMemorySize);

    connect(btnSelectHexFile, &QPushButton::clicked, this, [this] { logic_.Run([this] { btnSelectHexFileClick(); }); });
    connect(btnSetVHDLFile, &QPushButton::clicked, this, [this] { logic_.Run([this] { btnSetVHDLFileClick(); }); });
    connect(btnConvert, &QPushButton::clicked, this, [this] { logic_.Run([this] { btnConvertClick(); }); });

    logic_.Run([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!shown_) {
        shown_ = true;
        // Runs once the window is on its way to the screen.
        QTimer::singleShot(0, this, [this] { CompleteAfterShow(); });
    }
}

void TForm1::CompleteAfterShow()
{
    // The icon's four sizes are read and handed to the window manager.
    QIcon icon;
    for (int size : {32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/romwright-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // The list's rows at their height: setting it builds the whole drop-down
    // list, which only a click or key can open.
    comboMemorySize->setItemDelegate(new TFixedHeightItemDelegate(ComboItemHeight, comboMemorySize));
}

void TForm1::btnSelectHexFileClick() { logic_.btnSelectHexFileClick(); }
void TForm1::btnSetVHDLFileClick() { logic_.btnSetVHDLFileClick(); }
void TForm1::FormCreate() { logic_.FormCreate(); }
void TForm1::FormClose() { logic_.FormClose(); }
void TForm1::btnConvertClick() { logic_.btnConvertClick(); }

std::string TForm1::HexFileText() const { return editSelectHexFile->text().toStdString(); }
void TForm1::SetHexFileText(const std::string& text) { editSelectHexFile->setText(QString::fromStdString(text)); }
std::string TForm1::VhdlFileText() const { return editSetVHDLFile->text().toStdString(); }
void TForm1::SetVhdlFileText(const std::string& text) { editSetVHDLFile->setText(QString::fromStdString(text)); }
int TForm1::MemorySizeIndex() const { return comboMemorySize->currentIndex(); }
void TForm1::SetMemorySizeIndex(int index) { comboMemorySize->setCurrentIndex(index); }
void TForm1::SetResultText(const std::string& text) { SetLabelText(*lbResult, QString::fromStdString(text)); }

void TForm1::SetResultFontSize(int points)
{
    // resultFont_ may stand smaller than the design size where it had to fit.
    QFont font = resultFont_;
    font.setPointSizeF(resultFont_.pointSizeF() * points / ResultFontPoints);
    SetLabelFont(*lbResult, font);
}

void TForm1::ShowMessage(const std::string& caption, const std::string& text, app::TMessageIcon icon)
{
    ShowMessageBox(QString::fromStdString(caption), QString::fromStdString(text),
                   icon == app::TMessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
}

QFileDialog& TForm1::FileDialog(app::TFileDialogRequest::TKind kind)
{
    const bool open = kind == app::TFileDialogRequest::TKind::Open;
    QFileDialog*& dialog = open ? openDialogHex_ : saveDialogVHDL_;
    if (dialog != nullptr) return *dialog;
    dialog = new QFileDialog(this, QString(), dialogStartFolder_);
    if (open) {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // The input may be named before it exists; Convert reports it if missing.
        dialog->setFileMode(QFileDialog::AnyFile);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->setDefaultSuffix(QString()); // the handler alone adds ".vhd"
    }
    // Filters show their names; the patterns still select the files.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    return *dialog;
}

std::optional<app::TFileDialogResult> TForm1::RunFileDialog(const app::TFileDialogRequest& request)
{
    QFileDialog& dialog = FileDialog(request.Kind);
    QStringList filters;
    for (const app::TFileFilter& filter : request.Filters)
        filters << QStringLiteral("%1 (%2)").arg(QString::fromStdString(filter.Name),
                                                 QString::fromStdString(filter.Pattern));
    if (dialog.nameFilters() != filters) dialog.setNameFilters(filters);
    // Offer what was last accepted, whatever a cancelled run left behind.
    dialog.selectFile(request.FileName ? QString::fromStdString(*request.FileName) : QString());
    dialog.selectNameFilter(filters.value(request.FilterIndex));
    const std::optional<QString> accepted = ExecuteFileDialog(dialog);
    if (!accepted) return std::nullopt;
    // With the details hidden Qt names the selected filter by its name alone.
    const QString selected = dialog.selectedNameFilter();
    int filterIndex = -1;
    for (int i = 0; i < static_cast<int>(request.Filters.size()) && filterIndex < 0; ++i)
        if (selected == filters[i] || selected == QString::fromStdString(request.Filters[i].Name)) filterIndex = i;
    return app::TFileDialogResult{QDir::toNativeSeparators(*accepted).toStdString(), filterIndex};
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

void TForm1::closeEvent(QCloseEvent* event)
{
    logic_.Run([this] { FormClose(); });
    // Settings that cannot be written are reported but never keep the window open.
    event->accept();
}

QString TForm1::DroppedFile(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.constFirst().isLocalFile()) return {};
    return QDir::toNativeSeparators(urls.constFirst().toLocalFile());
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    const QString file = DroppedFile(event->mimeData());
    if (!file.isEmpty() && logic_.AcceptsDroppedFile(file.toStdString()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QString file = DroppedFile(event->mimeData());
    if (file.isEmpty() || !logic_.AcceptsDroppedFile(file.toStdString())) {
        event->ignore();
        return;
    }
    logic_.Run([&] { logic_.FileDropped(file.toStdString()); });
    event->acceptProposedAction();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Alt with a key that is no accelerator (those arrive as shortcuts) types
    // nothing and picks no list entry, as on Windows. AltGr, sent as Ctrl+Alt
    // there, still types.
    if (event->type() == QEvent::KeyPress && (watched == editSelectHexFile || watched == editSetVHDLFile ||
                                              watched == comboMemorySize)) {
        const auto* const key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if ((modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier) && !key->text().isEmpty() &&
            key->text().front().isPrint())
            return true;
    }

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

void TForm1::FitFonts()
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
    QFont font(QString::fromUtf8(DesignFamily), WindowFontPoints);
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

    // The result line alike, measured as the label sizes itself: its longest
    // texts must show whole at its larger size.
    const auto resultFits = [this](const QFont& candidate) {
        SetLabelFont(*lbResult, candidate);
        for (const std::string& text : LongestResults) {
            SetLabelText(*lbResult, QString::fromStdString(text));
            if (lbResult->x() + lbResult->width() > width()) return false;
        }
        return true;
    };
    resultFont_ = QFont(QString::fromUtf8(DesignFamily), ResultFontPoints);
    [&] {
        for (int stretch : {100, 94, 88, 82, 76, 70}) {
            resultFont_.setStretch(stretch);
            if (resultFits(resultFont_)) return;
        }
        for (double points = ResultFontPoints - 0.5; points >= SmallestWindowFontPoints; points -= 0.5) {
            resultFont_.setPointSizeF(points);
            if (resultFits(resultFont_)) return;
        }
    }();
    SetLabelFont(*lbResult, resultFont_);
}
