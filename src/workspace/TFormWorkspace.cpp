/*
 * Gives the two dock panels one shared body: the base constructor creates a single workspace tree
 * and lays it out to fill the panel with no margins or spacing, and every method then hands its
 * call straight to that tree. The workspace panel adds the calls for open, recent, favorite and
 * bookmarked files. The project panel adds nothing but its own object name. No method keeps state
 * of its own, so call order is whatever the tree needs.
 */
#include "workspace/TFormWorkspace.h"

#include "workspace/RTreeWorkspace.h"

#include <QVBoxLayout>

TFormWorkspaceBase::TFormWorkspaceBase(QWidget *parent, const char *name)
    : QWidget(parent), m_tree(new RTreeWorkspace(this))
{
    // The object name comes from the subclass, either TFormWorkspace or TFormOutputProject, so the
    // two panels can be told apart by name.
    setObjectName(QString::fromLatin1(name));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_tree);
}

void TFormWorkspaceBase::Init(int mode, int headerHeight)
{
    m_tree->Init(mode, headerHeight);
}

// The recent-projects list is rebuilt right after the project is set, so it reflects the new
// project without a separate call.
void TFormWorkspaceBase::SetProject(RProject *project)
{
    m_tree->SetProject(project);
    m_tree->RefreshRecentProjects();
}

void TFormWorkspaceBase::RefreshProjectItem(RProjectItem *item)
{
    m_tree->RefreshProjectItem(item);
}

void TFormWorkspaceBase::SelectProjectItem(RProjectItem *item)
{
    m_tree->SelectProjectItem(item);
}

void TFormWorkspaceBase::RefreshRecentProjects()
{
    m_tree->RefreshRecentProjects();
}

void TFormWorkspaceBase::ApplyOptions()
{
    m_tree->ApplyOptions();
}

void TFormWorkspaceBase::ApplyFont(int headerHeight)
{
    m_tree->ApplyFont(headerHeight);
}

TFormWorkspace::TFormWorkspace(QWidget *parent) : TFormWorkspaceBase(parent, "TFormWorkspace") {}

void TFormWorkspace::UpdateOpenFile(int position, const QString &title)
{
    Tree()->UpdateOpenFile(position, title);
}

void TFormWorkspace::RemoveOpenFile(int position)
{
    Tree()->RemoveOpenFile(position);
}

void TFormWorkspace::UpdateRecentFile(const QString &path)
{
    Tree()->UpdateRecentFile(path);
}

void TFormWorkspace::RefreshOpenFiles()
{
    Tree()->RefreshOpenFiles();
}

void TFormWorkspace::RefreshRecentFiles()
{
    Tree()->RefreshRecentFiles();
}

void TFormWorkspace::RefreshFavoriteFiles()
{
    Tree()->RefreshFavoriteFiles();
}

void TFormWorkspace::RefreshBookmarkedFiles()
{
    Tree()->RefreshBookmarkedFiles();
}

// The tree holds an int flag rather than a bool, so the bool becomes 1 or 0.
void TFormWorkspace::SetRecentSuspended(bool suspended)
{
    Tree()->suspendRecent = suspended ? 1 : 0;
}

void TFormWorkspace::AddFavorite(const QString &path)
{
    Tree()->AddFavorite(path);
}

void TFormWorkspace::RemoveFavorite(const QString &path)
{
    Tree()->RemoveFavorite(path);
}

TFormOutputProject::TFormOutputProject(QWidget *parent)
    : TFormWorkspaceBase(parent, "TFormOutputProject")
{
}
