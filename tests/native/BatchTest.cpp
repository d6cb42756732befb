// The batch form end to end: two folders of pictures, one JSON line per
// pair and a summary, the difference pictures and the HTML report, all or
// nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/native/ColorScene.h"
#include "tests/native/DiffCommand.h"
#include "tests/native/OtherKinds.h"
#include "tests/native/PngKinds.h"

namespace {

using scene::Canvas;

// Splits on newlines with getline, so a final newline adds no empty last element and empty text
// gives no lines at all.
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
    // Colour type RGB and bit depth 8, so the file carries no alpha channel even though the canvas
    // colours give one.
    void SavePng(const std::string& name, const Canvas& c)
    {
        Save(name, pngkinds::Encode(c.Picture(), {"", PNG_COLOR_TYPE_RGB, 8, false, false}));
    }

    // left/ and right/ with a pair the same, two that differ (one in a
    // folder), a picture on each side only and a file that is not a picture.
    void MakeFolders()
    {
        // The mark is a 6 x 6 square, so b.png differs in 6 × 6 = 36 pixels, the count the tests
        // look for. The right shots/c.png is 90 wide against 80, so that pair also differs in
        // size.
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
        // Not a picture, so it is not paired at all: the five pairs are a, b, gone, new and
        // shots/c.
        Save("left/notes.txt", std::vector<uint8_t>{'h', 'i'});
    }
};

TEST_F(Batch, OneLinePerPairThenASummary)
{
    MakeFolders();
    // Exit 1 means some pair differs; 0, as in the last check, means all are the same.
    const RunResult run = Run("--batch " + Path("left") + " " + Path("right"));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "");  // no progress line: standard error is not a terminal
    const std::vector<std::string> lines = Lines(run.out);
    // Five pair lines in name order, then the summary line. "shots/c.png" sorts after "new.png"
    // because the names sort with their folder part.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    const char* expected[][2] = {{"a.png", "same"},
                                 {"b.png", "different"},
                                 {"gone.png", "only-left"},
                                 {"new.png", "only-right"},
                                 {"shots/c.png", "different"}};
    for (size_t i = 0; i < 5; ++i) {
        // rfind with a start of 0 can match only at position 0, so this tests that the line begins
        // with the version, name and status in that order.
        EXPECT_EQ(lines[i].rfind("{\"version\":1,\"name\":\"" + std::string(expected[i][0]) +
                                     "\",\"status\":\"" + expected[i][1] + "\"",
                                 0),
                  0u)
            << lines[i];
    }
    // The trailing comma makes sure the count is exactly 36 and not a longer number that starts
    // with 36.
    EXPECT_NE(lines[1].find("\"differentPixels\":36,"), std::string::npos) << lines[1];
    // lines[4] is shots/c.png; the right picture is 10 columns wider, and those columns form a
    // region of this kind.
    EXPECT_NE(lines[4].find("\"kind\":\"only-right\""), std::string::npos) << lines[4];
    // pairs = 1 same + 2 different + 1 only-left + 1 only-right.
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
    // A difference picture is written only for a differing pair, under the pair's relative name,
    // folders included.
    EXPECT_TRUE(Exists(Path("out/b.png")));
    EXPECT_TRUE(Exists(Path("out/shots/c.png")));
    EXPECT_FALSE(Exists(Path("out/a.png")));
    const std::string page = Slurp(Path("report/index.html"));
    // The differing pairs first, in name order; then the one-sided ones; the
    // unchanged folded away.
    const size_t b = page.find("<h2>b.png</h2>");
    const size_t c = page.find("<h2>shots/c.png</h2>");
    const size_t oneSided = page.find("Only in one folder");
    // The folded section's summary counts the unchanged pairs; here it names one, a.png.
    const size_t unchanged = page.find("<details class=\"unchanged\"><summary>1 unchanged pair</summary>");
    ASSERT_NE(b, std::string::npos) << page;
    EXPECT_LT(b, c);
    EXPECT_LT(c, oneSided);
    EXPECT_LT(oneSided, unchanged);
    // No "http" anywhere in the page, so it loads nothing from outside the report folder.
    EXPECT_EQ(page.find("http"), std::string::npos) << "the page needs nothing from the network";
    EXPECT_EQ(page.find("<script"), std::string::npos);
    // The numbers are the pairs' 1-based places in name order: b.png is 2nd and shots/c.png is
    // 5th.
    for (const char* picture :
         {"0002-annotated.png", "0002-left.png", "0002-right.png", "0002-diff.png", "0005-annotated.png"}) {
        EXPECT_NE(page.find(std::string("pictures/") + picture), std::string::npos) << picture;
        EXPECT_TRUE(Exists(Path(std::string("report/pictures/") + picture))) << picture;
    }
    // A second run replaces the report whole.
    ASSERT_EQ(Run("--batch " + Path("left") + " " + Path("left") + " --report " + Path("report")).status, 0);
    // The second run has no differing pair, so a leftover 0002-diff.png would mean the old folder
    // was kept rather than replaced.
    EXPECT_FALSE(Exists(Path("report/pictures/0002-diff.png")));
}

