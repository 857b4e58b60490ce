// The settings through the window: loaded when it is created, saved when it
// closes.
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "gui_test_support.hpp"

// Each test gives a window its own settings path, closes it and then checks the file, a second
// window on the same path, or the recorded messages. The temporary folder belongs to the test
// object, so files stay until the whole run ends.
class TSettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Counts up over the whole run, so each data row gets a new file as well: romwright1.ini, then
    // romwright2.ini and so on.
    int next_ = 0;
    // A fresh settings path per test.
    QString NewIniPath() { return dir_.filePath(QStringLiteral("romwright%1.ini").arg(++next_)); }

private slots:
    void firstStartShowsDefaultsAndCloseCreatesFile()
    {
        const QString ini = NewIniPath();
        TTestForm form(ini);
        QCOMPARE(form.editSelectHexFile->text(), QStringLiteral("Select HEX File Name"));
        QCOMPARE(form.editSetVHDLFile->text(), QStringLiteral("Set VHDL File Name"));
        QCOMPARE(form.comboMemorySize->currentIndex(), 0);
        QVERIFY(!QFileInfo::exists(ini)); // loading writes nothing

        form.show();
        QVERIFY(form.close());

        QVERIFY(form.Messages.empty());
        // Compares the whole file, so an extra key, another section or a changed key order fails
        // here.
        QCOMPARE(FileLines(ini), (QStringList{"[Layout]", "HexFileName=Select HEX File Name",
                                              "VHDLFileName=Set VHDL File Name", "MemorySize=0"}));
    }

    void pathsAndIndexSurviveRestart_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("index");
        QTest::newRow("plain paths") << "/home/me/designs/boot.hex" << "/home/me/designs/boot.vhd" << 5;
        // Blanks at both ends must come back, so neither saving nor loading may trim the paths.
        QTest::newRow("blanks kept") << "  /my designs/rom.hex " << " rom.vhd  " << 8;
        // Values that look like a section header, a key with its value or a comment must stay
        // plain text when read back.
        QTest::newRow("INI-looking text") << "[Layout]" << "MemorySize=7;x" << 1;
        // The quotes belong to the value and must not be stripped as delimiters on loading.
        QTest::newRow("quotes and non-ASCII") << "\"C:\\Entwürfe\\rom.hex\"" << "/データ/rom.vhd" << 0;
        // A stored empty path has to stay empty and not turn into the default text, which is for a
        // missing key. Index -1 is a list with nothing selected.
        QTest::newRow("empty fields, nothing selected") << "" << "" << -1;
    }

    void pathsAndIndexSurviveRestart()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QFETCH(int, index);
        const QString ini = NewIniPath();
        {
            // This window is gone before the next one is built, so the file is the only thing that
            // carries the values over.
            TTestForm form(ini);
            form.editSelectHexFile->setText(input);
            form.editSetVHDLFile->setText(output);
            form.comboMemorySize->setCurrentIndex(index);
            form.show();
            QVERIFY(form.close());
            QVERIFY(form.Messages.empty());
        }
        TTestForm restarted(ini);
        QCOMPARE(restarted.editSelectHexFile->text(), input);
        QCOMPARE(restarted.editSetVHDLFile->text(), output);
        QCOMPARE(restarted.comboMemorySize->currentIndex(), index);
    }

    // The stored index goes to the list unclamped; none selected saves -1.
    void storedIndexReachesListUnclamped_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("saved");
        QTest::newRow("8, the empty ninth item") << QByteArray("8") << 8 << "MemorySize=8";
        // The list has nine items, 0 to 8. Index 9 lies outside it, so nothing is selected and the
        // save writes -1 in place of the 9.
        QTest::newRow("9") << QByteArray("9") << -1 << "MemorySize=-1";
        QTest::newRow("-1") << QByteArray("-1") << -1 << "MemorySize=-1";
        QTest::newRow("-5") << QByteArray("-5") << -1 << "MemorySize=-1";
        // The dollar sign marks a hexadecimal number; the save writes it back in decimal.
        QTest::newRow("hex $3") << QByteArray("$3") << 3 << "MemorySize=3";
        // Text that is no number counts as 0, the first size, and not as no selection.
        QTest::newRow("not a number") << QByteArray("abc") << 0 << "MemorySize=0";
    }

    void storedIndexReachesListUnclamped()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, shown);
        QFETCH(QString, saved);
        const QString ini = NewIniPath();
        // VHDLFileName is left out on purpose: the window must fill in its default text for that
        // key alone. The lines end in CR LF.
        WriteTextFile(ini, "[Layout]\r\nHexFileName=in.hex\r\nMemorySize=" + stored + "\r\n");

        TTestForm form(ini);
        QCOMPARE(form.editSelectHexFile->text(), QStringLiteral("in.hex"));
        QCOMPARE(form.editSetVHDLFile->text(), QStringLiteral("Set VHDL File Name"));
        QCOMPARE(form.comboMemorySize->currentIndex(), shown);
        // The text is empty both for the ninth item and for no selection, so only the index
        // checked above tells the two apart.
        if (shown < 0 || shown == 8) QCOMPARE(form.comboMemorySize->currentText(), QString());
        form.show();
        QVERIFY(form.close());

        QVERIFY(FileLines(ini).contains(saved));
    }

    void unwritableSettingsReportedAndWindowCloses()
    {
        const QString ini = NewIniPath();
        QVERIFY(QDir().mkpath(ini)); // a folder where the file belongs stops the write even for root
        TTestForm form(ini);
        form.show();

        // A failed save must not veto the close; close() still returns true.
        QVERIFY(form.close());

        QVERIFY(!form.isVisible());
        // One message for the window's whole life: loading from a path that is a folder reports
        // nothing, only the save does.
        QCOMPARE(form.Messages.size(), std::size_t(1));
        QCOMPARE(form.Messages[0].Caption, Title);
        QCOMPARE(form.Messages[0].Icon, QMessageBox::Critical);
        QCOMPARE(form.Messages[0].Text, QStringLiteral("Unable to write to %1.").arg(ini));
    }
};

QTEST_MAIN(TSettingsTest)
#include "test_settings.moc"
