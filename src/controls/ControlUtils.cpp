#include "controls/ControlUtils.h"

#include <QBitmap>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>
#include <algorithm>

#include "controls/AppProfile.h"
#include "platform/RegistryStore.h"

namespace {

constexpr int kImageSize = 16;
// The largest default value read from the registry.
constexpr size_t kRegistryValueLimit = 260;
constexpr int kFileNotFound = 2;

quintptr DataOf(const QVariant& v) {
    return v.value<quintptr>();
}

std::string CountKey(const std::string& name) {
    return name + "_Count";
}

std::string SizeKey(const std::string& name, int i) {
    return name + "_Size" + std::to_string(i);
}

}  // namespace

int ShowAndEnableWindowIfValid(QWidget* window, bool on) {
    if (!window)
        return 0;
    window->setEnabled(on);
    window->setVisible(on);
    return 1;
}

quintptr GetComboSelectedData(const QComboBox* combo, int* index) {
    const int i = combo ? combo->currentIndex() : -1;
    if (index)
        *index = i;
    return i >= 0 ? DataOf(combo->itemData(i)) : 0;
}

quintptr GetListBoxSelectedData(const QListWidget* list, int* index) {
    int i = -1;
    if (list) {
        const auto selected = list->selectedItems();
        if (!selected.isEmpty())
            i = list->row(selected.first());
    }
    if (index)
        *index = i;
    return i >= 0 ? DataOf(list->item(i)->data(Qt::UserRole)) : 0;
}

quintptr GetListCtrlSelectedData(const QTreeWidget* list, int* index) {
    int i = -1;
    if (list) {
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            if (list->topLevelItem(r)->isSelected()) {
                i = r;
                break;
            }
        }
    }
    if (index)
        *index = i;
    return i >= 0 ? DataOf(list->topLevelItem(i)->data(0, Qt::UserRole)) : 0;
}

void SelectComboItemByData(QComboBox* combo, quintptr value) {
    if (!combo)
        return;
    for (int i = 0; i < combo->count(); ++i) {
        if (DataOf(combo->itemData(i)) == value) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(-1);
}

void SelectListItemByData(QTreeWidget* list, quintptr value) {
    if (!list)
        return;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        QTreeWidgetItem* item = list->topLevelItem(r);
        if (DataOf(item->data(0, Qt::UserRole)) == value) {
            list->setCurrentItem(item);
            item->setSelected(true);
            list->scrollToItem(item);
            return;
        }
    }
}

int LoadHeaderWidths(QHeaderView* header, const std::string& section, const std::string& name) {
    if (!header)
        return 0;
    const int count = qv::AppProfile::GetInt(section, CountKey(name), 0);
    if (count == -1)
        return 0;
    const int columns = header->count();
    for (int i = 0; i < count && i < columns; ++i)
        header->resizeSection(i, qv::AppProfile::GetInt(section, SizeKey(name, i), 100));
    return 0;
}

void FitHeaderToTexts(QHeaderView* header, const std::vector<QString>& samples, int firstImageWidth,
                      unsigned keepSections) {
    if (!header)
        return;
    // The cells' own margins and focus frame, as the lists draw them.
    constexpr int kCellPadding = 14;
    const QWidget* list = header->parentWidget() ? header->parentWidget() : header;
    const QFontMetrics cells(list->font());
    for (int i = 0; i < header->count(); ++i) {
        if (i < 32 && (keepSections & (1u << i)))
            continue;
        int need = header->sectionSizeHint(i);
        if (i < static_cast<int>(samples.size()) && !samples[i].isEmpty())
            need = std::max(need, cells.horizontalAdvance(samples[i]) + kCellPadding + (i == 0 ? firstImageWidth : 0));
        if (header->sectionSize(i) < need)
            header->resizeSection(i, need);
    }
}

int SaveHeaderWidths(const QHeaderView* header, const std::string& section, const std::string& name) {
    if (!header)
        return 0;
    const int columns = header->count();
    qv::AppProfile::WriteInt(section, CountKey(name), columns);
    for (int i = 0; i < columns; ++i)
        qv::AppProfile::WriteInt(section, SizeKey(name, i), header->sectionSize(i));
    return 0;
}

int LoadListColumnWidths(QTreeWidget* list, const std::string& section, const std::string& name) {
    return LoadHeaderWidths(list ? list->header() : nullptr, section, name);
}

int SaveListColumnWidths(const QTreeWidget* list, const std::string& section, const std::string& name) {
    return SaveHeaderWidths(list ? list->header() : nullptr, section, name);
}

QList<QIcon> LoadImageList16(const QImage& strip) {
    QList<QIcon> icons;
    if (strip.isNull())
        return icons;
    QImage image = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb mask = qRgb(0, 128, 128);
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == (mask & 0x00FFFFFF))
                line[x] = qRgba(0, 0, 0, 0);
    }
    for (int x = 0; x + kImageSize <= image.width(); x += kImageSize)
        icons.append(
            QIcon(QPixmap::fromImage(image.copy(x, 0, kImageSize, qMin(kImageSize, image.height())))));
    return icons;
}

int ReadRegistryDefaultValue(const std::string& root, const std::string& subKey, std::string* text,
                             size_t size) {
    if (text)
        text->clear();
    qv::RegistryStore store;
    const std::string key = root.empty() ? subKey : root + "\\" + subKey;
    if (!store.KeyExists(key))
        return kFileNotFound;
    if (auto value = store.GetString(key, "")) {
        std::string v = value->substr(0, kRegistryValueLimit);
        if (size > 0 && v.size() > size - 1)
            v.resize(size - 1);
        if (text)
            *text = v;
    }
    return 0;
}

std::vector<QPixmap> MakeFallbackGridIcons(int count) {
    std::vector<QPixmap> icons;
    icons.reserve(count);
    for (int i = 0; i < count; ++i) {
        QPixmap pix(16, 16);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv((i * 47) % 360, 160, 210));
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
        icons.push_back(pix);
    }
    return icons;
}
