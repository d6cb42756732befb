// The batch form end to end: two folders of pictures, one JSON line per
// pair and a summary, the difference pictures and the HTML report, all or
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/native/ColorScene.h"
#include "tests/native/DiffCommand.h"
#include "tests/native/PngKinds.h"

namespace {

using scene::Canvas;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class Batch : public DiffCommandTest {
protected:
    void SavePng(const std::string& name, const Canvas& c)
    {
        Save(name, pngkinds::Encode(c.Picture(), {"", PNG_COLOR_TYPE_RGB, 8, false, false}));
    }

    // left/ and right/ with a pair the same, two that differ (one in a
    // folder), a picture on each side only and a file that is not a picture.
    void MakeFolders()
    {
        Canvas plain(80, 60, {240, 240, 240, 255});
        Canvas marked = plain;
        marked.Fill(10, 10, 6, 6, {20, 20, 20, 255});
        SavePng("left/a.png", plain);
        SavePng("right/a.png", plain);
        SavePng("left/b.png", plain);
        SavePng("right/b.png", marked);
        SavePng("left/shots/c.png", marked);
        SavePng("right/shots/c.png", Canvas(90, 60, {240, 240, 240, 255}));
        SavePng("left/gone.png", plain);
        SavePng("right/new.png", plain);
        Save("left/notes.txt", std::vector<uint8_t>{'h', 'i'});
    }
};

TEST_F(Batch, OneLinePerPairThenASummary)
{
    MakeFolders();
    const RunResult run = Run("--batch " + Path("left") + " " + Path("right"));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");  // no progress line: standard error is not a terminal
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 6u) << run.out;
    const char* expected[][2] = {{"a.png", "same"},
                                 {"b.png", "different"},
                                 {"gone.png", "only-left"},
                                 {"new.png", "only-right"},
                                 {"shots/c.png", "different"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(lines[i].rfind("{\"version\":1,\"name\":\"" + std::string(expected[i][0]) +
                                     "\",\"status\":\"" + expected[i][1] + "\"",
                                 0),
                  0u)
            << lines[i];
    }
    EXPECT_NE(lines[1].find("\"differentPixels\":36,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[4].find("\"kind\":\"only-right\""), std::string::npos) << lines[4];
    EXPECT_EQ(
        lines[5],
        "{\"version\":1,\"summary\":{\"pairs\":5,\"same\":1,\"different\":2,\"onlyLeft\":1,\"onlyRight\":1,"
        "\"trouble\":0}}");
    // The same folders against themselves: nothing differs.
    EXPECT_EQ(Run("--batch " + Path("left") + " " + Path("left")).status, 0);
}

TEST_F(Batch, PicturesAndReportForTheDifferingPairs)
{
    MakeFolders();
    const RunResult run = Run("--batch " + Path("left") + " " + Path("right") + " --out " + Path("out") +
                              " --report " + Path("report"));
    ASSERT_EQ(run.status, 1) << run.err;
    EXPECT_TRUE(Exists(Path("out/b.png")));
    EXPECT_TRUE(Exists(Path("out/shots/c.png")));
    EXPECT_FALSE(Exists(Path("out/a.png")));
    const std::string page = Slurp(Path("report/index.html"));
    // The differing pairs first, in name order; then the one-sided ones; the
    // unchanged folded away.
    const size_t b = page.find("<h2>b.png</h2>");
    const size_t c = page.find("<h2>shots/c.png</h2>");
    const size_t oneSided = page.find("Only in one folder");
    const size_t unchanged = page.find("<details class=\"unchanged\"><summary>1 unchanged pair</summary>");
    ASSERT_NE(b, std::string::npos) << page;
    EXPECT_LT(b, c);
    EXPECT_LT(c, oneSided);
    EXPECT_LT(oneSided, unchanged);
    EXPECT_EQ(page.find("http"), std::string::npos) << "the page needs nothing from the network";
    EXPECT_EQ(page.find("<script"), std::string::npos);
    for (const char* picture :
         {"0002-annotated.png", "0002-left.png", "0002-right.png", "0002-diff.png", "0005-annotated.png"}) {
        EXPECT_NE(page.find(std::string("pictures/") + picture), std::string::npos) << picture;
        EXPECT_TRUE(Exists(Path(std::string("report/pictures/") + picture))) << picture;
    }
    // A second run replaces the report whole.
    ASSERT_EQ(Run("--batch " + Path("left") + " " + Path("left") + " --report " + Path("report")).status, 0);
    EXPECT_FALSE(Exists(Path("report/pictures/0002-diff.png")));
}

TEST_F(Batch, TroubleIsReportedAndNothingIsLeftBehind)
{
    MakeFolders();
    Save("right/a.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0});
    const RunResult broken = Run("--batch " + Path("left") + " " + Path("right") + " --out " + Path("out"));
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.out.find("\"name\":\"a.png\",\"status\":\"trouble\",\"problem\":\"" +
                              Path("right/a.png") + ": unreadable PNG"),
              std::string::npos)
        << broken.out;
    EXPECT_NE(broken.out.find("unreadable PNG (file ends early)\",\"trouble\":\"unreadable\"}"),
              std::string::npos)
        << "the pair's trouble names its kind: " << broken.out;
    EXPECT_TRUE(Exists(Path("out/b.png"))) << "the other pairs are still compared and drawn";

    // An output that cannot be made: exit 2 and no folder at all.
    Save("file", std::vector<uint8_t>{'x'});
    const RunResult blocked = Run("--batch " + Path("left") + " " + Path("right") + " --report " +
                                  Path("r2") + " --out " + Path("file/out"));
    EXPECT_EQ(blocked.status, 2);
    EXPECT_NE(blocked.err.find(Path("file/out")), std::string::npos) << blocked.err;
    EXPECT_FALSE(Exists(Path("r2")));
    // The run's own trouble, asked for as JSON: one object naming the output.
    ExpectTroubleJson(
        "--batch " + Path("left") + " " + Path("right") + " --out " + Path("file/out") + " --json",
        "cannot-write", "output", Path("file/out"));
    ExpectTroubleJson("--batch " + Path("left") + " " + Path("nowhere") + " --json", "file-not-exists",
                      "right", Path("nowhere"));
    for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
        EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
    }
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"--batch " + Path("left") + " " + Path("right/b.png"), "not a folder"},
        {"--batch " + Path("left"), "--batch needs two folders"},
        {"--batch " + Path("left") + " " + Path("right") + " --out " + Path("o") + " --report " + Path("o"),
         "--out and --report name the same file"},
        {"--batch " + Path("left") + " " + Path("right") + " --out " + Path("left"),
         "would overwrite an input"},
        {"--batch " + Path("left") + " " + Path("right") + " --diff " + Path("d.png"),
         "--diff names one file"},
        {"--batch " + Path("left") + " " + Path("right") + " --rule assistant",
         "--batch applies to --rule color"},
    };
    for (const Case& c : cases) {
        const RunResult run = Run(c.args);
        EXPECT_EQ(run.status, 2) << c.args;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.args << ": " << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(Exists(Path("o")));
    }
}

}  // namespace
