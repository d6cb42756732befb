// Runs the vellaro-diff command (VELLARO_DIFF_EXE) in a temporary folder of
// its own, for the tests of the command: files in, exit status and output back.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "vellaro-diff/io/PictureFile.h"

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

class DiffCommandTest : public ::testing::Test {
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
    // Saves a picture as PNG or BMP, as its name says.
    std::string Save(const std::string& name, const Picture& picture)
    {
        std::vector<uint8_t> data;
        EXPECT_TRUE(EncodePicture(picture, FormatOfName(name, false), &data));
        return Save(name, data);
    }
    // Saves under the test's folder; `name` may hold folders, which are made.
    std::string Save(const std::string& name, const std::vector<uint8_t>& data)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        EXPECT_TRUE(WriteFileBytes(Path(name), data)) << name;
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
    // Runs `args`, --json among them, and checks the one object trouble
    // prints: its kind, and the input and file it concerns.
    void ExpectTroubleJson(const std::string& args, const std::string& kind, const std::string& input,
                           const std::string& file)
    {
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_EQ(r.out.rfind("{\"version\":1,\"trouble\":\"" + kind + "\",\"message\":\"", 0), 0u) << r.out;
        EXPECT_NE(r.out.find("\",\"input\":\"" + input + "\",\"file\":\"" + file + "\"}\n"),
                  std::string::npos)
            << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    }

    std::string m_dir;
};
