// The window's wiring to the shared handler logic: clicks reach the handlers,
// and what the logic decides reaches the controls, dialogs, boxes and the
// settings file. What the handlers decide is tested in tests/app.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <stdexcept>

#include "gui_test_support.hpp"

namespace {

// One Intel HEX data record with a correct checksum.
QByteArray DataRecord(int address, const QList<int>& bytes)
{
    // Byte count, four-digit address and record type 00. The address must fit in 16 bits and each
    // byte in 8, because the format widths are minimums and larger values would lengthen the
    // record.
    QByteArray record = QString::asprintf(":%02X%04X00", int(bytes.size()), address).toLatin1();
    // The checksum covers the count and both address bytes as well as the data; type 00 adds
    // nothing to the sum.
    int sum = int(bytes.size()) + (address >> 8) + (address & 0xFF);
    for (int byte : bytes) {
        record += QString::asprintf("%02X", byte).toLatin1();
        sum += byte;
    }
    // The checksum makes the whole record add up to 0 modulo 256. DataRecord(100, {1}) sums to 1 +
    // 0 + 100 + 1 = 102, so the last byte is 154, or 9A, and the record reads :01006400019A.
    return record + QString::asprintf("%02X\r\n", (-sum) & 0xFF).toLatin1();
}

// Count and address are 0 and the type is 01, so the sum is 1 and the checksum FF.
const QByteArray EndRecord = ":00000001FF\r\n";

QString Done(int maxAddr, int bytes)
{
    // The text must match the window's word for word. Done(100, 128) puts 100 at %1 and 128 at %2.
    return QStringLiteral("Done! Max used addr is %1 (dec), memory size is %2 bytes.").arg(maxAddr).arg(bytes);
}

QStringList ComboItems(const QComboBox& combo)
{
    QStringList items;
    for (int i = 0; i < combo.count(); ++i) items << combo.itemText(i);
    return items;
}

} // namespace

// Drives real controls and checks what arrives at the other end: label, message boxes, dialogs or
// files. TTestForm stands between: AnswerDialog supplies the user's part of a dialog run, while
// DialogRuns and Messages record what was opened, so that no test waits for a person.
class TWiringTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int next_ = 0;
    // Names given here are shared by the whole class, and files stay until the run ends. A test
    // that relies on a missing file, such as missing.hex, needs a name that no other test writes.
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // Unlike Path(), gives a new name on each call, so no window loads the settings another test
    // saved.
    QString NewIniPath() { return dir_.filePath(QStringLiteral("romwright%1.ini").arg(++next_)); }