// Every kind of picture is paired by its name's ending, any case; the
// report shows a TIFF, which browsers do not, as PNG.
TEST_F(Batch, EveryKindIsPairedAndTheReportShowsTiffAsPng)
{
    Picture plain = NewPicture(40, 30);
    // Four bytes per pixel, with the fourth being alpha: every pixel is opaque grey 230.
    for (size_t i = 0; i < plain.storage.size(); ++i) {
        plain.storage[i] = i % 4 == 3 ? 255 : 230;
    }
    Picture marked = plain;
    for (int32_t y = 5; y < 11; ++y) {
        for (int32_t x = 5; x < 11; ++x) {
            // Only the three colour bytes change, so the 6 x 6 square (x and y from 5 to 10) is 36
            // opaque pixels of 20.
            std::fill(marked.Pixel(x, y), marked.Pixel(x, y) + 3, uint8_t{20});
        }
    }
    Save("left/shot.TIF", otherkinds::Tiff(plain, {}, Path("plain.tif")));
    Save("right/shot.TIF", otherkinds::Tiff(marked, {}, Path("marked.tif")));
    // Both sides get the same encoder output, so the JPEG pair is the same despite lossy coding.
    Save("left/photo.jpeg", otherkinds::Jpeg(plain, 90, false));
    Save("right/photo.jpeg", otherkinds::Jpeg(plain, 90, false));
    Save("left/page.webp", otherkinds::WebpLossless(plain));
    Save("right/page.webp", otherkinds::WebpLossless(marked));
    const RunResult run =
        Run("--batch " + Path("left") + " " + Path("right") + " --report " + Path("report"));
    ASSERT_EQ(run.status, 1) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Three pairs and the summary. The upper-case ".TIF" is still paired, and it sorts after
    // "page" and "photo".
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_NE(lines[0].find("\"name\":\"page.webp\",\"status\":\"different\""), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find("\"name\":\"photo.jpeg\",\"status\":\"same\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("\"name\":\"shot.TIF\",\"status\":\"different\""), std::string::npos) << lines[2];
    EXPECT_NE(lines[2].find("\"differentPixels\":36,"), std::string::npos) << lines[2];
    // The WebP pair's pictures as they are; the TIFF pair's as PNG, of the
    // same pixels.
    const std::string page = Slurp(Path("report/index.html"));
    // 0001 is page.webp, the first in name order, and 0003 is shot.TIF, the third.
    for (const char* picture : {"0001-left.webp", "0003-left.png", "0003-right.png"}) {
        EXPECT_NE(page.find(std::string("pictures/") + picture), std::string::npos) << picture;
    }
    // The WebP file is copied byte for byte, with no re-encoding.
    EXPECT_EQ(Slurp(Path("report/pictures/0001-left.webp")), Slurp(Path("left/page.webp")));
    const std::string copy = Slurp(Path("report/pictures/0003-right.png"));
    // The copy must begin with the PNG signature, even though its name came from a TIFF.
    ASSERT_EQ(copy.rfind("\x89PNG", 0), 0u);
    Picture shown;
    Problem problem;
    ASSERT_TRUE(DecodePicture(reinterpret_cast<const uint8_t*>(copy.data()), copy.size(), &shown, &problem))
        << problem.text;
    // Decoding the shown copy gives back the marked pixels, so the conversion to PNG lost nothing.
    EXPECT_TRUE(pngkinds::FromPicture(shown).pixels == pngkinds::FromPicture(marked).pixels);
}

