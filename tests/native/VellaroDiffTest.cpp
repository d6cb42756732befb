// End-to-end checks of the vellaro-diff command on captures the test makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/CaptureBuilder.h"
#include "tools/vellaro-diff/BmpReader.h"

namespace {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

class VellaroDiff : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vellaro-diff-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override
    {
        const std::string cmd = "rm -rf '" + m_dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string Save(const std::string& name, const std::vector<uint8_t>& data)
    {
        std::ofstream out(Path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        return Path(name);
    }
    RunResult Run(const std::string& args)
    {
        const std::string cmd =
            std::string(VELLARO_DIFF_EXE) + " " + args + " >" + Path("stdout") + " 2>" + Path("stderr");
        RunResult r;
        const int raw = std::system(cmd.c_str());
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(Path("stdout"));
        r.err = Slurp(Path("stderr"));
        return r;
    }

    std::string m_dir;
};

// A capture with two left-brighter blocks, one right-brighter block and a
// one-pixel line, in a window 800 x 600.
CaptureBuilder ExampleCapture()
{
    CaptureBuilder c(800, 600);
    c.PaintScene(1234);
    c.FillLeft(20, 30, 10, 8, {250, 250, 250});  // 10 x 8, brighter on the left
    c.FillRight(20, 30, 10, 8, {0, 0, 0});
    c.FillLeft(200, 100, 6, 6, {255, 255, 255});
    c.FillRight(200, 100, 6, 6, {0, 0, 0});
    c.FillLeft(300, 200, 12, 12, {0, 0, 0});  // right brighter: never found
    c.FillRight(300, 200, 12, 12, {255, 255, 255});
    c.FillLeft(50, 250, 100, 1, {255, 255, 255});  // one pixel high
    c.FillRight(50, 250, 100, 1, {0, 0, 0});
    return c;
}

const char kExampleText[] =
    "20 30 29 37 63 34 219\n"
    "200 100 205 105 25 212 288\n";

TEST_F(VellaroDiff, PrintsSortedRegionsForEveryBmpKind)
{
    const CaptureBuilder c = ExampleCapture();
    for (const auto& file : {c.Bmp24(), c.Bmp24TopDown(), c.Bmp32()}) {
        const RunResult r = Run(Save("capture.bmp", file));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, kExampleText);
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(VellaroDiff, JsonOutput)
{
    const RunResult r = Run(Save("capture.bmp", ExampleCapture().Bmp24()) + " --json");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "{\"regions\":[{\"left\":20,\"top\":30,\"right\":29,\"bottom\":37,\"area\":63,"
              "\"click\":{\"x\":34,\"y\":219}},{\"left\":200,\"top\":100,\"right\":205,\"bottom\":105,"
              "\"area\":25,\"click\":{\"x\":212,\"y\":288}}]}\n");
}

TEST_F(VellaroDiff, WritesPlanesAndOverlay)
{
    const CaptureBuilder c = ExampleCapture();
    const RunResult r = Run(Save("capture.bmp", c.Bmp24()) + " --marks " + Path("m.pgm") + " --diffmap " +
                            Path("d.pgm") + " --overlay " + Path("o.bmp"));
    ASSERT_EQ(r.status, 0) << r.err;

    const std::string header = "P5\n381 286\n255\n";
    const std::string marks = Slurp(Path("m.pgm"));
    const std::string diff = Slurp(Path("d.pgm"));
    ASSERT_EQ(marks.size(), header.size() + 381 * 286);
    ASSERT_EQ(diff.size(), header.size() + 381 * 286);
    EXPECT_EQ(marks.substr(0, header.size()), header);
    auto at = [&](const std::string& pgm, int x, int y) {
        return static_cast<uint8_t>(pgm[header.size() + static_cast<size_t>(y) * 381 + x]);
    };
    // Top row first: the first block's top-left corner is marked in both.
    EXPECT_EQ(at(marks, 20, 30), 0);
    EXPECT_EQ(at(diff, 20, 30), 0);
    EXPECT_EQ(at(marks, 19, 30), 255);
    // The one-pixel line is marked but not in the difference map.
    EXPECT_EQ(at(marks, 60, 250), 0);
    EXPECT_EQ(at(diff, 60, 250), 255);
    // Right-brighter block: no mark.
    EXPECT_EQ(at(marks, 305, 205), 255);

    std::vector<uint8_t> bmpBytes;
    const std::string overlay = Slurp(Path("o.bmp"));
    bmpBytes.assign(overlay.begin(), overlay.end());
    ASSERT_EQ(bmpBytes.size(), 54u + 1144u * 286u);
    // Rows are bottom-up, stride 1144 (381 * 3 = 1143 padded): picture (20, 30)
    // is marked, (0, 0) is not. Check against the blend of the capture's pixel.
    const size_t stride = 1144;
    auto pixel = [&](int x, int y, int channel) {
        return bmpBytes[54 + static_cast<size_t>(285 - y) * stride + 3 * x + channel];
    };
    const Bgr marked = c.WindowPixel(10 + 20, 600 - 414 + 30);
    const Bgr clear = c.WindowPixel(10 + 0, 600 - 414 + 0);
    EXPECT_EQ(pixel(20, 30, 0), (105 * marked.b + 127) / 255);
    EXPECT_EQ(pixel(0, 0, 2), (150 * 255 + 105 * clear.r + 127) / 255);
    EXPECT_FALSE(Exists(Path("m.pgm.part")));
}

TEST_F(VellaroDiff, BadInputsFailCleanly)
{
    CaptureBuilder small(783, 414);
    std::vector<uint8_t> truncated = ExampleCapture().Bmp24();
    truncated.resize(truncated.size() - 100);
    std::vector<uint8_t> eightBit = ExampleCapture().Bmp24();
    eightBit[28] = 8;
    std::vector<uint8_t> rle = ExampleCapture().Bmp24();
    rle[30] = 1;
    std::vector<uint8_t> huge = ExampleCapture().Bmp24();
    huge[18] = huge[19] = huge[20] = 0xff;
    huge[21] = 0x7f;
    std::vector<uint8_t> badOffset = ExampleCapture().Bmp24();
    badOffset[10] = badOffset[11] = badOffset[12] = 0xff;
    const std::vector<uint8_t> notBmp = {'h', 'e', 'l', 'l', 'o'};

    struct BadCase {
        const char* name;
        std::vector<uint8_t> data;
        const char* says;
    };
    const BadCase cases[] = {
        {"small.bmp", small.Bmp24(), "too small"},
        {"truncated.bmp", truncated, "truncated"},
        {"depth.bmp", eightBit, "bit depth"},
        {"rle.bmp", rle, "compression"},
        {"huge.bmp", huge, "absurd"},
        {"offset.bmp", badOffset, "truncated"},
        {"text.bmp", notBmp, "not a BMP"},
        {"empty.bmp", {}, "not a BMP"},
    };
    for (const BadCase& bc : cases) {
        const std::string path = Save(bc.name, bc.data);
        const RunResult r = Run(path + " --marks " + Path("m.pgm") + " --overlay " + Path("o.bmp"));
        EXPECT_EQ(r.status, 2) << bc.name;
        EXPECT_EQ(r.out, "") << bc.name;
        EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(bc.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_FALSE(Exists(Path("m.pgm"))) << bc.name;
        EXPECT_FALSE(Exists(Path("o.bmp"))) << bc.name;
    }
    const RunResult missing = Run(Path("missing.bmp"));
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("missing.bmp"), std::string::npos);
    EXPECT_EQ(Run("").status, 2);
    EXPECT_EQ(Run(Save("c.bmp", ExampleCapture().Bmp24()) + " --bogus").status, 2);
}

TEST_F(VellaroDiff, UnwritableOutputLeavesNothingBehind)
{
    const std::string capture = Save("capture.bmp", ExampleCapture().Bmp24());
    const RunResult r =
        Run(capture + " --marks " + Path("m.pgm") + " --overlay " + Path("no/such/dir/o.bmp"));
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(Exists(Path("m.pgm")));
    EXPECT_FALSE(Exists(Path("m.pgm.part")));
}

}  // namespace
