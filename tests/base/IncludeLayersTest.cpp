// The libraries under src/ form layers that point one way: a file may
// include headers of its own folder and of folders ranked below it, never
// of a folder ranked above. Every folder needs a rank, so a new folder adds
// itself to the table below.
#include <gtest/gtest.h>

#include "TestUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Folders of src/ from the bottom up; folders on one row rank alike. A
// nested folder listed here (repository/ui) is ranked apart from its parent.
const std::vector<std::vector<std::string>> kLayers = {
    {"platform"},
    {"base"},
    {"config"},
    {"document"},
    {"value"},
    {"grammar"},
    {"search", "analysis", "datatools", "io", "texttools", "syntax", "repository"},
    {"lang/front"},
    {"lang/interp"},
    {"lang/builtins"},
    {"ui"},
    {"frameless"},
    {"widgets"},
    {"editor"},
    {"page"},
    {"results", "find", "workspace", "tools", "repository/ui", "options", "drives"},
    {"mainwindow"},
    {"app"},
};

struct RLayer
{
    std::string Folder; // empty: not ranked
    int Rank = -1;
};

// The ranked folder a path relative to src/ lies in: the longest listed
// folder that contains it.
RLayer LayerOf(const std::string &path)
{
    RLayer found;
    for (size_t rank = 0; rank < kLayers.size(); ++rank)
        for (const std::string &folder : kLayers[rank])
            if (path.compare(0, folder.size() + 1, folder + "/") == 0 &&
                folder.size() > found.Folder.size())
                found = {folder, int(rank)};
    return found;
}

// The first folder of a path, for naming a folder the table lacks.
std::string TopFolder(const std::string &path)
{
    size_t slash = path.find('/');
    return slash == std::string::npos ? std::string("(src)") : path.substr(0, slash);
}

bool IsSourceFile(const fs::path &path)
{
    static const char *const extensions[] = {".h", ".hpp", ".c", ".cc", ".cpp", ".y", ".l"};
    const std::string ext = path.extension().string();
    return std::find(std::begin(extensions), std::end(extensions), ext) != std::end(extensions);
}

// Every include under root that points up the layers, and every folder
// without a rank, one message each naming file and line. An include that
// names no file under root (a generated or system header) is not ours to
// rank; only quoted ones are also looked up beside the including file.
std::vector<std::string> CheckLayers(const fs::path &root)
{
    static const std::regex includeLine(R"(^\s*#\s*include\s*(["<])([^">]+)[">])");
    std::vector<std::string> faults;
    std::vector<std::string> unranked;
    auto noteUnranked = [&](const std::string &file, const std::string &folder) {
        if (std::find(unranked.begin(), unranked.end(), folder) != unranked.end())
            return;
        unranked.push_back(folder);
        faults.push_back("src/" + file + ": folder '" + folder +
                         "' has no rank in the layer table");
    };

    std::vector<fs::path> files;
    for (const auto &entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file() && IsSourceFile(entry.path()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    for (const fs::path &file : files) {
        const std::string own = file.lexically_relative(root).generic_string();
        const RLayer ownLayer = LayerOf(own);
        if (ownLayer.Rank < 0) {
            noteUnranked(own, TopFolder(own));
            continue;
        }
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, includeLine))
                continue;
            const bool quoted = match[1] == "\"";
            const std::string name = match[2];
            fs::path target = root / name;
            if (quoted && !fs::is_regular_file(target))
                target = (file.parent_path() / name).lexically_normal();
            if (!fs::is_regular_file(target))
                continue;
            const std::string targetPath = target.lexically_relative(root).generic_string();
            if (targetPath.rfind("..", 0) == 0)
                continue;
            const RLayer targetLayer = LayerOf(targetPath);
            const std::string where = "src/" + own + ":" + std::to_string(number) + ": ";
            if (targetLayer.Rank < 0)
                faults.push_back(where + "includes \"" + name + "\" from folder '" +
                                 TopFolder(targetPath) + "', which has no rank in the layer table");
            else if (targetLayer.Rank > ownLayer.Rank)
                faults.push_back(where + "includes \"" + name + "\": " + targetLayer.Folder +
                                 " ranks above " + ownLayer.Folder);
        }
    }
    return faults;
}

std::string Joined(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

void WriteFile(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

} // namespace

TEST(IncludeLayers, EveryIncludeUnderSrcPointsDownOrSideways)
{
    const fs::path root = fs::path(orvotest::SourceDir().toStdString()) / "src";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    const std::vector<std::string> faults = CheckLayers(root);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The check itself, on a small tree: upward includes (quoted, angled or
// relative) are named with file and line, an unranked folder is named, and
// includes of the own folder, of a lower one, of a same-rank neighbour and
// generated ones pass.
TEST(IncludeLayers, NamesUpwardIncludesAndUnrankedFoldersWithFileAndLine)
{
    orvotest::TempDir dir;
    const fs::path root = fs::path(dir.path().toStdString()) / "src";
    WriteFile(root / "base/RLow.h", "#pragma once\n");
    WriteFile(root / "lang/front/RHigh.h", "#pragma once\n");
    WriteFile(root / "search/RFind.h", "#pragma once\n");
    WriteFile(root / "document/RDoc.cpp", "#include \"document/RDoc.h\"\n"
                                          "#include \"base/RLow.h\"\n"
                                          "  #  include \"lang/front/RHigh.h\" // up\n"
                                          "#include <lang/front/RHigh.h>\n"
                                          "#include \"ui_Generated.h\"\n");
    WriteFile(root / "document/RDoc.h", "#pragma once\n#include \"RDocPart.h\"\n");
    WriteFile(root / "document/RDocPart.h", "#pragma once\n");
    WriteFile(root / "analysis/RSum.cpp", "#include \"search/RFind.h\"\n"
                                          "#include \"../lang/front/RHigh.h\"\n");
    WriteFile(root / "mystery/RThing.h", "#pragma once\n");
    WriteFile(root / "base/RUsesMystery.h", "#include \"mystery/RThing.h\"\n");

    const std::vector<std::string> faults = CheckLayers(root);
    const std::vector<std::string> expected = {
        "src/analysis/RSum.cpp:2: includes \"../lang/front/RHigh.h\": lang/front ranks above "
        "analysis",
        "src/base/RUsesMystery.h:1: includes \"mystery/RThing.h\" from folder 'mystery', which "
        "has no rank in the layer table",
        "src/document/RDoc.cpp:3: includes \"lang/front/RHigh.h\": lang/front ranks above "
        "document",
        "src/document/RDoc.cpp:4: includes \"lang/front/RHigh.h\": lang/front ranks above "
        "document",
        "src/mystery/RThing.h: folder 'mystery' has no rank in the layer table",
    };
    EXPECT_EQ(faults, expected) << Joined(faults);
}
