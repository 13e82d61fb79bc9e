#pragma once
// The combo boxes the import windows share: bid groups and eBay accounts.
#include <string>

class QComboBox;
class QLineEdit;

// All bid groups by name (id as data), optionally after an empty entry (id
// 0); the entry of groupId is selected, none when it is not there.
void FillGroupCombo(QComboBox* combo, int groupId, bool withEmptyEntry);
// The selected group's id (0: none).
int SelectedGroupId(const QComboBox* combo);
// The eBay accounts by name; the default account is selected and its
// password put into the password field (when given).
void FillUserCombo(QComboBox* combo, QLineEdit* password);
// The stored password of the account of that name (empty: none).
std::string StoredPassword(const std::string& user);
