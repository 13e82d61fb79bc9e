#pragma once
// Helpers for standard controls: selection by item data (kept under
// Qt::UserRole as a quintptr), column widths kept in the program's profile,
// a 16-pixel icon strip and the registry's default values.
#include <QIcon>
#include <QList>
#include <QString>
#include <string>
#include <vector>
#include <QPixmap>

class QComboBox;
class QHeaderView;
class QImage;
class QListWidget;
class QTreeWidget;
class QWidget;

// 0 when there is no window; else enables and shows it (on) or disables and
// hides it, and answers 1.
int ShowAndEnableWindowIfValid(QWidget* window, bool on);

// The data of the selected entry (0 when none); *index gets its position or -1.
quintptr GetComboSelectedData(const QComboBox* combo, int* index = nullptr);
quintptr GetListBoxSelectedData(const QListWidget* list, int* index = nullptr);
quintptr GetListCtrlSelectedData(const QTreeWidget* list, int* index = nullptr);
// Selects the first entry holding the value; without one nothing stays selected.
void SelectComboItemByData(QComboBox* combo, quintptr value);
// Selects, focuses and shows the first row holding the value; nothing without one.
void SelectListItemByData(QTreeWidget* list, quintptr value);

// Column widths under "<name>_Count" and "<name>_Size<i>" of the profile section.
int LoadListColumnWidths(QTreeWidget* list, const std::string& section, const std::string& name);
int SaveListColumnWidths(const QTreeWidget* list, const std::string& section, const std::string& name);
// The same for any header (a table view's).
int LoadHeaderWidths(QHeaderView* header, const std::string& section, const std::string& name);
int SaveHeaderWidths(const QHeaderView* header, const std::string& section, const std::string& name);
// Widens each section of the header so that its caption and the sample text
// given for its column (the widest text it shows; none: the caption only)
// fit in the current fonts, the first column's text after an image of
// firstImageWidth pixels. Never narrows a section; the sections whose bit is
// set in keepSections keep their width.
void FitHeaderToTexts(QHeaderView* header, const std::vector<QString>& samples = {}, int firstImageWidth = 0,
                      unsigned keepSections = 0);

// Splits a strip of 16-pixel images into icons; pixels of the mask colour
// (RGB 0, 128, 128) become transparent.
QList<QIcon> LoadImageList16(const QImage& strip);

// Coloured discs that stand in for the auction state icons where no image
// strip was loaded.
std::vector<QPixmap> MakeFallbackGridIcons(int count = 90);

// The default value of a registry key; 0 and the text (cut to size - 1
// characters) when the key exists, else 2 with the text empty.
int ReadRegistryDefaultValue(const std::string& root, const std::string& subKey, std::string* text,
                             size_t size);