private slots:
    // No test creates this file, so the path names a font that does not exist.
    void initTestCase() { PrepareApplication(Path(QStringLiteral("no-font.ttf"))); }

    // Written runs set the label's text and font; it keeps its corner and
    // takes its text's size, and the window does not grow.
    void resultReachesLabel()
    {
        TTestForm form(NewIniPath());
        form.show();
        // The size list stays at its first item, 128 bytes. Address 100 needs 101 bytes and fits;
        // 0x4000 is 16384 and does not.
        WriteTextFile(Path("fits.hex"), DataRecord(100, {1}) + EndRecord);
        WriteTextFile(Path("far.hex"), DataRecord(0x4000, {1}));
        form.editSetVHDLFile->setText(Path("fits.vhd"));
        QCOMPARE(form.lbResult->font().pointSize(), 10);

        // The same file gives 9 points in the first run and 10 in the third. The font size depends
        // on the runs before it and not just on the result, so the order of these steps matters.
        const QList<std::pair<QString, int>> steps = {{"fits.hex", 9}, {"far.hex", 9}, {"fits.hex", 10}};
        const QStringList texts = {Done(100, 128), QStringLiteral("Memory size 128 bytes is too small. Max addr is 16384."),
                                   Done(100, 128)};
        for (int i = 0; i < steps.size(); ++i) {
            form.editSelectHexFile->setText(Path(steps[i].first));
            form.btnConvert->click();
            QCOMPARE(form.lbResult->text(), texts[i]);
            QCOMPARE(form.lbResult->font().pointSize(), steps[i].second);
            QCOMPARE(form.lbResult->pos(), QPoint(312, 78));
            // Checked after each run, as the texts differ in length and the label has to be
            // resized to each one.
            QCOMPARE(form.lbResult->size(), form.lbResult->sizeHint());
            QCOMPARE(form.size(), QSize(707, 121));
        }
        QVERIFY(form.Messages.empty());
        // Address and value are both written in decimal: the record's byte 1 at address 100
        // becomes this line.
        QVERIFY(FileLines(Path("fits.vhd")).contains(QStringLiteral("      when 100 => MemData <= 1;")));
    }

    void messagesReachBoxes()
    {
        TTestForm form(NewIniPath());
        WriteTextFile(Path("in.hex"), DataRecord(0, {1}));
        form.editSelectHexFile->setText(Path("missing.hex"));
        // The output name is already bad in the first click, yet the box is about the missing
        // input file: the input is checked first. Only when that file exists does the second click
        // get as far as the entity name.
        form.editSetVHDLFile->setText(Path("my-rom.vhd"));
        form.btnConvert->click();
        form.editSelectHexFile->setText(Path("in.hex"));
        form.btnConvert->click();

        QCOMPARE(form.Messages.size(), std::size_t(2));
        QCOMPARE(form.Messages[0].Caption, Title);
        QCOMPARE(form.Messages[0].Icon, QMessageBox::NoIcon);
        QCOMPARE(form.Messages[0].Text, QStringLiteral("The file \"%1\" not exists. Select the valid file name, please.")
                                            .arg(Path("missing.hex")));
        QCOMPARE(form.Messages[1].Caption, Title);
        QCOMPARE(form.Messages[1].Icon, QMessageBox::Critical);
        // The entity name is the output file's name without its extension; the hyphen in it is not
        // allowed in a VHDL identifier.
        QCOMPARE(form.Messages[1].Text, QStringLiteral("Entity name \"my-rom\" is not a valid VHDL identifier. "
                                                       "Choose another output file name."));
        // Both refusals go to boxes only, so the label keeps its initial text and font.
        QCOMPARE(form.lbResult->text(), QStringLiteral("     "));
        QCOMPARE(form.lbResult->font().pointSize(), 10);
    }

    // An error escaping a handler becomes the error box; the window goes on.
    void escapingErrorIsReported()
    {
        TTestForm form(NewIniPath());
        form.show();
        form.editSelectHexFile->setText(QStringLiteral("typed by hand"));
        // The error is thrown while the button's click handler is running its dialog. The return
        // type is spelled out because a lambda that only throws would be deduced as returning
        // void.
        form.AnswerDialog = [](QFileDialog&) -> std::optional<QString> { throw std::runtime_error("I/O error 32"); };

        form.btnSelectHexFile->click();

        QCOMPARE(form.Messages.size(), std::size_t(1));
        QCOMPARE(form.Messages[0].Caption, Title);
        QCOMPARE(form.Messages[0].Icon, QMessageBox::Critical);
        // The box shows the exception's own text with a full stop added.
        QCOMPARE(form.Messages[0].Text, QStringLiteral("I/O error 32."));
        QVERIFY(form.isVisible());
        QCOMPARE(form.editSelectHexFile->text(), QStringLiteral("typed by hand"));
    }

    // Each dialog: built on its first run and kept; its own default title,
    // nothing of the application's; its filters by name only; the file and
    // filter last accepted, offered again whatever a cancelled run left
    // behind; the name accepted in the field.
    void dialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("shownFilters");
        QTest::addColumn<QString>("accepted");
        QTest::addColumn<QString>("field");
        // The open dialog's file goes into the field as it was chosen, and its two filters appear
        // without their patterns.
        QTest::newRow("open") << false << "Open" << QStringList{"Intel HEX files", "Actel IHX files"} << "first.ihx"
                              << "first.ihx";
        // The save dialog's answer has no extension, so the field must show it with .vhd added:
        // "first" becomes "first.vhd".
        QTest::newRow("save") << true << "Save As" << QStringList{"VHDL files"} << "first" << "first.vhd";
    }

    void dialogs()
    {
        QFETCH(bool, save);
        QFETCH(QString, title);
        QFETCH(QStringList, shownFilters);
        QFETCH(QString, accepted);
        QFETCH(QString, field);
        QVERIFY(QApplication::applicationDisplayName() != Title);
        TTestForm form(NewIniPath());
        QPushButton* const button = save ? form.btnSetVHDLFile : form.btnSelectHexFile;
        QLineEdit* const edit = save ? form.editSetVHDLFile : form.editSelectHexFile;
        // Building the window must not build the dialogs; each one appears on the first press of
        // its button.
        QVERIFY(form.findChildren<QFileDialog*>().isEmpty());
        const QString first = Path(accepted);
        WriteTextFile(Path("other.hex"), {});

        // A copy of what the dialog offers at the start of a run. It has to be copied, because the
        // same dialog object is changed later in that run and used again in the next.
        struct TOffer {
            QFileDialog* Dialog;
            QString Title;
            QStringList Filters; // as the dialog shows them
            QString File;
            int Filter;
        };
        QList<TOffer> offers;
        // One answer per run: accept the first file, then cancel twice. Each run takes one from
        // the front, so another press of the button would need another entry.
        QList<std::optional<QString>> answers = {first, std::nullopt, std::nullopt};
        form.AnswerDialog = [&](QFileDialog& dialog) {
            dialog.show(); // builds and shows the dialog's own controls
            // The name is the one Qt's own, non-native dialog gives its filter list. If the list
            // is not found, the offer gets no filters and index -2, which match no expected value,
            // so the test fails without following a null pointer.
            const auto* const types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            offers.push_back({&dialog, dialog.windowTitle(), types ? ComboItems(*types) : QStringList(),
                              dialog.selectedFiles().value(0), types ? types->currentIndex() : -2});
            // What the user does in the dialog before answering.
            dialog.selectNameFilter(dialog.nameFilters().constLast());
            // Leaves a different file selected each time. After the accepted run and after a
            // cancelled one, the next run must still offer the accepted file and not this one.
            dialog.selectFile(Path("other.hex"));
            dialog.hide();
            return answers.takeFirst();
        };

        button->click();
        QCOMPARE(edit->text(), Path(field));
        // The field now differs from the accepted file, so the later offers show that the dialog
        // goes by its last accepted name and not by the field.
        edit->setText(Path("typed"));
        button->click();
        button->click();

        QVERIFY(form.Messages.empty());
        QFileDialog* const expected = save ? form.SaveDialogVHDL() : form.OpenDialogHex();
        QVERIFY(expected != nullptr);
        // Using one dialog must not build the other.
        QVERIFY((save ? form.OpenDialogHex() : form.SaveDialogVHDL()) == nullptr);
        // Exactly one dialog exists after three runs, so it was reused. Its parent is the window,
        // which therefore deletes it.
        QCOMPARE(form.findChildren<QFileDialog*>(), QList<QFileDialog*>{expected});
        QCOMPARE(expected->parent(), &form);
        QCOMPARE(offers.size(), 3);
        for (const TOffer& offer : offers) {
            QCOMPARE(offer.Dialog, expected);
            QCOMPARE(offer.Title, title);
            QCOMPARE(offer.Filters, shownFilters);
        }
        QVERIFY(offers[0].File != first);
        QCOMPARE(offers[0].Filter, 0);
        for (int i : {1, 2}) {
            QCOMPARE(offers[i].File, first);
            // The filter chosen in the accepted run is the last one: index 1 of two for opening,
            // index 0 of one for saving.
            QCOMPARE(offers[i].Filter, int(shownFilters.size()) - 1);
        }
        // Two cancelled runs leave the typed path as it was.
        QCOMPARE(edit->text(), Path("typed"));
    }

    // Each dialog first opens in the working folder, wherever the other one
    // went before it was built.
    void dialogsFirstOpenInTheWorkingFolder()
    {
        TTestForm form(NewIniPath());
        QVERIFY(QDir().mkpath(Path("elsewhere")));
        QStringList folders;
        form.AnswerDialog = [&](QFileDialog& dialog) -> std::optional<QString> {
            // Recorded before the folder is changed, so this is where the dialog opened and not
            // where the user went.
            folders << dialog.directory().absolutePath();
            // Qt remembers the last visited folder for the whole process. A second dialog built
            // without a folder of its own would open there.
            dialog.setDirectory(Path("elsewhere"));
            return Path("elsewhere/chosen.hex");
        };
        form.btnSelectHexFile->click();
        form.btnSetVHDLFile->click();
        // Two equal entries, one for each dialog.
        QCOMPARE(folders, QStringList(2, QDir::currentPath()));
    }

    // Settings through the real window, including a value Qt cannot show as
    // it is: untouched, it goes back byte for byte.
    void settingsThroughTheWindow()
    {
        const QString ini = NewIniPath();
        // A single E9 byte is Latin-1 and not valid UTF-8, so decoding turns it into the
        // replacement character U+FFFD.
        const QByteArray latin1 = "/tmp/caf\xE9.hex";
        // VHDLFileName is missing and the index lies outside the list, so this one file also
        // covers a default and an index that cannot be selected.
        WriteTextFile(ini, "[Layout]\nHexFileName=" + latin1 + "\nMemorySize=9\n");
        {
            TTestForm form(ini);
            QCOMPARE(form.editSelectHexFile->text(), QStringLiteral("/tmp/caf\uFFFD.hex"));
            QCOMPARE(form.editSetVHDLFile->text(), QStringLiteral("Set VHDL File Name"));
            QCOMPARE(form.comboMemorySize->currentIndex(), -1);
            form.show();
            QVERIFY(form.close());
            QVERIFY(form.Messages.empty());
        }
        // The field still shows what was loaded, so the original byte E9 is written and not the
        // encoded replacement character. The index 9 becomes -1 in its old place, the missing key
        // is added at the end of the section, and the line ends stay LF.
        QCOMPARE(ReadTextFile(ini),
                 "[Layout]\nHexFileName=" + latin1 + "\nMemorySize=-1\nVHDLFileName=Set VHDL File Name\n");
        {
            TTestForm form(ini);
            // Changed text replaces the kept bytes; from here on the field's own content is what
            // gets saved.
            form.editSelectHexFile->setText(QStringLiteral("/データ/rom.hex"));
            form.editSetVHDLFile->setText(QStringLiteral(" rom.vhd "));
            form.comboMemorySize->setCurrentIndex(8);
            form.show();
            QVERIFY(form.close());
        }
        TTestForm restarted(ini);
        QCOMPARE(restarted.editSelectHexFile->text(), QStringLiteral("/データ/rom.hex"));
        QCOMPARE(restarted.editSetVHDLFile->text(), QStringLiteral(" rom.vhd "));
        QCOMPARE(restarted.comboMemorySize->currentIndex(), 8);
    }

    void unwritableSettingsReportedAndWindowCloses()
    {
        const QString ini = NewIniPath();
        QVERIFY(QDir().mkpath(ini)); // a folder where the file belongs stops the write even for root
        TTestForm form(ini);
        form.show();

        // The save fails during this call, but the window must close all the same.
        QVERIFY(form.close());

        QVERIFY(!form.isVisible());
        // A folder at the settings path brings up no box on loading; the single message comes from
        // the save.
        QCOMPARE(form.Messages.size(), std::size_t(1));
        QCOMPARE(form.Messages[0].Caption, Title);
        QCOMPARE(form.Messages[0].Icon, QMessageBox::Critical);
        QCOMPARE(form.Messages[0].Text, QStringLiteral("Unable to write to %1.").arg(ini));
    }

    // A drop on the window: one local HEX file fills the HEX field; several
    // files, a remote URL, text or another kind of file change nothing.
    void hexFileDrops_data()
    {
        QTest::addColumn<QStringList>("urls"); // file names in the test's folder, or whole URLs
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        // A null text means that the drag carries none; the last row is the one that sets it.
        QTest::newRow("a HEX file") << QStringList{"drop.hex"} << QString() << true;
        // The extension is matched without regard to case, but the field must show the name as it
        // was dropped.
        QTest::newRow("an IHX file, upper case") << QStringList{"DROP.IHX"} << QString() << true;
        QTest::newRow("two HEX files") << QStringList{"drop.hex", "DROP.IHX"} << QString() << false;
        QTest::newRow("a VHDL file") << QStringList{"drop.vhd"} << QString() << false;
        // The name ends like a HEX file, but the path is a folder, so checking the extension alone
        // is not enough.
        QTest::newRow("a folder") << QStringList{"folder.hex"} << QString() << false;
        QTest::newRow("a remote file") << QStringList{"https://example.com/drop.hex"} << QString() << false;
        QTest::newRow("text naming a HEX file") << QStringList() << Path("drop.hex") << false;
    }

    void hexFileDrops()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // The files really exist, so a refused row is refused for its kind or number and not
        // because something is missing.
        for (const char* name : {"drop.hex", "DROP.IHX", "drop.vhd"}) WriteTextFile(Path(name), EndRecord);
        QVERIFY(QDir().mkpath(Path("folder.hex")));
        TTestForm form(NewIniPath());
        form.show();
        form.editSelectHexFile->setText(QStringLiteral("/before.hex"));
        form.editSetVHDLFile->setText(QStringLiteral("/before.vhd"));

        QMimeData data;
        QList<QUrl> list;
        // An entry with a colon is taken as a whole URL; the others are file names in the test's
        // folder.
        for (const QString& url : urls)
            list << (url.contains(QLatin1Char(':')) ? QUrl(url) : QUrl::fromLocalFile(Path(url)));
        // With no URLs the list is not set at all, so the text row carries text and nothing else.
        if (!list.isEmpty()) data.setUrls(list);
        if (!text.isNull()) data.setText(text);
        // Over the HEX field: the window takes drops for all its controls.
        const QPoint at = form.editSelectHexFile->geometry().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        QCOMPARE(enter.isAccepted(), accepted);
        // The drop is sent even when the drag was refused, so the drop handler has to make the
        // same decision on its own.
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &drop);
        QCOMPARE(drop.isAccepted(), accepted);

        QCOMPARE(form.editSelectHexFile->text(), accepted ? Path(urls.constFirst()) : QStringLiteral("/before.hex"));
        QCOMPARE(form.editSetVHDLFile->text(), QStringLiteral("/before.vhd"));
        QVERIFY(form.Messages.empty());
        QVERIFY(form.acceptDrops());
        // A line edit accepts drops by default and would insert the dropped path as text itself,
        // before the window saw the event. Each control therefore has to have that turned off.
        for (const QWidget* control : form.findChildren<QWidget*>())
            if (control->window() == &form) // not the list's own popup
                QVERIFY2(!control->acceptDrops(), qPrintable(control->metaObject()->className()));
    }

    // Keyboard only: type both paths, pick a size, Alt+C.
    void typedPathsConvertFromKeyboard()
    {
        TTestForm form(NewIniPath());
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // One byte, 7, at address 200: too far for the default 128 bytes, so the conversion works
        // only if the size picked below reaches the handler.
        WriteTextFile(Path("typed.hex"), DataRecord(200, {7}) + EndRecord);

        // The focus starts on the first button, so one Tab reaches the HEX field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.editSelectHexFile);
        // Selects the default text, so that the typed path replaces it and is not added to it.
        QTest::keyClick(form.editSelectHexFile, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.editSelectHexFile, Path("typed.hex"));
        QTest::keyClick(form.editSelectHexFile, Qt::Key_Tab);
        // The first Tab stopped at the Set VHDL File button; this one goes on to its field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.editSetVHDLFile);
        QTest::keyClick(form.editSetVHDLFile, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(form.editSetVHDLFile, Path("typed.vhd"));
        QTest::keyClick(form.editSetVHDLFile, Qt::Key_Tab);
        // Passes over Convert to the size list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.comboMemorySize);
        // Moves from index 0 to 1, from 128 to 256 bytes; address 200 needs 201.
        QTest::keyClick(form.comboMemorySize, Qt::Key_Down);
        // Converts straight from the list, without moving the focus to the button.
        QTest::keyClick(form.comboMemorySize, Qt::Key_C, Qt::AltModifier);

        QVERIFY(form.Messages.empty());
        QCOMPARE(form.lbResult->text(), Done(200, 256));
        QVERIFY(FileLines(Path("typed.vhd")).contains(QStringLiteral("      when 200 => MemData <= 7;")));
    }
};

QTEST_MAIN(TWiringTest)
#include "test_wiring.moc"
