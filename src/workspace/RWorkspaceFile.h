#pragma once
// Workspace files (".1wk"): the windows, tab groups and pages of a layout
// as XML, read back with ReadXmlTag.
#include <QString>

class RWorkspaceLayout;

// Reads the file into the cleared layout: 0 read, 203 read but the root's
// end tag was missing, -1 not read (reported in the status bar for message
// mode 0, in a warning box otherwise).
int ReadWorkspaceFile(RWorkspaceLayout &layout, const QString &fileName, int messageMode);
// Writes through a temporary file that replaces the target; 0 or -1.
int WriteWorkspaceFile(RWorkspaceLayout &layout, const QString &fileName);

// Test seam: when set, ReadWorkspaceFile hands the whole read to it.
inline int (*WorkspaceFileReader)(RWorkspaceLayout &layout, const QString &fileName) = nullptr;