TEST_F(Batch, TroubleIsReportedAndNothingIsLeftBehind)
{
    MakeFolders();
    // The PNG signature followed by two zero bytes, a file that stops before any chunk can be
    // read.
    Save("right/a.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0});
    const RunResult broken = Run("--batch " + Path("left") + " " + Path("right") + " --out " + Path("out"));
    // Trouble in one pair makes the exit 2, above the 1 that the differing pairs alone would give.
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
    // The report asked for in the same run is not created either, because the blocked output fails
    // the whole run.
    EXPECT_FALSE(Exists(Path("r2")));
    // The run's own trouble, asked for as JSON: one object naming the output.
    ExpectTroubleJson(
        "--batch " + Path("left") + " " + Path("right") + " --out " + Path("file/out") + " --json",
        "cannot-write", "output", Path("file/out"));
    // A right folder that does not exist is named by its role, "right", with kind file-not-exists.
    ExpectTroubleJson("--batch " + Path("left") + " " + Path("nowhere") + " --json", "file-not-exists",
                      "right", Path("nowhere"));
    // directory_iterator looks only at the test folder's top level, where none of the runs above
    // may leave a partly written file.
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
        // Each refusal is exactly one line on standard error.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // "o" is named by the --out/--report case; checking it after every case shows that no
        // refused run creates it.
        EXPECT_FALSE(Exists(Path("o")));
    }
}

// Every file under `dir`, by its name relative to it, with its bytes.
std::map<std::string, std::string> FilesUnder(const std::string& dir)
{
    // Walks every level but keeps only regular files, keyed by relative path with forward slashes.
    // Comparing two such maps compares whole trees, names and bytes.
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(dir).generic_string()] = Slurp(entry.path().string());
        }
    }
    return files;
}

class BatchForCi : public Batch {
protected:
    // MakeFolders' pairs, a picture neither side can read, and a name JSON
    // and XML must escape.
    void MakeCiFolders()
    {
        MakeFolders();
        // Two bytes that are no picture on both sides make this pair trouble and not a difference.
        Save("left/broken.png", std::vector<uint8_t>{'n', 'o'});
        Save("right/broken.png", std::vector<uint8_t>{'n', 'o'});
        Canvas plain(40, 30, {250, 250, 250, 255});
        Canvas marked = plain;
        // A 2 x 2 mark, so the escaped-name pair differs in 4 pixels.
        marked.Fill(3, 3, 2, 2, {0, 0, 0, 255});
        SavePng("left/shots/q \"&<x>\" \xc3\xa9.png", plain);
        SavePng("right/shots/q \"&<x>\" \xc3\xa9.png", marked);
    }
    std::string Folders() const { return Path("left") + " " + Path("right"); }
};

