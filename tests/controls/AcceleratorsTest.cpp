/*
 * Checks that the main window's accelerators, installed on a widget, turn each listed key into
 * exactly one command id passed to the callback. This holds even when the key is typed into a
 * focused child field.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "ControlsFixture.h"
#include "controls/Accelerators.h"

namespace {

class AcceleratorsTest : public ControlsFixture {};

TEST_F(AcceleratorsTest, MainWindowShortcutsGiveTheirCommands) {
    QWidget window;
    auto* field = new QLineEdit(&window);  // keys typed into a child reach the window's shortcuts
    window.show();
    // Window shortcuts fire only in the active window, so the window is activated and the field
    // focused before any key is sent.
    QApplication::setActiveWindow(&window);
    field->setFocus();
    std::vector<int> commands;
    InstallAccelerators(&window, MainAccelerators(), [&](int id) { commands.push_back(id); });
    struct Key {
        int key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    // Some commands have two keys: Alt+O and F1 give the same id, and so do F3 and Ctrl+F.
    const Key keys[] = {{Qt::Key_O, Qt::AltModifier, 1524},     {Qt::Key_F1, Qt::NoModifier, 1524},
                        {Qt::Key_F2, Qt::NoModifier, 1526},     {Qt::Key_F3, Qt::NoModifier, 2500},
                        {Qt::Key_F6, Qt::NoModifier, 1351},     {Qt::Key_F7, Qt::NoModifier, 1350},
                        {Qt::Key_F8, Qt::NoModifier, 1352},     {Qt::Key_F9, Qt::NoModifier, 1531},
                        {Qt::Key_F11, Qt::NoModifier, 1010},    {Qt::Key_F, Qt::ControlModifier, 2500},
                        {Qt::Key_K, Qt::ControlModifier, 1334}, {Qt::Key_O, Qt::ControlModifier, 1323},
                        {Qt::Key_S, Qt::ControlModifier, 1111}};
    for (const Key& k : keys) {
        // Clearing before each key means each key must give exactly one command, so a double or
        // missing command fails.
        commands.clear();
        QTest::keyClick(field, static_cast<Qt::Key>(k.key), k.modifiers);
        // The failure message names the key combination.
        EXPECT_EQ(commands, std::vector<int>{k.command})
            << QKeySequence(k.key | k.modifiers).toString().toStdString();
    }
}

}  // namespace
