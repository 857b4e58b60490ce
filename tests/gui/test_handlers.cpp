// The three buttons' handlers through the real window: file dialogs,
// conversions and the error report.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include "gui_test_support.hpp"
#include "romwright/errors.hpp"

namespace {

// One Intel HEX data record with a correct checksum.
QByteArray DataRecord(int address, const QList<int>& bytes)
{
    QByteArray record = QString::asprintf(":%02X%04X00", int(bytes.size()), address).toLatin1();
    int sum = int(bytes.size()) + (address >> 8) + (address & 0xFF);
    for (int byte : bytes) {
        record += QString::asprintf("%02X", byte).toLatin1();
        sum += byte;
    }
    return record + QString::asprintf("%02X\r\n", (-sum) & 0xFF).toLatin1();
}

const QByteArray EndRecord = ":00000001FF\r\n";

QString Done(int maxAddr, int bytes)
{
    return QStringLiteral("Done! Max used addr is %1 (dec), memory size is %2 bytes.").arg(maxAddr).arg(bytes);
}

QString TooSmall(int bytes, int maxAddr)
{
    return QStringLiteral("Memory size %1 bytes is too small. Max addr is %2.").arg(bytes).arg(maxAddr);
}

} // namespace

class THandlersTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A window whose fields name an input holding one byte at maxAddr and an
    // output rom.vhd in the test folder.
    void Prepare(TTestForm& form, const QString& name, int maxAddr)
    {
        WriteTextFile(Path(name + ".hex"), DataRecord(0x10, {1, 2}) + DataRecord(maxAddr, {0x5A}) + EndRecord);
        form.editSelectHexFile->setText(Path(name + ".hex"));
        form.editSetVHDLFile->setText(Path(name + ".vhd"));
    }

