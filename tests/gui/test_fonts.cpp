// The window's fonts, with Wine's Tahoma loaded and with a stand-in family:
// every caption and the result line's longest texts show whole.
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include "gui_test_support.hpp"

namespace {

bool SystemHasTahoma()
{
    return QFontDatabase::families().contains(QStringLiteral("Tahoma"), Qt::CaseInsensitive);
}

void CheckEverythingShowsWhole(TTestForm& form)
{
    for (QPushButton* button : {form.btnSelectHexFile, form.btnSetVHDLFile, form.btnConvert}) {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QString caption = button->text().remove(QLatin1Char('&'));
        QVERIFY2(button->fontMetrics().horizontalAdvance(caption) <= contents.width(), qPrintable(caption));
    }
    QVERIFY(form.lbMemorySize->geometry().right() < form.comboMemorySize->x());

    QStyleOptionComboBox option;
    option.initFrom(form.comboMemorySize);
    const QRect field = form.comboMemorySize->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                      QStyle::SC_ComboBoxEditField, form.comboMemorySize);
    for (int i = 0; i < form.comboMemorySize->count(); ++i) {
        const QString item = form.comboMemorySize->itemText(i);
        QVERIFY2(form.comboMemorySize->fontMetrics().horizontalAdvance(item) < field.width(), qPrintable(item));
    }

    for (int points : {10, 9}) {
        form.SetResultFontSize(points);
        for (const char* text : {"Done! Max used addr is 32767 (dec), memory size is 32768 bytes.",
                                 "Memory size 16384 bytes is too small. Max addr is 65790."}) {
            form.SetResultText(text);
            QCOMPARE(form.lbResult->size(), form.lbResult->sizeHint());
            QVERIFY2(form.lbResult->geometry().right() < form.width(), text);
        }
    }
}

} // namespace

class TFontsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString IniPath() const { return dir_.filePath(QStringLiteral("romwright.ini")); }

private slots:
    // Runs first, before any font is loaded into the application.
    void standInFamilyFitted()
    {
        QCOMPARE(PrepareApplication(dir_.filePath(QStringLiteral("no-such-font.ttf"))), -1);
        TTestForm form(IniPath());
        CheckEverythingShowsWhole(form);
    }

    void wineTahomaLoadedWhenMissing()
    {
        if (SystemHasTahoma()) {
            QCOMPARE(PrepareApplication(QString::fromUtf8(WineTahomaFile)), -1);
            QSKIP("this system has a Tahoma of its own");
        }
        QVERIFY2(QFileInfo::exists(QString::fromUtf8(WineTahomaFile)), "fonts-wine is not installed");
        const int id = PrepareApplication(QString::fromUtf8(WineTahomaFile));
        QVERIFY(id >= 0);
        QVERIFY(SystemHasTahoma());
        {
            TTestForm form(IniPath());
            for (QWidget* control : std::initializer_list<QWidget*>{form.btnConvert, form.comboMemorySize,
                                                                    form.lbMemorySize, form.lbResult}) {
                QCOMPARE(QFontInfo(control->font()).family(), QStringLiteral("Tahoma"));
                QCOMPARE(control->font().stretch(), 100); // as designed, not narrowed
            }
            QCOMPARE(form.btnConvert->font().pointSize(), 8);
            QCOMPARE(form.lbResult->font().pointSize(), 10);
            CheckEverythingShowsWhole(form);
            QCOMPARE(form.lbResult->font().pointSize(), 9);
            // A second start-up step loads nothing more.
            QCOMPARE(PrepareApplication(QString::fromUtf8(WineTahomaFile)), -1);
        }
        QVERIFY(QFontDatabase::removeApplicationFont(id));
    }
};

QTEST_MAIN(TFontsTest)
#include "test_fonts.moc"
