#pragma once

#include <QTreeView>
#include <functional>
#include <string>

class QStandardItemModel;

namespace zorim::platform {
class Folders;
}

namespace zorim::app {

// A list of folders: the open folder's path from the root down, each folder under the one that
// holds it, and under the open folder its subfolders, as the system's folder services give them
// (hidden folders are not offered, though one may be open). A double-click or Enter on a folder
// hands it to the list's opener, which decides whether and how it opens.
class DirectoryList : public QTreeView {
    Q_OBJECT

public:
    // Empty until it is given its folders.
    explicit DirectoryList(QWidget* parent = nullptr);

    using Opener = std::function<void(const std::string& folder)>;
    // The list reads every folder through `folders` and hands the folder a user opens to
    // `opener`. It opens on the current directory.
    void SetFolders(platform::Folders& folders, Opener opener);

    // The open folder as a full path: "/" at the root, no trailing separator elsewhere. It is the
    // folder that was opened, not one that is merely highlighted.
    std::string Path() const { return m_path; }

    // Opens the folder; a relative path counts from the current directory. A folder that does
    // not exist raises error 76 and leaves the list where it was. When the open folder really
    // changes, Change is emitted before the call returns. The subfolders are read afresh either
    // way.
    void SetPath(const std::string& path);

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
    platform::Folders* m_folders = nullptr;
    Opener m_opener;
    std::string m_path;
};

}  // namespace zorim::app
