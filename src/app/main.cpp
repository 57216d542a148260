#include <QApplication>
#include <cstdio>

// The program entry grows as the start-up steps land; until the main window
// exists it says so plainly instead of opening an empty window.
int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Orvo Editor"));
    std::fprintf(stderr,
                 "Orvo Editor: the engines are being built; the main window is not built yet.\n");
    return 0;
}
