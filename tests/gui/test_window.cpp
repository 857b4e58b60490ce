// The window as laid out and as the keyboard reaches it.
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

#include "gui_test_support.hpp"

namespace {

// Keyboard tests need this: QApplication::focusWidget() is null while no window of the application
// is active. By default a failed QVERIFY returns from this helper only, so the test is marked
// failed but the caller's next lines still run.
void ShowActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

} // namespace

// Each test builds a fresh window, then reads its controls directly or sends keys to the one in
// focus. TabOrder() is the shared index for the geometry table, the tab test and the key tables,
// so a change to it shifts the meaning of their numbers.
class TWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // One path serves the whole class because the tests neither write the file nor close their
    // windows. A test that does either needs a path of its own, or later windows would load what
    // it left.
    QString IniPath() const { return dir_.filePath(QStringLiteral("romwright.ini")); }

    // Focusable controls in tab order.
    static QList<QWidget*> TabOrder(const TForm1& form)
    {
        // Indexes 0, 2 and 4 are the buttons, 1 and 3 the path fields and 5 the size list. The
        // data rows below use these numbers for both focus and pressed button.
        return {form.btnSelectHexFile, form.editSelectHexFile, form.btnSetVHDLFile,
                form.editSetVHDLFile,  form.btnConvert,        form.comboMemorySize};
    }

