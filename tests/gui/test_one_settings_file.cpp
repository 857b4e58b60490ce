// Romwright writes one settings file: the window, its file dialogs used or
// not, leave nothing else in the user's folders. The user's folders are a
// fresh one, named before Qt starts.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "gui_test_support.hpp"

namespace {

// Every file under folder, relative to it.
QStringList FilesUnder(const QString& folder)
{
    QStringList files;
    // Hidden and System bring in dot files and, on Unix, broken links, which a plain Files listing
    // would leave out.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    // The iterator promises no order, so the list is sorted before it is compared.
    files.sort();
    return files;
}

} // namespace

// Runs one scenario per data row: empty the configuration folder, open and close a window, then
// list what lies under the home folder. Only the path is kept here, so the QTemporaryDir must
// outlive the test run.
class TOneSettingsFileTest : public QObject {
    Q_OBJECT

public:
    explicit TOneSettingsFileTest(const QTemporaryDir& home) : home_(home.path()) {}

private slots:
    void initTestCase() { PrepareApplication(QDir(home_).filePath(QStringLiteral("no-font.ttf"))); }

    void onlyRomwrightsOwnFile_data()
    {
        QTest::addColumn<bool>("useDialogs");
        QTest::newRow("no dialog opened") << false;
        QTest::newRow("both dialogs used") << true;
    }

    void onlyRomwrightsOwnFile()
    {
        QFETCH(bool, useDialogs);
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        // Both rows share one home. Emptying the folder keeps the first row's settings file from
        // standing in for the second's.
        QVERIFY(QDir(config).removeRecursively());
        QVERIFY(QDir().mkpath(config));
        const QString ini = QDir(config).filePath(QStringLiteral("romwright/romwright.ini"));
        const QString picked = QDir(home_).filePath(QStringLiteral("picked"));
        QVERIFY(QDir().mkpath(picked));
        {
            // The inner block destroys the window and its dialogs before the listing, so files
            // written on destruction are counted too.
            auto form = std::make_unique<TTestForm>(ini);
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->AnswerDialog = [&](QFileDialog& dialog) -> std::optional<QString> {
                dialog.show();
                dialog.setDirectory(picked); // a folder visited goes into the history
                dialog.hide();
                return QDir(picked).filePath(QStringLiteral("rom.hex"));
            };
            if (useDialogs) {
                form->btnSelectHexFile->click();
                form->btnSetVHDLFile->click();
                // Shows that both dialogs really ran; without it the row could pass with nothing
                // exercised.
                QCOMPARE(form->DialogRuns.size(), std::size_t(2));
            }
            QVERIFY(form->close());
            QVERIFY(form->Messages.empty());
        }
        QCoreApplication::processEvents();
        // The list must match exactly. The folder "picked" does not appear, since only files are
        // listed, and rom.hex is only a name that is never created.
        QCOMPARE(FilesUnder(home_), QStringList{QStringLiteral("config/romwright/romwright.ini")});
    }

private:
    QString home_;
};

// Written out because the variables must be set before QApplication exists. Being declared first,
// home is destroyed last, after the test and the application.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    // Before anything of Qt's reads them.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral("config")).toUtf8());
    qputenv("XDG_CACHE_HOME", QDir(home.path()).filePath(QStringLiteral("cache")).toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home.path()).filePath(QStringLiteral("data")).toUtf8());
    QApplication application(argc, argv);
    TOneSettingsFileTest test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "test_one_settings_file.moc"
