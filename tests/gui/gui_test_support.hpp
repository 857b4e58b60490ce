#pragma once
// The real window with its two modal steps replaced: file dialogs answer from
// the test, message boxes are recorded instead of shown.
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTest>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "MainRomwright.hpp"

struct TShownMessage {
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon;
};

class TTestForm : public TForm1 {
public:
    explicit TTestForm(const QString& iniFileName) : TForm1(iniFileName.toStdString()) {}

    // Answers a dialog run: the accepted path, or nullopt for cancel. Unset
    // means every dialog is cancelled.
    std::function<std::optional<QString>(QFileDialog&)> AnswerDialog;
    std::vector<QFileDialog*> DialogRuns;
    std::vector<TShownMessage> Messages;

protected:
    std::optional<QString> ExecuteFileDialog(QFileDialog& dialog) override
    {
        DialogRuns.push_back(&dialog);
        return AnswerDialog ? AnswerDialog(dialog) : std::nullopt;
    }

    void ShowMessageBox(const QString& caption, const QString& text, QMessageBox::Icon icon) override
    {
        Messages.push_back({caption, text, icon});
    }
};

inline void WriteTextFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
}

inline QByteArray ReadTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The file's lines without their line ends.
inline QStringList FileLines(const QString& path)
{
    QStringList lines = QString::fromUtf8(ReadTextFile(path)).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
    return lines;
}

inline const QString Title = QStringLiteral("Romwright memory content converter");