private slots:
    void conversionBySizeIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("maxAddr");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("addrSizeLine"); // empty: nothing written
        QTest::newRow("none selected counts as 128 bytes")
            << -1 << 127 << Done(127, 128) << "    constant AddrSize : natural := 7;";
        QTest::newRow("none selected, one byte too far") << -1 << 128 << TooSmall(128, 128) << "";
        QTest::newRow("1 kbyte") << 3 << 1023 << Done(1023, 1024) << "    constant AddrSize : natural := 10;";
        QTest::newRow("16 kbytes, too small") << 7 << 16384 << TooSmall(16384, 16384) << "";
        QTest::newRow("the empty ninth item")
            << 8 << 32767 << Done(32767, 32768) << "    constant AddrSize : natural := 15;";
    }

    void conversionBySizeIndex()
    {
        QFETCH(int, index);
        QFETCH(int, maxAddr);
        QFETCH(QString, result);
        QFETCH(QString, addrSizeLine);
        TTestForm form(Path("romwright.ini"));
        const QString name = QStringLiteral("rom%1_%2").arg(index + 1).arg(maxAddr);
        Prepare(form, name, maxAddr);
        form.comboMemorySize->setCurrentIndex(index);

        form.btnConvert->click();

        QVERIFY(form.Messages.empty());
        QCOMPARE(form.lbResult->text(), result);
        const QStringList lines = FileLines(Path(name + ".vhd"));
        if (addrSizeLine.isEmpty()) {
            QVERIFY(!QFileInfo::exists(Path(name + ".vhd")));
        } else {
            QCOMPARE(lines.value(3), QStringLiteral("entity %1 is").arg(name));
            QVERIFY(lines.contains(addrSizeLine));
            QVERIFY(lines.contains(QStringLiteral("      when %1 => MemData <= 90;").arg(maxAddr)));
        }
    }

    // The result line's font alternates 9, 10, 9 over written runs only; no
    // other outcome touches it, nor the label's place.
    void resultFontAlternatesOverWrittenRuns()
    {
        TTestForm form(Path("romwright.ini"));
        form.show();
        Prepare(form, "fits", 100);
        WriteTextFile(Path("far.hex"), DataRecord(0x4000, {1}));
        WriteTextFile(Path("bad.hex"), ":01000000ZZ00\r\n");
        const QString fits = Path("fits.hex");
        const QString out = form.editSetVHDLFile->text();

        struct TStep {
            QString Input;
            int PointSize;
            QString Text; // empty: as before
        };
        const QList<TStep> steps = {
            {fits, 9, Done(100, 128)},
            {Path("far.hex"), 9, TooSmall(128, 16384)},
            {fits, 10, Done(100, 128)},
            {Path("missing.hex"), 10, QString()},
            {Path("bad.hex"), 10, QString()},
            {fits, 9, Done(100, 128)},
            {fits, 10, Done(100, 128)},
        };
        QString shown = form.lbResult->text();
        for (const TStep& step : steps) {
            form.editSelectHexFile->setText(step.Input);
            form.btnConvert->click();
            if (!step.Text.isEmpty()) shown = step.Text;
            QCOMPARE(form.lbResult->text(), shown);
            QCOMPARE(form.lbResult->font().pointSize(), step.PointSize);
            QCOMPARE(form.lbResult->pos(), QPoint(312, 78));
            QCOMPARE(form.lbResult->size(), form.lbResult->sizeHint());
            QCOMPARE(form.size(), QSize(707, 121));
        }
        QCOMPARE(form.Messages.size(), std::size_t(2));
    }

    void missingInputShowsPlainBox_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("no such file") << "missing.hex";
        QTest::newRow("a folder") << "folder.hex";
    }

    void missingInputShowsPlainBox()
    {
        QFETCH(QString, input);
        QVERIFY(QDir(Path(QString())).mkpath(QStringLiteral("folder.hex")));
        TTestForm form(Path("romwright.ini"));
        form.editSelectHexFile->setText(Path(input));
        form.editSetVHDLFile->setText(Path("untouched.vhd"));

        form.btnConvert->click();

        QCOMPARE(form.Messages.size(), std::size_t(1));
        QCOMPARE(form.Messages[0].Caption, Title);
        QCOMPARE(form.Messages[0].Icon, QMessageBox::NoIcon);
        QCOMPARE(form.Messages[0].Text,
                 QStringLiteral("The file \"%1\" not exists. Select the valid file name, please.").arg(Path(input)));
        QCOMPARE(form.lbResult->text(), QStringLiteral("     "));
        QVERIFY(!QFileInfo::exists(Path("untouched.vhd")));
    }

    void conversionErrorIsReported()
    {
        TTestForm form(Path("romwright.ini"));
        WriteTextFile(Path("broken.hex"), DataRecord(0, {1}) + ":01000100ZZ00\r\n");
        form.editSelectHexFile->setText(Path("broken.hex"));
        form.editSetVHDLFile->setText(Path("broken.vhd"));

        form.btnConvert->click();

        QCOMPARE(form.Messages.size(), std::size_t(1));
        QCOMPARE(form.Messages[0].Caption, Title);
        QCOMPARE(form.Messages[0].Icon, QMessageBox::Critical);
        QCOMPARE(form.Messages[0].Text, QStringLiteral("''$ZZ'' is not a valid integer value."));
        QVERIFY(!QFileInfo::exists(Path("broken.vhd")));
        QCOMPARE(form.lbResult->text(), QStringLiteral("     "));
    }

    // An error escaping any handler becomes the error box; a full stop is
    // added unless the text ends in "." or a character before it.
    void escapingErrorIsReported_data()
    {
        QTest::addColumn<bool>("ownError");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ends in a letter") << true << "Unable to write to /x/romwright.ini"
                                          << "Unable to write to /x/romwright.ini.";
        QTest::newRow("ends in a full stop") << true << "Stream write error." << "Stream write error.";
        QTest::newRow("ends in a blank") << false << "trailing blank " << "trailing blank ";
        QTest::newRow("ends in a bracket") << false << "I/O error (32)" << "I/O error (32)";
        QTest::newRow("ends in a quote") << true << "Cannot create file \"a\"" << "Cannot create file \"a\"";
        QTest::newRow("ends in a digit") << false << "I/O error 32" << "I/O error 32.";
        QTest::newRow("ends beyond ASCII") << false << "Fehler bei Größe" << "Fehler bei Größe.";
    }

    void escapingErrorIsReported()
    {
        QFETCH(bool, ownError);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        TTestForm form(Path("romwright.ini"));
        form.show();
        form.editSelectHexFile->setText(QStringLiteral("typed by hand"));
        form.AnswerDialog = [&](QFileDialog&) -> std::optional<QString> {
            if (ownError) throw romwright::ERomwrightError(message.toStdString());
            throw std::runtime_error(message.toStdString());
        };

        form.btnSelectHexFile->click();

        QCOMPARE(form.Messages.size(), std::size_t(1));
        QCOMPARE(form.Messages[0].Caption, Title);
        QCOMPARE(form.Messages[0].Icon, QMessageBox::Critical);
        QCOMPARE(form.Messages[0].Text, shown);
        // The window goes on as it was.
        QVERIFY(form.isVisible());
        QCOMPARE(form.editSelectHexFile->text(), QStringLiteral("typed by hand"));
        form.AnswerDialog = [&](QFileDialog&) { return std::optional<QString>(Path("next.hex")); };
        form.btnSelectHexFile->click();
        QCOMPARE(form.editSelectHexFile->text(), Path("next.hex"));
    }

    void cancelledDialogsChangeNothing()
    {
        TTestForm form(Path("romwright.ini"));
        form.editSelectHexFile->setText(QStringLiteral(" typed input "));
        form.editSetVHDLFile->setText(QStringLiteral("typed output"));

        form.btnSelectHexFile->click();
        form.btnSetVHDLFile->click();

        QCOMPARE(form.DialogRuns, (std::vector<QFileDialog*>{form.OpenDialogHex, form.SaveDialogVHDL}));
        QCOMPARE(form.editSelectHexFile->text(), QStringLiteral(" typed input "));
        QCOMPARE(form.editSetVHDLFile->text(), QStringLiteral("typed output"));
        QVERIFY(form.Messages.empty());
    }

    void acceptedNamesFillFields_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("field");
        QTest::newRow("open: a file that does not exist") << false << "nothing/yet.hex" << "nothing/yet.hex";
        QTest::newRow("open: no .hex added") << false << "data.ihx" << "data.ihx";
        QTest::newRow("save: rom") << true << "rom" << "rom.vhd";
        QTest::newRow("save: rom.vhd") << true << "rom.vhd" << "rom.vhd";
        QTest::newRow("save: ROM.VHD") << true << "ROM.VHD" << "ROM.VHD";
        QTest::newRow("save: rom.Vhd") << true << "rom.Vhd" << "rom.Vhd";
        QTest::newRow("save: rom.vhdl") << true << "rom.vhdl" << "rom.vhdl.vhd";
        QTest::newRow("save: rom.vhd.txt") << true << "rom.vhd.txt" << "rom.vhd.txt.vhd";
    }

    void acceptedNamesFillFields()
    {
        QFETCH(bool, save);
        QFETCH(QString, accepted);
        QFETCH(QString, field);
        TTestForm form(Path("romwright.ini"));
        form.AnswerDialog = [&](QFileDialog&) { return std::optional<QString>(Path(accepted)); };

        (save ? form.btnSetVHDLFile : form.btnSelectHexFile)->click();

        QCOMPARE((save ? form.editSetVHDLFile : form.editSelectHexFile)->text(),
                 QDir::toNativeSeparators(Path(field)));
    }

    // Each dialog offers its last accepted file and filter, never the field's
    // text and never what a cancelled run left in it.
    void dialogsRememberLastAccepted_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("open") << false;
        QTest::newRow("save") << true;
    }

    void dialogsRememberLastAccepted()
    {
        QFETCH(bool, save);
        TTestForm form(Path("romwright.ini"));
        QPushButton* const button = save ? form.btnSetVHDLFile : form.btnSelectHexFile;
        QLineEdit* const edit = save ? form.editSetVHDLFile : form.editSelectHexFile;
        const QString suffix = save ? QStringLiteral(".vhd") : QStringLiteral(".hex");
        const QString first = Path("first" + suffix);
        const QString other = Path("other" + suffix);
        WriteTextFile(first, {});
        WriteTextFile(other, {});
        QDir(Path(QString())).mkpath(QStringLiteral("elsewhere"));

        QStringList offered;
        QStringList offeredFilters;
        QList<std::optional<QString>> answers;
        form.AnswerDialog = [&](QFileDialog& dialog) {
            offered << dialog.selectedFiles().value(0);
            offeredFilters << dialog.selectedNameFilter();
            // What the user does in the dialog before answering.
            dialog.selectNameFilter(dialog.nameFilters().constLast());
            dialog.selectFile(other);
            return answers.takeFirst();
        };

        answers = {first, std::nullopt, std::nullopt};
        button->click();
        edit->setText(Path("elsewhere/typed" + suffix));
        button->click();
        button->click();

        const QString firstFilter = save ? QStringLiteral("VHDL files (*.vhd)") : QStringLiteral("Intel HEX files (*.hex)");
        const QString lastFilter = save ? firstFilter : QStringLiteral("Actel IHX files (*.ihx)");
        QCOMPARE(offered.size(), 3);
        QVERIFY(offered[0] != first);
        QCOMPARE(offered[1], first);
        QCOMPARE(offered[2], first);
        QCOMPARE(offeredFilters, (QStringList{firstFilter, lastFilter, lastFilter}));
        QCOMPARE(edit->text(), Path("elsewhere/typed" + suffix));
    }

    // Keyboard only: type both paths, pick a size, Alt+C.
    void typedPathsConvertFromKeyboard()
    {
        TTestForm form(Path("romwright.ini"));
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        WriteTextFile(Path("typed.hex"), DataRecord(200, {7}) + EndRecord);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.editSelectHexFile);
        QTest::keyClick(form.editSelectHexFile, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.editSelectHexFile, Path("typed.hex"));
        QTest::keyClick(form.editSelectHexFile, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.editSetVHDLFile);
        QTest::keyClick(form.editSetVHDLFile, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.editSetVHDLFile, Path("typed.vhd"));
        QTest::keyClick(form.editSetVHDLFile, Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.comboMemorySize);
        QTest::keyClick(form.comboMemorySize, Qt::Key_Down);
        QTest::keyClick(form.comboMemorySize, Qt::Key_C, Qt::AltModifier);

        QVERIFY(form.Messages.empty());
        QCOMPARE(form.lbResult->text(), Done(200, 256));
        QVERIFY(FileLines(Path("typed.vhd")).contains(QStringLiteral("      when 200 => MemData <= 7;")));
    }
};

QTEST_MAIN(THandlersTest)
#include "test_handlers.moc"
