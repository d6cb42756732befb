// The outputs of a run written all or nothing: earlier files of the same
// names are replaced only when every output is in place, and are all back
// as they were when any step fails, including after others were replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/native/DiffCommand.h"
#include "vellaro-diff/cli/OutputFiles.h"

namespace {

namespace fs = std::filesystem;

class OutputFiles : public DiffCommandTest {
protected:
    void Write(const std::string& name, const std::string& text) { Save(name, Bytes(text)); }
    static std::vector<uint8_t> Bytes(const std::string& text)
    {
        return std::vector<uint8_t>(text.begin(), text.end());
    }
    bool Add(OutputSet* set, const std::string& name, const std::string& text, std::string* problem)
    {
        const std::vector<uint8_t> bytes = Bytes(text);
        return set->AddFile(Path(name), bytes.data(), bytes.size(), problem);
    }
    // Every name in the test's folder but the command's own captures.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
            names.push_back(fs::relative(entry.path(), m_dir).generic_string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(OutputFiles, ReplacesEarlierFilesAndFoldersWhenAllAreInPlace)
{
    Write("a.png", "old a");
    Write("report/index.html", "old report");
    OutputSet set;
    std::string problem, failed;
    ASSERT_TRUE(Add(&set, "a.png", "new a", &problem)) << problem;
    ASSERT_TRUE(Add(&set, "b.png", "new b", &problem)) << problem;
    size_t folder = 0;
    ASSERT_TRUE(set.AddFolder(Path("report"), &folder, &problem)) << problem;
    Save(set.Place(folder, "pictures/1.png").substr(m_dir.size() + 1), Bytes("picture"));
    // Nothing is in place before the commit.
    EXPECT_EQ(Slurp(Path("a.png")), "old a");
    EXPECT_FALSE(Exists(Path("b.png")));
    ASSERT_TRUE(set.Commit(&failed, &problem)) << failed << ": " << problem;
    EXPECT_EQ(Slurp(Path("a.png")), "new a");
    EXPECT_EQ(Slurp(Path("b.png")), "new b");
    EXPECT_EQ(Slurp(Path("report/pictures/1.png")), "picture");
    EXPECT_FALSE(Exists(Path("report/index.html")));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.png", "b.png", "report", "report/pictures",
                                                 "report/pictures/1.png"}));
}

TEST_F(OutputFiles, AFailedCommitPutsBackWhatItHadReplaced)
{
    Write("a.png", "old a");
    Write("sub/c.png", "old c");
    OutputSet set;
    std::string problem, failed;
    ASSERT_TRUE(Add(&set, "a.png", "new a", &problem)) << problem;
    ASSERT_TRUE(Add(&set, "b.png", "new b", &problem)) << problem;
    ASSERT_TRUE(Add(&set, "sub/c.png", "new c", &problem)) << problem;
    // The last output's folder goes away before the commit: a.png and b.png
    // are already in place when its turn comes.
    fs::remove_all(Path("sub"));
    EXPECT_FALSE(set.Commit(&failed, &problem));
    EXPECT_EQ(failed, Path("sub/c.png"));
    EXPECT_EQ(Slurp(Path("a.png")), "old a");
    EXPECT_FALSE(Exists(Path("b.png")));
    EXPECT_EQ(Names(), std::vector<std::string>{"a.png"}) << "no staged or set-aside file is left";
}

TEST_F(OutputFiles, WithoutACommitNothingIsLeft)
{
    Write("a.png", "old a");
    {
        OutputSet set;
        std::string problem;
        ASSERT_TRUE(Add(&set, "a.png", "new a", &problem));
        size_t folder = 0;
        ASSERT_TRUE(set.AddFolder(Path("out"), &folder, &problem));
        Save(set.Place(folder, "x.png").substr(m_dir.size() + 1), Bytes("x"));
        // A file output that names a folder is refused, the folder untouched.
        Save("folder/keep.txt", Bytes("keep"));
        EXPECT_FALSE(Add(&set, "folder", "new", &problem));
        EXPECT_EQ(problem, "is a folder");
    }
    EXPECT_EQ(Slurp(Path("a.png")), "old a");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.png", "folder", "folder/keep.txt"}));
}

}  // namespace
