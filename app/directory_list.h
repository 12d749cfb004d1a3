#pragma once

#include <QTreeView>
#include <functional>
#include <string>

class QStandardItemModel;

namespace zorim::app {

// A list of folders: the open folder's path from the root down, each folder under the one that
// holds it, and under the open folder its subfolders, as the system's folder services give them
// (hidden folders are not offered, though one may be open). A double-click or Enter on a folder
// opens it.
class DirectoryList : public QTreeView {
    Q_OBJECT

public:
    // The list opens on the current directory.
    explicit DirectoryList(QWidget* parent = nullptr);

    // The open folder as a full path: "/" at the root, no trailing separator elsewhere. It is the
    // folder that was opened, not one that is merely highlighted.
    std::string Path() const { return m_path; }

    // Opens the folder; a relative path counts from the current directory. A folder that does
    // not exist raises error 76 and leaves the list where it was. When the open folder really
    // changes, Change is emitted before the call returns. The subfolders are read afresh either
    // way.
    void SetPath(const std::string& path);

    // What a double-click or Enter on a folder does. Without one the list opens the folder
    // itself, and drops one that has gone meanwhile.
    void SetOpener(std::function<void(const std::string& folder)> opener);

signals:
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The list is flat to the eye: folders are indented, never folded.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    void Fill();
    // Scrolls so that the open folder is in view, with as much of its path above it as fits.
    void ShowOpenFolder();
    void OpenEntry(const QModelIndex& index);

    QStandardItemModel* m_model;
    std::string m_path;
    std::function<void(const std::string& folder)> m_opener;
};

}  // namespace zorim::app