TEST_F(BatchForCi, JunitAndRegJsonNameEveryPair)
{
    MakeCiFolders();
    const RunResult run = Run("--batch " + Folders() + " --junit " + Path("junit.xml") + " --reg-json " +
                              Path("reg.json") + " --out " + Path("out"));
    // Exit 2 because broken.png cannot be read.
    ASSERT_EQ(run.status, 2) << run.err;
    const std::string junit = Slurp(Path("junit.xml"));
    // tests counts all seven names. failures are b, gone, new, shots/c and the escaped name; the
    // one error is broken.png; a.png passes.
    EXPECT_NE(junit.find("<testsuites name=\"vellaro-diff\" tests=\"7\" failures=\"5\" errors=\"1\">"),
              std::string::npos)
        << junit;
    // 36 of 80 × 60 = 4800 pixels is 0.0075, printed as 0.7500 %.
    const char* cases[] = {
        "<testcase classname=\"vellaro-diff\" name=\"a.png\"/>",
        "name=\"b.png\">\n      <failure message=\"36 of 4800 pixels differ (0.7500 %), 0 anti-aliased, 1 "
        "region\" "
        "type=\"changed\">1. changed 6x6 at (10, 10): 36 pixels\n</failure>",
        "name=\"broken.png\">\n      <error message=\"",
        "name=\"gone.png\">\n      <failure message=\"deleted: only in ",
        "name=\"new.png\">\n      <failure message=\"new: only in ",
        "name=\"shots/q &quot;&amp;&lt;x&gt;&quot; \xc3\xa9.png\">\n      <failure",
        "; sizes 80 x 60 and 90 x 60\" type=\"changed\">1. only-right 10x60 at (80, 0): 600 pixels\n",
    };
    for (const char* c : cases) {
        EXPECT_NE(junit.find(c), std::string::npos) << c << "\n" << junit;
    }
    // Expected means the left folder and actual the right. Trouble counts as failed but not as a
    // diff item. JSON escapes the quotes but leaves &, < and > as they are. The file ends with a
    // newline.
    EXPECT_EQ(
        Slurp(Path("reg.json")),
        "{\"failedItems\":[\"b.png\",\"broken.png\",\"shots/c.png\",\"shots/q \\\"&<x>\\\" \xc3\xa9.png\"],"
        "\"newItems\":[\"new.png\"],\"deletedItems\":[\"gone.png\"],\"passedItems\":[\"a.png\"],"
        "\"expectedItems\":[\"a.png\",\"b.png\",\"broken.png\",\"gone.png\",\"shots/c.png\","
        "\"shots/q \\\"&<x>\\\" \xc3\xa9.png\"],"
        "\"actualItems\":[\"a.png\",\"b.png\",\"broken.png\",\"new.png\",\"shots/c.png\","
        "\"shots/q \\\"&<x>\\\" \xc3\xa9.png\"],"
        "\"diffItems\":[\"b.png\",\"shots/c.png\",\"shots/q \\\"&<x>\\\" \xc3\xa9.png\"],"
        "\"actualDir\":\"" +
            Path("right") + "\",\"expectedDir\":\"" + Path("left") + "\",\"diffDir\":\"" + Path("out") +
            "\"}\n");
}

TEST_F(BatchForCi, ShardsMergedGiveWhatOneRunGives)
{
    MakeCiFolders();
    const RunResult whole =
        Run("--batch " + Folders() + " --junit " + Path("whole/junit.xml") + " --reg-json " +
            Path("whole/reg.json") + " --report " + Path("whole/report"));
    ASSERT_EQ(whole.status, 2) << whole.err;
    std::string merge = "merge " + Path("merged");
    std::set<std::string> names;
    for (int i = 1; i <= 3; ++i) {
        const std::string shard = "s" + std::to_string(i);
        // Each shard gets its own report folder, for merge to combine.
        const RunResult part = Run("--batch " + Folders() + " --shard " + std::to_string(i) + "/3 --report " +
                                   Path(shard + "/report"));
        // A shard's exit depends on which pairs it holds, so any status is accepted except -1.
        ASSERT_NE(part.status, -1) << part.err;
        // Every third pair of the sorted names, from the i-th on.
        const std::vector<std::string> lines = Lines(part.out);
        // With seven pairs in three shards, each shard holds at least two (3, 2 and 2). The last
        // line is the summary, which carries the shard's index and count.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_NE(lines.back().find("\"shard\":{\"index\":" + std::to_string(i) + ",\"count\":3,"),
                  std::string::npos)
            << lines.back();
        // Every line but the summary is a pair; a failed insert would mean a pair was compared in
        // two shards.
        for (size_t k = 0; k + 1 < lines.size(); ++k) {
            EXPECT_TRUE(names.insert(lines[k]).second) << "in two shards: " << lines[k];
        }
        // merge reads results.jsonl from each folder it is given.
        Save(shard + "/results.jsonl", std::vector<uint8_t>(part.out.begin(), part.out.end()));
        merge += " " + Path(shard);
    }
    // Seven distinct pair lines across the shards: every pair, each compared once.
    EXPECT_EQ(names.size(), 7u);
    const RunResult merged = Run(merge);
    // Merging must give exactly what the unsharded run gave: exit status, standard output, results
    // file, JUnit, reg JSON and every report file.
    EXPECT_EQ(merged.status, whole.status) << merged.err;
    EXPECT_EQ(merged.out, whole.out);
    EXPECT_EQ(Slurp(Path("merged/results.jsonl")), whole.out);
    EXPECT_EQ(Slurp(Path("merged/junit.xml")), Slurp(Path("whole/junit.xml")));
    EXPECT_EQ(Slurp(Path("merged/reg.json")), Slurp(Path("whole/reg.json")));
    EXPECT_EQ(FilesUnder(Path("merged/report")), FilesUnder(Path("whole/report")));
}

