/*
 * Fills the import windows' combo boxes from the global group manager and user list. It also reads
 * back the selected group id, or the stored password of a named account.
 */
#include "dialogs/ImportCombos.h"

#include <QComboBox>
#include <QLineEdit>

#include "core/Globals.h"
#include "core/GroupItem.h"
#include "core/Sites.h"

void FillGroupCombo(QComboBox* combo, int groupId, bool withEmptyEntry) {
    combo->clear();
    if (withEmptyEntry)
        combo->addItem(QString(), 0);
    const CGroupManager& groups = GetGroupManager();
    for (int i = 0; i < groups.GetSize(); ++i) {
        const CGroupItem* g = groups.GetGroupAt(i);
        combo->addItem(QString::fromStdString(g->name), g->id);
    }
    // findData gives -1 for a missing id. Without the empty entry, a groupId of 0 selects nothing;
    // with it, a groupId of 0 picks the empty entry at index 0.
    combo->setCurrentIndex(groupId != 0 || withEmptyEntry ? combo->findData(groupId) : -1);
}

int SelectedGroupId(const QComboBox* combo) {
    return combo->currentIndex() >= 0 ? combo->currentData().toInt() : 0;
}

void FillUserCombo(QComboBox* combo, QLineEdit* password) {
    combo->clear();
    CGlobals& globals = TheGlobals();
    for (const auto& user : globals.Users()) combo->addItem(QString::fromStdString(user->userName));
    CUsers* def = globals.GetDefaultUser(true);
    if (!def)
        return;
    combo->setCurrentIndex(combo->findText(QString::fromStdString(def->userName)));
    // The name is also written as the edit text, so an editable combo shows it even when findText
    // found no matching entry.
    combo->setEditText(QString::fromStdString(def->userName));
    if (password)
        password->setText(QString::fromStdString(def->password));
}

std::string StoredPassword(const std::string& user) {
    for (const auto& u : TheGlobals().Users())
        if (u->userName == user)
            return u->password;
    return {};
}
