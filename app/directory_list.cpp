#include "directory_list.h"

#include <QCollator>
#include <QFile>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/errors.h"

namespace zorim::app {

namespace fs = std::filesystem;

namespace {

constexpr int kPathRole = Qt::UserRole + 1;

// Names are bytes on disk; the path is kept as bytes too, so that a folder whose name is not
// valid UTF-8 still opens.
std::string PathOf(const QModelIndex& index) {
    return index.data(kPathRole).toByteArray().toStdString();
}

QString DisplayName(const std::string& name) {
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// The absolute, lexically clean form of a path, without a trailing separator except at the root.
std::string Normalize(const std::string& path) {
    fs::path full(path);
    if (full.is_relative()) {
        std::error_code error;
        const fs::path current = fs::current_path(error);
        if (error) Raise(ErrorNumber::PathNotFound);
        full = current / full;
    }
    std::string text = full.lexically_normal().native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::vector<std::string> Subfolders(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().native();
        std::error_code typeError;
        if (name.starts_with('.') || !it->is_directory(typeError)) continue;
        names.push_back(std::move(name));
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(names.begin(), names.end(), [&collator](const std::string& a, const std::string& b) {
        return collator.compare(DisplayName(a), DisplayName(b)) < 0;
    });
    return names;
}

}  // namespace

DirectoryList::DirectoryList(QWidget* parent)
    : QTreeView(parent), m_model(new QStandardItemModel(this)) {
    setModel(m_model);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setIndentation(fontMetrics().averageCharWidth() * 2);
    connect(this, &QAbstractItemView::doubleClicked, this, &DirectoryList::OpenEntry);

    try {
        m_path = Normalize(std::string());
    } catch (const RuntimeError&) {
        m_path = "/";  // the current directory was removed under the program
    }
    Fill();
}

void DirectoryList::SetPath(const std::string& path) {
    const std::string target = Normalize(path);
    std::error_code error;
    if (!fs::is_directory(target, error)) Raise(ErrorNumber::PathNotFound);
    const bool changed = target != m_path;
    m_path = target;
    Fill();
    if (changed) emit Change();
}

void DirectoryList::Fill() {
    m_model->clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirClosedIcon);
    const auto makeItem = [](const QIcon& icon, const QString& text, const fs::path& path) {
        auto* item = new QStandardItem(icon, text);
        item->setData(QByteArray::fromStdString(path.native()), kPathRole);
        item->setToolTip(QFile::decodeName(QByteArray::fromStdString(path.native())));
        return item;
    };

    // The open folder's path from the root down, each folder holding the next.
    QStandardItem* holder = m_model->invisibleRootItem();
    fs::path sofar;
    for (const fs::path& part : fs::path(m_path)) {
        sofar /= part;
        auto* item = makeItem(openIcon, DisplayName(part.native()), sofar);
        holder->appendRow(item);
        holder = item;
    }
    for (const std::string& name : Subfolders(m_path)) {
        holder->appendRow(makeItem(closedIcon, DisplayName(name), sofar / name));
    }

    expandAll();
    setCurrentIndex(holder->index());
    ShowOpenFolder();
}

void DirectoryList::ShowOpenFolder() {
    scrollToTop();
    scrollTo(currentIndex());
}

void DirectoryList::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // Until the list is first shown its size is not final, and neither was the scrolling.
    ShowOpenFolder();
}

void DirectoryList::OpenEntry(const QModelIndex& index) {
    if (!index.isValid() || PathOf(index) == m_path) return;
    try {
        SetPath(PathOf(index));
    } catch (const RuntimeError&) {
        // The folder went away since the list was read: read the list again, which drops it.
        Fill();
    }
}

void DirectoryList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter opens the highlighted folder. On the folder that is open already it has nothing
        // to do here and goes on to the window, whose default button accepts the folder.
        const QModelIndex index = currentIndex();
        if (index.isValid() && PathOf(index) != m_path) {
            OpenEntry(index);
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }
    QTreeView::keyPressEvent(event);
}

}  // namespace zorim::app