TEST_F(BatchForCi, ShardsThatDoNotMakeOneBatchAreRefused)
{
    MakeCiFolders();
    for (int i = 1; i <= 2; ++i) {
        const RunResult part = Run("--batch " + Folders() + " --shard " + std::to_string(i) + "/2");
        Save("s" + std::to_string(i) + "/results.jsonl",
             std::vector<uint8_t>(part.out.begin(), part.out.end()));
    }
    // Shard 2/2 of a different pair of folders, with the right count but another batch.
    const RunResult other = Run("--batch " + Path("left") + " " + Path("left") + " --shard 2/2");
    Save("other/results.jsonl", std::vector<uint8_t>(other.out.begin(), other.out.end()));
    const RunResult unsharded = Run("--batch " + Folders());
    Save("whole/results.jsonl", std::vector<uint8_t>(unsharded.out.begin(), unsharded.out.end()));
    const std::string s1 = Slurp(Path("s1/results.jsonl"));
    // Keeps s1's pair lines and drops its summary line, which starts at the last "summary" object.
    Save("cut/results.jsonl",
         std::vector<uint8_t>(s1.begin(),
                              s1.begin() + static_cast<long>(s1.rfind("{\"version\":1,\"summary\""))));
    // One line of JSON that stops partway, so it cannot be parsed.
    Save("garbled/results.jsonl", std::vector<uint8_t>{'{', '"', 'n', '\n'});
    struct Case {
        std::string shards;
        const char* says;
    };
    const Case cases[] = {
        {Path("s1"), "shard 2/2 is missing"},
        {Path("s1") + " " + Path("s1"), "shard 1/2 is given twice"},
        {Path("s1") + " " + Path("other"), "is a shard of a different batch"},
        {Path("whole"), "is not a shard's output"},
        {Path("cut") + " " + Path("s2"), "has no summary line"},
        {Path("garbled"), "line 1: "},
        {Path("nowhere"), "cannot be read"},
        {"", "merge needs OUT and the shards' folders"},
    };
    for (const Case& c : cases) {
        const RunResult run = Run("merge " + Path("merged") + " " + c.shards);
        EXPECT_EQ(run.status, 2) << c.shards;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.says << ": " << run.err;
        // No refused merge creates the output folder.
        EXPECT_FALSE(Exists(Path("merged"))) << c.says;
    }
    // Each of these is refused: an index of 0 or above the count, a count of 0, no slash,
    // non-numbers, and three parts.
    for (const char* shard : {"0/2", "3/2", "1/0", "1", "a/b", "1/2/3"}) {
        const RunResult run = Run("--batch " + Folders() + " --shard " + shard);
        EXPECT_EQ(run.status, 2) << shard;
        EXPECT_NE(run.err.find("is not I/N"), std::string::npos) << shard << ": " << run.err;
    }
    // --shard is refused when comparing two single files.
    EXPECT_NE(Run(Path("left/a.png") + " " + Path("right/a.png") + " --shard 1/2")
                  .err.find("applies to --batch only"),
              std::string::npos);
}

}  // namespace
