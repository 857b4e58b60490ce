// The window's program answers --help and --version on its standard output
// and ends, without a display, as the command line tool does.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class TCommandLineTest : public QObject {
    Q_OBJECT

    struct TRun {
        int ExitCode = -1;
        QString Out;
        QString Err;
    };

    // Without a display or a platform named, so a window that started would fail.
    static TRun Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        TRun run;
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        if (process.exitStatus() == QProcess::NormalExit) run.ExitCode = process.exitCode();
        run.Out = QString::fromUtf8(process.readAllStandardOutput());
        run.Err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("version");
        QTest::newRow("--version") << QStringList{"--version"} << true;
        QTest::newRow("-V") << QStringList{"-V"} << true;
        QTest::newRow("--help") << QStringList{"--help"} << false;
        QTest::newRow("the first of both") << QStringList{"--help", "--version"} << false;
        QTest::newRow("after a Qt option") << QStringList{"-platform", "offscreen", "--version"} << true;
    }

    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, version);
        const TRun run = Run(QStringLiteral(ROMWRIGHT_WINDOW), arguments);
        QCOMPARE(run.ExitCode, 0);
        QCOMPARE(run.Err, QString());
        if (version) {
            // The command line tool's text, under the window's own name.
            const TRun cli = Run(QStringLiteral(ROMWRIGHT_CLI), {QStringLiteral("--version")});
            QCOMPARE(cli.ExitCode, 0);
            QVERIFY(cli.Out.startsWith(QStringLiteral("romwright-cli " ROMWRIGHT_VERSION "\n")));
            QCOMPARE(run.Out, QStringLiteral("romwright " ROMWRIGHT_VERSION) + cli.Out.mid(cli.Out.indexOf('\n')));
            QVERIFY(run.Out.contains(QStringLiteral("\nCopyright (C) ")));
        } else {
            QVERIFY2(run.Out.startsWith(QStringLiteral("Usage: romwright [--help | --version]\n")),
                     qPrintable(run.Out));
            QVERIFY(run.Out.endsWith('\n'));
        }
    }
};

QTEST_GUILESS_MAIN(TCommandLineTest)
#include "test_command_line.moc"
