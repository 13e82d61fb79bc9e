/*
 * Tests CBaseTreeCtrl and the window and control helpers on real Qt widgets. TreeFixture builds a
 * small tree whose items carry pointers into the objects array, so lookups by data can be matched
 * against known items. Paths flattens the tree into slash-joined strings in pre-order, so a single
 * comparison checks the whole shape after a delete or a drop. Drags run both through synthetic
 * drag events sent to the viewport and through BeginDrag with DropOn, including subclass hooks
 * that refuse. The WindowUtilsTest cases cover enabling by control kind, closing owned dialogs,
 * menus, selection by stored data, saved column widths, icon strips and registry default values.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "ControlsFixture.h"
#include "controls/AppProfile.h"
#include "controls/BaseTreeCtrl.h"
#include "controls/ControlUtils.h"
#include "controls/QVMenu.h"
#include "controls/WindowUtils.h"
#include "platform/RegistryStore.h"

namespace {

// Only the addresses matter: the items store &objects[i] as their data, and the tests compare
// pointers, never the int values.
int objects[8];

// Folders A (with A1, A2 and A2's child A2x) and B; A2 and B hold the same object.
class TreeFixture : public ControlsFixture {
protected:
    void SetUp() override {
        ControlsFixture::SetUp();
        tree = std::make_unique<CBaseTreeCtrl>();
        tree->resize(300, 300);
        // A nullptr parent makes a top-level item.
        a = Add(nullptr, "A", &objects[0]);
        a1 = Add(a, "A1", &objects[1]);
        a2 = Add(a, "A2", &objects[2]);
        a2x = Add(a2, "A2x", &objects[3]);
        // B reuses &objects[2], the data A2 also holds, so the tests can check which of two
        // matches a lookup returns.
        b = Add(nullptr, "B", &objects[2]);
        // The tree is expanded and shown so that visualItemRect gives real positions for DropAt.
        tree->ExpandAll(nullptr);
        // BeginDrag refuses while dragging is off, as the end of the drag test shows.
        tree->SetDragEnabled(true);
        tree->show();
    }
    QTreeWidgetItem* Add(QTreeWidgetItem* parent, const char* text, void* data) {
        // A top-level item is parented to the tree and a child to its parent item; either way Qt
        // owns and deletes it.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree.get());
        item->setText(0, text);
        CBaseTreeCtrl::SetItemObject(item, data);
        return item;
    }
    // Drops the dragged item on the target through a real drop event.
    void DropAt(QTreeWidgetItem* target) {
        // visualItemRect is in viewport coordinates, and the viewport is where the events are
        // sent.
        QPoint at = tree->visualItemRect(target).center();
        QMimeData mime;
        // Enter, move and drop are sent in that order, the order a real drag delivers them, and
        // sendEvent handles each at once, so the tree has changed by the time DropAt returns.
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &drop);
    }
    QStringList Paths() {
        QStringList out;
        // std::function lets the lambda call itself; each child's path is its parent's path plus
        // "/", so A2x under A2 under A gives "A/A2/A2x".
        std::function<void(QTreeWidgetItem*, QString)> walk = [&](QTreeWidgetItem* i, QString prefix) {
            QString path = prefix + i->text(0);
            out << path;
            for (int c = 0; c < i->childCount(); ++c) walk(i->child(c), path + "/");
        };
        for (int r = 0; r < tree->topLevelItemCount(); ++r) walk(tree->topLevelItem(r), "");
        return out;
    }
    std::unique_ptr<CBaseTreeCtrl> tree;
    QTreeWidgetItem *a, *a1, *a2, *a2x, *b;
};

TEST_F(TreeFixture, FindDeleteAndSelect) {
    EXPECT_EQ(tree->FindItemByData(&objects[2]), a2);  // met before B in pre-order
    // An address that no item holds, &objects[7], gives nullptr.
    EXPECT_EQ(tree->FindItemByData(&objects[7]), nullptr);
    // SelectItemByData returns the item it made current, and GetSelectedItemData reports that
    // item's data and, through the out pointer, the item itself.
    EXPECT_EQ(tree->SelectItemByData(&objects[3]), a2x);
    QTreeWidgetItem* current = nullptr;
    EXPECT_EQ(tree->GetSelectedItemData(&current), &objects[3]);
    EXPECT_EQ(current, a2x);
    // The return value is the number of items removed: 0 for the leaf A1, 0 for nullptr, and 1 for
    // A2, whose only child is A2x.
    EXPECT_EQ(tree->DeleteChildItems(a1), 0);
    EXPECT_EQ(tree->DeleteChildItems(nullptr), 0);
    EXPECT_EQ(tree->DeleteChildItems(a2), 1);
    EXPECT_EQ(Paths(), (QStringList{"A", "A/A1", "A/A2", "B"}));
}

// Moving a folder takes its whole subtree along (the item alone would lose its children).
TEST_F(TreeFixture, DragMovesTheWholeSubtreeAndRefusesItsOwnDescendants) {
    // The first drop lands on A2's own child and must leave the paths exactly as built.
    ASSERT_TRUE(tree->BeginDrag(a2));
    DropAt(a2x);  // onto its own child
    EXPECT_EQ(Paths(), (QStringList{"A", "A/A1", "A/A2", "A/A2/A2x", "B"}));

    ASSERT_TRUE(tree->BeginDrag(a2));
    // Dropping on B moves A2 together with A2x under B. The moved item stays the same object,
    // becomes current and keeps its data pointer.
    DropAt(b);
    EXPECT_EQ(Paths(), (QStringList{"A", "A/A1", "B", "B/A2", "B/A2/A2x"}));
    EXPECT_EQ(tree->currentItem(), a2);
    EXPECT_EQ(CBaseTreeCtrl::ItemObject(a2), &objects[2]);
    qv::test::SaveScreenshot(*tree, "BaseTreeCtrlAfterDrag");

    // Once dragging is switched off, BeginDrag returns false even for an item that could otherwise
    // move.
    tree->SetDragEnabled(false);
    EXPECT_FALSE(tree->BeginDrag(a1));
}

// Overrides both refusal hooks: CanDrag blocks any item captioned B, and AcceptMove blocks any
// drop whose new parent would be null, which is the top level.
class PickyTree : public CBaseTreeCtrl {
protected:
    bool CanDrag(QTreeWidgetItem* item) override { return item->text(0) != "B"; }
    bool AcceptMove(QTreeWidgetItem*, QTreeWidgetItem* parent) override { return parent != nullptr; }
};

TEST(BaseTreeCtrl, HooksDecide) {
    qv::test::EnsureQApplication();
    PickyTree tree;
    tree.SetDragEnabled(true);
    auto* a = new QTreeWidgetItem(&tree, QStringList{"A"});
    auto* b = new QTreeWidgetItem(&tree, QStringList{"B"});
    EXPECT_FALSE(tree.BeginDrag(b));
    ASSERT_TRUE(tree.BeginDrag(a));
    EXPECT_EQ(tree.DropOn(nullptr), nullptr);  // AcceptMove refuses the top level
    // The refused drop leaves both items at the top level.
    EXPECT_EQ(tree.topLevelItemCount(), 2);
    ASSERT_TRUE(tree.BeginDrag(a));
    // DropOn returns the moved item, which is now a child of B.
    EXPECT_EQ(tree.DropOn(b), a);
    EXPECT_EQ(a->parent(), b);
}

class WindowUtilsTest : public ControlsFixture {};

TEST_F(WindowUtilsTest, EnableDialogControlByKind) {
    QWidget dialog;
    auto* edit = new QLineEdit(&dialog);
    auto* label = new QLabel("x", &dialog);
    auto* list = new CBaseListCtrl(&dialog);
    auto* tree = new CBaseTreeCtrl(&dialog);
    auto* button = new QPushButton(&dialog);
    // Disabling treats each kind differently: a line edit becomes read-only but stays enabled,
    // labels and list controls stay enabled, and tree controls and buttons are disabled.
    // Re-enabling clears read-only and enables the button again.
    EnableChildControls(&dialog, false);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_TRUE(label->isEnabled());
    EXPECT_TRUE(list->isEnabled());
    EXPECT_FALSE(tree->isEnabled());
    EXPECT_FALSE(button->isEnabled());
    EnableChildControls(&dialog, true);
    EXPECT_FALSE(edit->isReadOnly());
    EXPECT_TRUE(button->isEnabled());
    // Both helpers accept a null widget, and these calls only have to return.
    EnableDialogControl(nullptr, false);
    EnableChildControls(nullptr, false);
}

TEST_F(WindowUtilsTest, CloseOwnedPopupsCancelsOwnedDialogsOnly) {
    QWidget main;
    main.show();
    QDialog owned(&main), stranger;
    owned.show();
    stranger.show();
    int cancelled = 0;
    QObject::connect(&owned, &QDialog::rejected, [&] { ++cancelled; });
    // Only the dialog whose parent is main is counted and hidden. rejected fires once, so it was
    // cancelled rather than accepted, and the unparented dialog stays visible.
    EXPECT_EQ(CloseOwnedPopups(&main), 1);
    EXPECT_FALSE(owned.isVisible());
    EXPECT_EQ(cancelled, 1);
    EXPECT_TRUE(stranger.isVisible());
}

// CQVMenu entries are appended with MF_ flags, and PopulateMenu turns each one into a QAction; the
// separator is one of the four.
TEST_F(WindowUtilsTest, MenuFromTheModel) {
    CQVMenu sub;
    sub.CreatePopupMenu();
    sub.AppendMenu(MF_STRING, 0x9001, "Group 1");
    CQVMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING | MF_CHECKED, 1111, "Save");
    menu.AppendMenu(MF_SEPARATOR, 0, "");
    menu.AppendMenu(MF_STRING | MF_GRAYED, 1320, "New");
    // A popup entry is identified by the submenu's address cast to uintptr_t, so sub has to be
    // alive while PopulateMenu reads it.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<uintptr_t>(&sub), "Groups");
    QMenu qmenu;
    PopulateMenu(&qmenu, menu);
    ASSERT_EQ(qmenu.actions().size(), 4);
    // Command actions are named "command" plus their decimal id, which is what findChild searches
    // for; MenuCommandId reads the id back from the action.
    QAction* save = qmenu.findChild<QAction*>("command1111");
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isChecked());
    EXPECT_EQ(MenuCommandId(save), 1111);
    EXPECT_FALSE(qmenu.findChild<QAction*>("command1320")->isEnabled());
    // Index 3 is the Groups entry, and its submenu's first action carries Group 1's id.
    QMenu* groups = qmenu.actions()[3]->menu();
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(MenuCommandId(groups->actions().at(0)), 0x9001);
}

TEST_F(WindowUtilsTest, SelectionByDataTable) {
    QComboBox combo;
    int index = 5;
    // On an empty combo the getter returns 0 and sets the index to -1, overwriting the 5.
    EXPECT_EQ(GetComboSelectedData(&combo, &index), 0u);
    EXPECT_EQ(index, -1);
    combo.addItem("one", QVariant::fromValue(quintptr(11)));
    combo.addItem("two", QVariant::fromValue(quintptr(22)));
    SelectComboItemByData(&combo, 22);
    EXPECT_EQ(GetComboSelectedData(&combo, &index), 22u);
    EXPECT_EQ(index, 1);
    SelectComboItemByData(&combo, 33);  // no match: no selection
    EXPECT_EQ(GetComboSelectedData(&combo, &index), 0u);
    EXPECT_EQ(index, -1);

    QListWidget box;
    // An empty list box behaves the same way: it returns 0 and sets the index to -1.
    EXPECT_EQ(GetListBoxSelectedData(&box, &index), 0u);
    EXPECT_EQ(index, -1);
    auto* item = new QListWidgetItem("x", &box);
    item->setData(Qt::UserRole, QVariant::fromValue(quintptr(7)));
    item->setSelected(true);
    EXPECT_EQ(GetListBoxSelectedData(&box, &index), 7u);
    EXPECT_EQ(index, 0);

    CBaseListCtrl list;
    // Each row stores its value in column 0 under Qt::UserRole, which is where the list getters
    // and SelectListItemByData look.
    for (quintptr v : {100u, 200u, 300u}) {
        auto* row = new QTreeWidgetItem(&list, QStringList{QString::number(v)});
        row->setData(0, Qt::UserRole, QVariant::fromValue(v));
    }
    // While no row is selected, the getter gives 0 and -1.
    EXPECT_EQ(GetListCtrlSelectedData(&list, &index), 0u);
    EXPECT_EQ(index, -1);
    SelectListItemByData(&list, 200);
    EXPECT_EQ(GetListCtrlSelectedData(&list, &index), 200u);
    EXPECT_EQ(index, 1);
    SelectListItemByData(&list, 999);  // nothing happens
    EXPECT_EQ(GetListCtrlSelectedData(&list, &index), 200u);
}

TEST_F(WindowUtilsTest, ColumnWidthsRoundTripAndStoredCountBeyondTheColumns) {
    CBaseListCtrl list;
    list.setColumnCount(3);
    // With stretching off, the last section keeps the width it is given instead of filling the
    // view.
    list.header()->setStretchLastSection(false);
    LoadListColumnWidths(&list, "Views\\Log", "Cols");  // nothing stored: nothing changes
    const int defaultWidth = list.header()->sectionSize(0);
    EXPECT_EQ(list.header()->sectionSize(1), defaultWidth);
    list.header()->resizeSection(0, 40);
    list.header()->resizeSection(1, 150);
    list.header()->resizeSection(2, 77);
    // The widths are saved under the prefix Cols, together with a Cols_Count entry that holds the
    // column count.
    SaveListColumnWidths(&list, "Views\\Log", "Cols");
    EXPECT_EQ(qv::AppProfile::GetInt("Views\\Log", "Cols_Count", 0), 3);

    CBaseListCtrl again;
    again.setColumnCount(3);
    again.header()->setStretchLastSection(false);
    LoadListColumnWidths(&again, "Views\\Log", "Cols");
    EXPECT_EQ(again.header()->sectionSize(0), 40);
    EXPECT_EQ(again.header()->sectionSize(1), 150);
    EXPECT_EQ(again.header()->sectionSize(2), 77);

    CBaseListCtrl narrow;  // fewer columns than stored: only those change
    narrow.setColumnCount(2);
    narrow.header()->setStretchLastSection(false);
    LoadListColumnWidths(&narrow, "Views\\Log", "Cols");
    EXPECT_EQ(narrow.header()->sectionSize(1), 150);

    qv::AppProfile::WriteInt("Views\\Log", "Cols_Count", -1);  // -1: keep the widths
    CBaseListCtrl skipped;
    skipped.setColumnCount(3);
    skipped.header()->setStretchLastSection(false);
    LoadListColumnWidths(&skipped, "Views\\Log", "Cols");
    EXPECT_EQ(skipped.header()->sectionSize(1), defaultWidth);
}

// A 48×16 strip splits into three 16×16 icons. The fill colour is the mask colour, and the red
// pixel at x 17 lands at x 1 of the second icon, since 17 − 16 = 1.
TEST_F(WindowUtilsTest, ImageStripAndRegistryDefaultValue) {
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(qRgb(0, 128, 128));
    strip.setPixel(17, 3, qRgb(255, 0, 0));
    QList<QIcon> icons = LoadImageList16(strip);
    ASSERT_EQ(icons.size(), 3);
    QImage second = icons[1].pixmap(16, 16).toImage();
    EXPECT_EQ(qAlpha(second.pixel(0, 0)), 0);  // the mask colour is transparent
    EXPECT_EQ(second.pixel(1, 3), qRgb(255, 0, 0));
    // A null image gives no icons.
    EXPECT_TRUE(LoadImageList16(QImage()).isEmpty());

    std::string text = "old";
    // With nothing stored, the read returns 2 and empties the text. After a value is set, a buffer
    // of 8 makes it return 0 and keep only the first 7 characters.
    EXPECT_EQ(ReadRegistryDefaultValue("HKEY_CLASSES_ROOT", "http\\shell\\open\\command", &text, 260), 2);
    EXPECT_EQ(text, "");
    // The value is written under the empty name, which is the default value that the read looks
    // up.
    qv::RegistryStore().SetString("HKEY_CLASSES_ROOT\\http\\shell\\open\\command", "", "firefox %1");
    EXPECT_EQ(ReadRegistryDefaultValue("HKEY_CLASSES_ROOT", "http\\shell\\open\\command", &text, 8), 0);
    EXPECT_EQ(text, "firefox");
}

}  // namespace
