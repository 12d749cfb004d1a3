#include "directory_list.h"

#include <QFile>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <filesystem>

#include "platform/folders.h"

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
}

void DirectoryList::SetFolders(platform::Folders& folders, Opener opener) {
    m_folders = &folders;
    m_opener = std::move(opener);
    m_path = m_folders->CurrentFolder();
    Fill();
}

void DirectoryList::SetPath(const std::string& path) {
    if (m_folders == nullptr) return;
    const std::string target = m_folders->FullFolderPath(path);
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
    for (const std::string& name : m_folders->SubFolders(m_path)) {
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
    if (!index.isValid() || PathOf(index) == m_path || !m_opener) return;
    m_opener(PathOf(index));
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