private slots:
    void controlsAtDesignedGeometry()
    {
        TTestForm form(IniPath());
        QCOMPARE(form.windowTitle(), Title);
        QCOMPARE(form.size(), QSize(707, 121));
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));

        // Position and size of each control, in the order of TabOrder(). Index 3, the output
        // field, starts at 119, 51 and is 578 wide and 21 high.
        const QList<QRect> designed = {{16, 20, 97, 25}, {119, 22, 578, 21}, {16, 49, 97, 25},
                                       {119, 51, 578, 21}, {16, 80, 97, 25}, {205, 78, 89, 22}};
        const QList<QWidget*> controls = TabOrder(form);
        for (int i = 0; i < controls.size(); ++i)
            QCOMPARE(controls[i]->geometry(), designed[i]);

        // Labels keep their corner and take the size of their one-line text.
        QCOMPARE(form.lbMemorySize->pos(), QPoint(135, 83));
        QCOMPARE(form.lbResult->pos(), QPoint(312, 78));
        for (QLabel* label : {form.lbMemorySize, form.lbResult}) {
            QCOMPARE(label->size(), label->sizeHint());
            // Text wrapped onto a second line would need at least two font heights, so staying
            // below that proves a single line.
            QVERIFY(label->height() < 2 * label->fontMetrics().height()); // one line
        }
        // Before the first conversion the label holds five blanks, not an empty string.
        QCOMPARE(form.lbResult->text(), QStringLiteral("     "));
        QCOMPARE(form.lbResult->font().pointSize(), 10);
        // The controls hold their own font; the window keeps the platform's,
        // which its dialogs and message boxes take.
        QCOMPARE(form.font(), QApplication::font());

        // The icon comes once the window is shown.
        ShowActive(form);
        const QList<QSize> iconSizes = form.windowIcon().availableSizes();
        for (int size : {32, 48, 64, 128})
            QVERIFY2(iconSizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    }

    void memorySizeList()
    {
        TTestForm form(IniPath());
        QComboBox& combo = *form.comboMemorySize;
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        // The list is compared as a whole, including the ninth item, whose text is empty.
        QCOMPARE(items, (QStringList{"128 bytes", "256 bytes", "512 bytes", "1 kbyte", "2 kbytes", "4 kbytes",
                                     "8 kbytes", "16 kbytes", ""}));
        QVERIFY(!combo.isEditable());
        // Nine visible rows equal the number of items, so the open list shows them without
        // scrolling.
        QCOMPARE(combo.maxVisibleItems(), 9);
        // The rows' height is set once the window is shown.
        ShowActive(form);
        for (int i = 0; i < combo.count(); ++i)
            QCOMPARE(combo.view()->sizeHintForRow(i), 16);

        // The ninth, empty item can be picked from the keyboard.
        combo.setFocus();
        // End jumps to the last item, index 8. This shows that the empty entry is a real,
        // selectable one and not just a gap.
        QTest::keyClick(&combo, Qt::Key_End);
        QCOMPARE(combo.currentIndex(), 8);
        QCOMPARE(combo.currentText(), QString());
    }

    void indexOutsideListSelectsNothing_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("expected");
        QTest::newRow("8, the empty ninth item") << 8 << 8;
        QTest::newRow("9") << 9 << -1;
        QTest::newRow("-1") << -1 << -1;
        QTest::newRow("-5") << -5 << -1;
        // The extremes of int must be handled like any other index outside 0 to 8.
        QTest::newRow("INT_MAX") << INT_MAX << -1;
        QTest::newRow("INT_MIN") << INT_MIN << -1;
    }

    void indexOutsideListSelectsNothing()
    {
        QFETCH(int, index);
        QFETCH(int, expected);
        TTestForm form(IniPath());
        // Starts from a valid selection, so an expected -1 shows that the second call cleared it
        // and did not just leave the initial state.
        form.comboMemorySize->setCurrentIndex(3);
        form.comboMemorySize->setCurrentIndex(index);
        QCOMPARE(form.comboMemorySize->currentIndex(), expected);
        // Holds for each row: index 8 has an empty text of its own, and -1 has no item to take a
        // text from.
        QCOMPARE(form.comboMemorySize->currentText(), QString());
    }

    void tabOrderWrapsBothWays()
    {
        TTestForm form(IniPath());
        ShowActive(form);
        const QList<QWidget*> order = TabOrder(form);
        // A newly shown window puts the focus on the first control; both loops below count from
        // there.
        QCOMPARE(QApplication::focusWidget(), order[0]);
        // Runs one step past the last index: with six controls, i = 6 gives 6 % 6 = 0, the wrap
        // from the list back to the first button.
        for (int i = 1; i <= order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i % order.size()]);
        }
        // The forward loop ended on control 0, so the first step back must wrap to index 5. The
        // loop then walks down to 0 again.
        for (int i = order.size() - 1; i >= 0; --i) {
            // Qt reports Shift+Tab as Key_Backtab with Shift held, so the test sends that pair.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), order[i]);
        }
    }

    // Which button a key presses, by the control that has the focus. Indexes
    // are into the tab order; -1 is no button.
    void keysPressButtons_data()
    {
        // Keys and modifiers travel as plain int, which needs no metatype registration, and are
        // cast back just before the key is sent.
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("pressed");
        const int alt = Qt::AltModifier;
        const int none = Qt::NoModifier;
        QTest::newRow("Alt+H in the input field") << 1 << int(Qt::Key_H) << alt << 0;
        QTest::newRow("Alt+V in the list") << 5 << int(Qt::Key_V) << alt << 2;
        QTest::newRow("Alt+C in the output field") << 3 << int(Qt::Key_C) << alt << 4;
        QTest::newRow("Alt+C in the input field") << 1 << int(Qt::Key_C) << alt << 4;
        QTest::newRow("Alt+H on Convert") << 4 << int(Qt::Key_H) << alt << 0;
        // With the focus on a button a letter has no text to go into, so it works as an
        // accelerator without Alt. In a path field the same letter is typed and presses nothing,
        // as a later row checks.
        QTest::newRow("C alone on Select Hex File") << 0 << int(Qt::Key_C) << none << 4;
        QTest::newRow("V alone on Convert") << 4 << int(Qt::Key_V) << none << 2;
        QTest::newRow("C alone in the input field types") << 1 << int(Qt::Key_C) << none << -1;
        // Enter in a field or in the list must not trigger a default button; it presses only a
        // button that has the focus itself.
        QTest::newRow("Enter in the input field") << 1 << int(Qt::Key_Return) << none << -1;
        QTest::newRow("keypad Enter in the output field") << 3 << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                                          << -1;
        QTest::newRow("Enter in the list") << 5 << int(Qt::Key_Return) << none << -1;
        QTest::newRow("Enter on Set VHDL File") << 2 << int(Qt::Key_Return) << none << 2;
        // Escape must neither press a button nor close the window; the visibility check at the end
        // of the test covers the second part.
        QTest::newRow("Escape on Convert") << 4 << int(Qt::Key_Escape) << none << -1;
        QTest::newRow("Escape in the output field") << 3 << int(Qt::Key_Escape) << none << -1;
    }

    void keysPressButtons()
    {
        QFETCH(int, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, pressed);
        TTestForm form(IniPath());
        ShowActive(form);
        const QList<QWidget*> controls = TabOrder(form);
        controls[focus]->setFocus();
        QCOMPARE(QApplication::focusWidget(), controls[focus]);

        QList<QPushButton*> buttons = {form.btnSelectHexFile, form.btnSetVHDLFile, form.btnConvert};
        // The spies are connected after the focus is set, so they count only what the one key
        // press causes.
        QSignalSpy hex(form.btnSelectHexFile, &QPushButton::clicked);
        QSignalSpy vhdl(form.btnSetVHDLFile, &QPushButton::clicked);
        QSignalSpy convert(form.btnConvert, &QPushButton::clicked);
        QTest::keyClick(controls[focus], Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        // Each button is counted on its own, so a key that pressed two buttons, or one button
        // twice, fails.
        QCOMPARE(hex.count(), pressed == 0 ? 1 : 0);
        QCOMPARE(vhdl.count(), pressed == 2 ? 1 : 0);
        QCOMPARE(convert.count(), pressed == 4 ? 1 : 0);
        // The handler ran: a cancelled dialog or the missing-file box.
        QCOMPARE(form.DialogRuns.size(), std::size_t(pressed == 0 || pressed == 2 ? 1 : 0));
        // Convert ends in a box here because the input field still holds its default text, or at
        // most that text, and names no existing file.
        QCOMPARE(form.Messages.size(), std::size_t(pressed == 4 ? 1 : 0));
        // Accelerators press a button without taking the focus.
        QCOMPARE(QApplication::focusWidget(), controls[focus]);
        QVERIFY(form.isVisible());
    }

    // Alt with a key that is no accelerator does nothing where the focus is:
    // no letter typed into a path field, no list entry picked.
    void altWithOtherKeysDoesNothing_data()
    {
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int alt = Qt::AltModifier;
        QTest::newRow("Alt+Q in the input field") << 1 << int(Qt::Key_Q) << alt;
        QTest::newRow("Alt+Z in the output field") << 3 << int(Qt::Key_Z) << alt;
        // Shift is added to show that the rule covers Alt combined with other modifiers as well.
        QTest::newRow("Alt+Shift+Q in the input field") << 1 << int(Qt::Key_Q) << (alt | int(Qt::ShiftModifier));
        QTest::newRow("Alt+1 in the output field") << 3 << int(Qt::Key_1) << alt;
        // The digits are first characters of list entries. A keyboard search from index 2 would
        // move to "1 kbyte" for 1 and to "4 kbytes" for 4, so an unchanged index proves that the
        // key was swallowed.
        QTest::newRow("Alt+1 in the list") << 5 << int(Qt::Key_1) << alt;
        QTest::newRow("Alt+4 in the list") << 5 << int(Qt::Key_4) << alt;
    }

    void altWithOtherKeysDoesNothing()
    {
        QFETCH(int, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        TTestForm form(IniPath());
        ShowActive(form);
        // Known texts and a selection in the middle of the list make any typed character or moved
        // index visible afterwards.
        form.editSelectHexFile->setText(QStringLiteral("/tmp/sample.hex"));
        form.editSetVHDLFile->setText(QStringLiteral("/tmp/sample.vhd"));
        form.comboMemorySize->setCurrentIndex(2);
        const QList<QWidget*> controls = TabOrder(form);
        controls[focus]->setFocus();

        QTest::keyClick(controls[focus], Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(form.editSelectHexFile->text(), QStringLiteral("/tmp/sample.hex"));
        QCOMPARE(form.editSetVHDLFile->text(), QStringLiteral("/tmp/sample.vhd"));
        QCOMPARE(form.comboMemorySize->currentIndex(), 2);
        QVERIFY(form.DialogRuns.empty());
        QVERIFY(form.Messages.empty());
        QCOMPARE(QApplication::focusWidget(), controls[focus]);

        // The same key without Alt still types.
        if (focus == 1) {
            // Only Alt is removed, so Alt+Shift+Q becomes Shift+Q. The text grows from 15 to 16
            // characters; comparing lengths leaves the letter's case and the cursor position out
            // of it. It also proves that the field could take the key in the first place.
            QTest::keyClick(controls[focus], Qt::Key(key), Qt::KeyboardModifiers(modifiers) & ~Qt::AltModifier);
            QCOMPARE(form.editSelectHexFile->text().size(), QStringLiteral("/tmp/sample.hex").size() + 1);
        }
    }
};

QTEST_MAIN(TWindowTest)
#include "test_window.moc"
